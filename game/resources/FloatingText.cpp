/*
 * Set only fills the two widgets; the motion begins in Start, which launches a fade for each
 * widget and one jump, all lasting lifeTime. The jump's completion is what destroys the object.
 */
#include "game/resources/FloatingText.h"

#include <string>

#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"

namespace th {

void FloatingText::Reflect(Fields<FloatingText>& f) {
    f.Field("finalPosition", &FloatingText::finalPosition)
        .Field("jumpPower", &FloatingText::jumpPower)
        .Field("lifeTime", &FloatingText::lifeTime)
        .Field("_tValue", &FloatingText::_tValue)
        .Field("_iIcon", &FloatingText::_iIcon);
}

void FloatingText::Set(int value, Sprite* icon) {
    if (Text* t = _tValue.Get()) t->SetText(value >= 1 ? "+" + std::to_string(value) : std::to_string(value));
    if (Image* i = _iIcon.Get()) i->SetSprite(icon);
}

void FloatingText::Start() {
    QLBehaviour::Start();
    auto fade = [this](Graphic* g) {
        if (!g) return;
        Tween::To(
            g, [g] { return g->alpha(); }, [g](float a) { g->SetAlpha(a); }, 0.25f, lifeTime)
            .SetEase(Ease::Linear);
    };
    fade(_iIcon.Get());
    fade(_tValue.Get());
    // The number's own node jumps when there is one, otherwise the whole object. The goal is an
    // offset: from (2, 0, 0) the default finalPosition leads to (2, 1, 0).
    Transform& node = _tValue ? _tValue->transform() : transform();
    Tween::Jump(node, node.position() + finalPosition, jumpPower, 1, lifeTime).SetEase(Ease::Linear).OnComplete([this] {
        scene().Destroy(&object());
    });
}

TH_REGISTER_TYPE(FloatingText, QLBehaviour)

} // namespace th
