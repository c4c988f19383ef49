#pragma once
#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/UiMesh.h"

namespace th {

template <class T> class Fields;
class RectTransform;

// What a widget needs to draw itself.
struct UiDrawContext {
    UiMesh& mesh;
    float alpha = 1;      // the alpha groups above it, multiplied
    float pixelScale = 1; // screen pixels per canvas unit (text bakes at this)
};

// Base of everything drawn on a canvas (images, texts). The drawn colour is
// `color`, times the tint of a button pressing it, with its alpha times every
// CanvasGroup above. `raycastTarget` makes it catch touches (RaycastAll);
// disabling the component hides it and stops its hits.
class Graphic : public Component {
public:
    bool raycastTarget = true;

    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }

    // Transient multiplier owned by a Selectable (pressed / disabled look).
    const Color& stateTint() const { return stateTint_; }
    void SetStateTint(const Color& c) { stateTint_ = c; }

    RectTransform* rectTransform() const;
    // The colour the vertices get, with `alpha` from the groups above.
    Color32 VertexColor(float groupAlpha) const;
    Color32 VertexColor(const Color& base, float groupAlpha) const;

    // Emits geometry for `rect` (local space of its RectTransform).
    virtual void Populate(UiDrawContext& ctx, const UiRect& rect) = 0;

    static void Reflect(Fields<Graphic>& f);

protected:
    Color color_ = Color::White();
    Color stateTint_ = Color::White();
};

} // namespace th
