/*
 * Builds and updates the lines that show how much of each price has been delivered to a site.
 * Setup makes one line for each price entry and stores it in _resources under the same index, so
 * UpdateResource can later rewrite a single line by that index. Both turn a remaining amount into
 * text through LineText. Separately, Awake subscribes to the player's mode event, and
 * OnModeChanged replays the blink and sets the canvas angle until OnDestroy unsubscribes.
 */
#include "game/building/UICost.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace th {

namespace {
// Callers pass what is still missing, while the text shows what has arrived: price 10 with 3
// remaining gives "7/10". Nothing is clamped, so a remaining amount of -2 reads "12/10".
std::string LineText(std::int32_t price, std::int32_t remaining) {
    // Wider than int: a stored remaining amount far below zero must not wrap.
    const long long delivered = static_cast<long long>(price) - static_cast<long long>(remaining);
    return std::to_string(delivered) + "/" + std::to_string(price);
}
} // namespace

void UICost::Reflect(Fields<UICost>& f) {
    f.Field("content", &UICost::content)
        .Field("canvas", &UICost::canvas)
        .Field("pfUiRes", &UICost::pfUiRes)
        .Field("_resources", &UICost::_resources);
}

void UICost::Awake() {
    QLBehaviour::Awake();
    if (Player* p = PLAYER.Get()) {
        p->onModeChanged().AddListener(this, &UICost::OnModeChanged);
        // OnDestroy removes the listener only when this is set, so a panel created without a
        // player has nothing to undo.
        _listening = true;
        // A new panel blinks once and faces the way the current mode wants.
        OnModeChanged(p->mode);
    }
}

void UICost::OnDestroy() {
    if (_listening)
        if (Player* p = PLAYER.Get()) p->onModeChanged().RemoveListener(this, &UICost::OnModeChanged);
    _listening = false;
    QLBehaviour::OnDestroy();
}

void UICost::OnModeChanged(Player::Mode mode) {
    // A mode switch can arrive in mid-blink. The running tween is dropped and the scale put back
    // to 1 first, because the yoyo returns to its starting scale: begun at 0.4, it would leave the
    // panel at 0.4.
    Tween::KillAll(transform(), false);
    transform().SetLocalScale(glm::vec3(1));
    // Shrinks to nothing and grows back: 0.6 s in all.
    Tween::Scale(transform(), 0.0f, 0.3f).SetEase(Ease::OutBack).SetLoops(2, LoopType::Yoyo);
    if (RectTransform* c = canvas.Get()) {
        const glm::vec3 e = c->transform().localEulerAngles();
        // The angle about z is written as an absolute value, so repeated calls for one mode do not
        // add up; x and y keep their current angles.
        c->transform().SetLocalEulerAngles({e.x, e.y, mode == Player::Mode::Build ? 180.0f : 0.0f});
    }
}

void UICost::Setup(const std::vector<Construction::Cost>& costs, const std::vector<std::int32_t>& amounts) {
    // Sized before anything can fail, so indexes match the price list even when lines are absent.
    // A missing template or a failed copy leaves an empty entry, which UpdateResource passes over.
    _resources.assign(costs.size(), Ref<UIResource>());
    if (!pfUiRes) {
        Log::Error(object().Path() + "/UICost: no cost line template (pfUiRes)");
        return;
    }
    for (std::size_t i = 0; i < costs.size(); ++i) {
        const Construction::Cost& cost = costs[i];
        UIResource* line = th::Instantiate(*pfUiRes, content.Get() ? content.Get() : &object());
        if (!line) continue;
        RESSettings* res = cost.resource.Get();
        line->object().SetName(res ? res->name() : std::string("Cost") + std::to_string(i));
        _resources[i] = line;
        // The lines stack downwards from the top of `content`.
        if (RectTransform* rt = line->GetComponent<RectTransform>()) {
            const float h = rt->sizeDelta().y;
            rt->SetAnchoredPosition(rt->anchoredPosition() - glm::vec2(0, h * static_cast<float>(i)));
        }
        if (Image* icon = line->iIcon.Get()) icon->SetSprite(res ? res->icon : Ref<Sprite>());
        // A record shorter than the price list counts its missing lines as
        // nothing delivered.
        const std::int32_t remaining = i < amounts.size() ? amounts[i] : cost.amount;
        if (Text* t = line->tAmount.Get()) t->SetText(LineText(cost.amount, remaining));
    }
}

// The text is rebuilt from `costs.amount`, so `costs` must be the price entry that Setup used for
// this index. An index outside the list is ignored.
void UICost::UpdateResource(int index, const Construction::Cost& costs, std::int32_t amount) {
    if (index < 0 || static_cast<std::size_t>(index) >= _resources.size()) return;
    if (UIResource* line = _resources[static_cast<std::size_t>(index)].Get())
        if (Text* t = line->tAmount.Get()) t->SetText(LineText(costs.amount, amount));
}

TH_REGISTER_TYPE(UICost, QLBehaviour)

} // namespace th
