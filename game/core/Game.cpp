/*
 * Runs the game's flow from the home screen through a play to its result and back. Awake registers
 * the object in GAME, and Start forces the first entry into Home. From then on SetState does the
 * work: it stores the state, announces it, informs the services where a play starts or ends, and
 * swaps the screens. Win and Lose are guarded entrances to it that act on the registered game.
 */
#include "game/core/Game.h"

#include "engine/core/Log.h"
#include "engine/render/CurvedWorldController.h"
#include "game/core/MenuGame.h"
#include "game/core/MenuHome.h"
#include "game/core/MenuLose.h"
#include "game/core/MenuWin.h"
#include "game/persistence/DataManager.h"
#include "game/services/QLManager.h"

namespace th {

void Game::Reflect(Fields<Game>& f) {
    f.Enum<States>({{"None", States::None},
                    {"Home", States::Home},
                    {"Playing", States::Playing},
                    {"Lose", States::Lose},
                    {"Win", States::Win}});
    f.Field("_state", &Game::_state)
        .Field("menuHome", &Game::menuHome)
        .Field("menuGame", &Game::menuGame)
        .Field("menuLose", &Game::menuLose)
        .Field("menuWin", &Game::menuWin)
        .Field("curvedWorldController", &Game::curvedWorldController)
        .Field("onStateChange", &Game::_onStateChange)
        .Operation("Win", &Game::Win)
        .Operation("Lose", &Game::Lose)
        .Operation("HideAllMenus", &Game::HideAllMenus);
}

void Game::Awake() {
    QLBehaviour::Awake();
    SetGame(this);
}

void Game::Start() {
    Game* g = GAME.Get();
    if (!g) return;
    // The start enters Home whatever the scene stored in _state: a stored
    // Home would otherwise make the change a no-op and show no screen.
    g->_state = States::None;
    g->SetState(States::Home);
}

namespace {
// The scene must bind the screens and create the services; a scene that does
// not is reported instead of crashing the game.
template <class T> void Show(const Ref<T>& menu, const char* name) {
    // A missing screen is logged here, while HideMenu skips it silently: hiding covers all four
    // screens on a state change, so a report there would repeat.
    if (menu)
        menu->Display();
    else
        Log::Error(std::string("Game: no ") + name + " screen bound");
}
template <class T> void HideMenu(const Ref<T>& menu) {
    if (menu) menu->Hide();
}
QLManager* Services() {
    QLManager* m = QLBehaviour::QLMANAGER.Get();
    if (!m) Log::Error("Game: no services manager registered (QLMANAGER is empty)");
    return m;
}
DataManager* SavedData() {
    DataManager* d = QLBehaviour::DATAMANAGER.Get();
    if (!d) Log::Error("Game: no saved data registered (DATAMANAGER is empty)");
    return d;
}
} // namespace

void Game::SetState(States value) {
    // Also keeps side effects single: setting Win twice in a row advances the saved level once.
    if (value == _state) return;
    // Stored before the event runs, so a listener that asks for state() gets the new value.
    _state = value;
    _onStateChange.Invoke(value);
    switch (value) {
    case States::Home:
        HideAllMenus();
        Show(menuHome, "home");
        break;
    case States::Playing:
        if (QLManager* m = Services()) {
            DataManager* d = SavedData();
            // Without saved data the play is still reported, with the default level in place of
            // the stored one.
            m->OnGameStarted(d ? d->GetLevel() : DataManager::DEFAULT_LEVEL);
        }
        HideAllMenus();
        Show(menuGame, "in-game");
        break;
    case States::Lose:
        if (QLManager* m = Services()) m->OnGameFinished(false, 0.0f);
        HideAllMenus();
        Show(menuLose, "lose");
        break;
    case States::Win:
        // The services are told of the win before the saved level advances. The two lookups are
        // independent, so a missing services manager does not stop the level from advancing.
        if (QLManager* m = Services()) m->OnGameFinished(true, 0.0f);
        if (DataManager* d = SavedData()) d->NextLevel();
        HideAllMenus();
        Show(menuWin, "win");
        break;
    // None leaves the screens as they are.
    case States::None:
        break;
    }
}

void Game::HideAllMenus() {
    HideMenu(menuHome);
    HideMenu(menuGame);
    HideMenu(menuLose);
    HideMenu(menuWin);
}

void Game::Win() {
    Game* g = GAME.Get();
    // Only a running play can be won. A late call after Lose or back at Home changes nothing, so
    // the saved level cannot advance from there.
    if (g && g->state() == States::Playing) g->SetState(States::Win);
}

void Game::Lose() {
    Game* g = GAME.Get();
    if (g && g->state() == States::Playing) g->SetState(States::Lose);
}

TH_REGISTER_TYPE(Game, QLBehaviour)

} // namespace th
