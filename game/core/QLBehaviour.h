#pragma once
#include <concepts>
#include <functional>
#include <string>

#include "engine/core/Routine.h"
#include "engine/data/Reflect.h"
#include "engine/device/OnScreenKeyboard.h"
#include "engine/scene/Component.h"

namespace th {

class Game;
class DataManager;
class ResourcesManager;
class QLManager;
class Player;
class Cam;

class QLBehaviour;

// One slot of the service registry: a non-owning handle to a central service.
// It holds the service as an engine object, so whether the service is still
// alive is known without its type: the base can test the slots of services
// that live in subsystems it does not include. Reading the service needs its
// complete type, as any use of it does.
template <class T> class ServiceSlot {
public:
    T* Get() const { return static_cast<T*>(ref_.Get()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    // False when empty or when the service was destroyed.
    explicit operator bool() const { return static_cast<bool>(ref_); }
    bool operator==(const T* service) const { return Get() == service; }

private:
    friend class QLBehaviour;
    template <class U>
    requires std::derived_from<U, T>
    void Set(U* service) { ref_ = Ref<Object>(static_cast<T*>(service)); }
    Ref<Object> ref_;
};

// Base of every behaviour of the game. It gives all of them the registry of
// the six central services (read anew at every use, never searched for), a
// quitting flag, a delayed action, the screen-scale factors and the on-screen
// keyboard prompt.
class QLBehaviour : public Component {
public:
    // The registry, shared by every behaviour; slots start empty and are
    // filled by the services themselves. Destruction never clears a slot.
    static ServiceSlot<Game> GAME;
    static ServiceSlot<DataManager> DATAMANAGER;
    static ServiceSlot<ResourcesManager> RESOURCESMANAGER;
    static ServiceSlot<QLManager> QLMANAGER;
    static ServiceSlot<Player> PLAYER;
    static ServiceSlot<Cam> CAM;

    const ServiceSlot<Game>& game() const { return GAME; }
    const ServiceSlot<DataManager>& dataManager() const { return DATAMANAGER; }
    const ServiceSlot<ResourcesManager>& resourcesManager() const { return RESOURCESMANAGER; }
    const ServiceSlot<QLManager>& qlManager() const { return QLMANAGER; }
    const ServiceSlot<Player>& player() const { return PLAYER; }
    const ServiceSlot<Cam>& cam() const { return CAM; }

    bool isQuitting = false;

    // Runs `lambda` once after `delay` seconds of game time (or real time
    // with `unscaleTIme`), on this component; never inside this call.
    RoutineId InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme = false);
    // The waiting routine of InvokeCallback, not started.
    Routine _InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme);

    // Screen size over the 1248 x 2688 reference.
    static float ScreenScaleW();
    static float ScreenScaleH();

    // Opens the on-screen keyboard; `action` gets the text when the user
    // confirms (not when the keyboard is cancelled or loses focus).
    void OpenKeyboard(std::function<void(const std::string&)> action, const std::string& text = "",
                      KeyboardType keyboardType = KeyboardType::Default, bool autocorrection = true,
                      bool multiline = false, bool secure = false, bool alert = false,
                      const std::string& textPlaceholder = "", int characterLimit = 0);

    static void Reflect(Fields<QLBehaviour>& f);

protected:
    // Registration: each service stores itself right after the base creation step.
    template <class U> static void SetGame(U* value) { GAME.Set(value); }
    template <class U> static void SetDataManager(U* value) { DATAMANAGER.Set(value); }
    template <class U> static void SetResourcesManager(U* value) { RESOURCESMANAGER.Set(value); }
    template <class U> static void SetPlayer(U* value) { PLAYER.Set(value); }
    template <class U> static void SetCam(U* value) { CAM.Set(value); }

    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}

private:
    // QLMANAGER is written by the creation step only.
    template <class U> static void SetQlManager(U*) {}
    // The five services the game needs are all alive (QLMANAGER aside).
    static bool IsInit();
    friend struct QLBehaviourTestAccess;

    Routine WaitKeyboardDone();

    OnScreenKeyboard::Id _keyboard = 0;
    std::function<void(const std::string&)> _keyboardAction;
};

} // namespace th
