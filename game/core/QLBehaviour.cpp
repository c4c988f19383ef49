#include "game/core/QLBehaviour.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/scene/Scene.h"
#include "game/services/QLManager.h"

namespace th {

ServiceSlot<Game> QLBehaviour::GAME;
ServiceSlot<DataManager> QLBehaviour::DATAMANAGER;
ServiceSlot<ResourcesManager> QLBehaviour::RESOURCESMANAGER;
ServiceSlot<QLManager> QLBehaviour::QLMANAGER;
ServiceSlot<Player> QLBehaviour::PLAYER;
ServiceSlot<Cam> QLBehaviour::CAM;

void QLBehaviour::Reflect(Fields<QLBehaviour>& f) {
    f.Field("isQuitting", &QLBehaviour::isQuitting);
}

void QLBehaviour::Awake() {
    // The services manager may come later in the scene; the next behaviour
    // created after it fills the slot then.
    if (!QLMANAGER) QLMANAGER.Set(QLManager::instance.Get());
}

void QLBehaviour::OnApplicationQuit() {
    isQuitting = true;
}

void QLBehaviour::OnDestroy() {
    // Objects that are inactive at shutdown never hear the quit, so the
    // scene's own flag counts as well.
    if (!isQuitting && !scene().isQuitting()) OnDestroyNotQuitting();
}

bool QLBehaviour::IsInit() {
    return static_cast<bool>(GAME) && static_cast<bool>(DATAMANAGER) && static_cast<bool>(RESOURCESMANAGER) &&
           static_cast<bool>(PLAYER) && static_cast<bool>(CAM);
}

RoutineId QLBehaviour::InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme) {
    if (!lambda) {
        Log::Error("InvokeCallback: no action given on " + object().name());
        return 0;
    }
    return StartRoutine(_InvokeCallback(delay, std::move(lambda), unscaleTIme));
}

Routine QLBehaviour::_InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme) {
    if (unscaleTIme)
        co_await WaitRealSeconds(delay);
    else
        co_await WaitSeconds(delay);
    if (lambda) lambda();
}

float QLBehaviour::ScreenScaleW() {
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::kReferenceWidth);
}

float QLBehaviour::ScreenScaleH() {
    return static_cast<float>(Screen::height()) / static_cast<float>(Screen::kReferenceHeight);
}

void QLBehaviour::OpenKeyboard(std::function<void(const std::string&)> action, const std::string& text,
                               KeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                               const std::string& textPlaceholder, int characterLimit) {
    _keyboardAction = std::move(action);
    KeyboardRequest request;
    request.text = text;
    request.type = keyboardType;
    request.autocorrection = autocorrection;
    request.multiline = multiline;
    request.secure = secure;
    request.alert = alert;
    request.placeholder = textPlaceholder;
    request.characterLimit = characterLimit;
    _keyboard = OnScreenKeyboard::Platform().Open(std::move(request));
    if (_keyboard != 0) StartRoutine(WaitKeyboardDone());
}

Routine QLBehaviour::WaitKeyboardDone() {
    // The id is this call's own: a later OpenKeyboard replaces _keyboard and
    // this request then reads as having lost the focus.
    const OnScreenKeyboard::Id id = _keyboard;
    OnScreenKeyboard& keyboard = OnScreenKeyboard::Platform();
    while (keyboard.IsActive(id))
        co_await NextFrame();
    if (keyboard.GetStatus(id) == OnScreenKeyboard::Status::Done && _keyboardAction)
        _keyboardAction(keyboard.GetText(id));
}

TH_REGISTER_TYPE(QLBehaviour, void)

} // namespace th
