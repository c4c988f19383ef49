/*
 * Names the colour and touch flag for reflection and combines a base colour with the tint and
 * group alpha into a vertex colour.
 */
#include "engine/ui/Graphic.h"

#include "engine/data/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace th {

void Graphic::Reflect(Fields<Graphic>& f) {
    f.Field("color", &Graphic::color_).Field("raycastTarget", &Graphic::raycastTarget);
}
TH_REGISTER_TYPE(Graphic, void)

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Color32 Graphic::VertexColor(float groupAlpha) const {
    return VertexColor(color_, groupAlpha);
}

Color32 Graphic::VertexColor(const Color& base, float groupAlpha) const {
    // Group alpha scales alpha alone: 0.8 base, 0.5 tint and 0.5 group give 0.2.
    return Color32::From(
        {base.r * stateTint_.r, base.g * stateTint_.g, base.b * stateTint_.b, base.a * stateTint_.a * groupAlpha});
}

} // namespace th
