/*
 * Passes a tap on one tab's button on as a call carrying the tab's index, and shows the tab as
 * chosen or not through its tint and underline. InitButton stores the index and the action and
 * subscribes Clicked; OnDestroy takes that subscription back. A tap alone does not change the
 * tab's look: that happens only through OnSelect and UnSelect.
 */
#include "game/building/ButtonTabMenu.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"

namespace th {

void ButtonTabMenu::Reflect(Fields<ButtonTabMenu>& f) {
    f.Field("_icon", &ButtonTabMenu::_icon).Field("_line", &ButtonTabMenu::_line);
}

Image* ButtonTabMenu::icon() const {
    return _icon.Get();
}
Image* ButtonTabMenu::line() const {
    return _line.Get();
}

void ButtonTabMenu::InitButton(int nb, OnClick onClick) {
    _nb = nb;
    _onClick = onClick;
    if (_button) return; // bound once; a second init only changes what the tap says
    _button = GetComponent<Button>();
    if (!_button) {
        Log::Error(object().Path() + "/ButtonTabMenu: no Button on the tab; tab " + std::to_string(nb) +
                   " cannot be tapped");
        return;
    }
    // Clicked reads _nb and _onClick at the moment of the tap, so a later InitButton takes effect
    // without a second listener, which would answer one tap twice.
    _button->onClick.AddListener(this, &ButtonTabMenu::Clicked);
}

void ButtonTabMenu::OnDestroy() {
    if (_button) _button->onClick.RemoveListener(this, &ButtonTabMenu::Clicked);
    QLBehaviour::OnDestroy();
}

void ButtonTabMenu::Clicked() {
    if (_onClick) _onClick(_nb);
}

void ButtonTabMenu::OnSelect(const Color& colour) {
    if (_line) _line->SetEnabled(true);
    Tint(colour);
}

void ButtonTabMenu::UnSelect(const Color& colour) {
    if (_line) _line->SetEnabled(false);
    Tint(colour);
}

void ButtonTabMenu::Tint(const Color& colour) {
    if (_line) _line->SetColor(colour);
    if (_icon) _icon->SetColor(colour);
}

TH_REGISTER_TYPE(ButtonTabMenu, QLBehaviour)

} // namespace th
