#pragma once
#include <cstdint>

#include "engine/core/Event.h"
#include "game/core/QLBehaviour.h"

namespace th {

class MenuHome;
class MenuGame;
class MenuLose;
class MenuWin;
class CurvedWorldController;

// The game's state machine: announces every change, shows the one screen of
// the new state, and reports plays to the services layer and wins to the
// saved data. Registers itself in GAME at its creation.
class Game : public QLBehaviour {
public:
    enum class States : std::int32_t { None = 0, Home = 1, Playing = 2, Lose = 3, Win = 4 };

    States state() const { return _state; }
    // A change to the current state does nothing at all. Otherwise the event
    // runs first, then the screens switch, then the services hear of it.
    void SetState(States value);
    Event<States>& onStateChange() { return _onStateChange; }

    Ref<MenuHome> menuHome;
    Ref<MenuGame> menuGame;
    Ref<MenuLose> menuLose;
    Ref<MenuWin> menuWin;
    // The world-bending controller, read by the player through GAME.
    Ref<CurvedWorldController> curvedWorldController;

    void HideAllMenus();
    // End a play of the registered game; nothing unless it is Playing.
    void Win();
    void Lose();

    static void Reflect(Fields<Game>& f);

protected:
    void Awake() override;
    void Start() override;

private:
    States _state = States::None;
    Event<States> _onStateChange;
};

} // namespace th
