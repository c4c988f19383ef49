#pragma once
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"

namespace th {

// A sprite (or a plain colour) drawn in its RectTransform.
//   Simple: the sprite stretched over the rectangle.
//   Sliced: nine-slice by the sprite's border, corners kept at their size
//           (times borderScale), so rounded panels stay round at any size.
//   Filled: only `fillAmount` (0..1) of it, cut horizontally, vertically or
//           as a clock hand (Radial360) from `fillOrigin`. A sprite with a
//           border is cut from its nine-slice shape (rounded bars stay round).
// In files the image type is "imageType" ("type" names the component).
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // fillOrigin values: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
    // Radial360 0 bottom, 1 right, 2 top, 3 left.

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool fillCenter = true;
    bool preserveAspect = false;
    float borderScale = 1;

    const Ref<Sprite>& sprite() const { return sprite_; }
    void SetSprite(Sprite* s) { sprite_ = s; }
    void SetSprite(const Ref<Sprite>& s) { sprite_ = s; }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);

    void Populate(UiDrawContext& ctx, const UiRect& rect) override;

    static void Reflect(Fields<Image>& f);

private:
    void Simple(UiMesh& m, UiRect r, Color32 c, glm::vec4 uv);
    // `keep`: only the part inside it (a horizontal or vertical fill of a sliced bar).
    void Sliced(UiMesh& m, const UiRect& r, Color32 c, const Sprite& s, const UiRect* keep = nullptr);
    void Filled(UiMesh& m, const UiRect& r, Color32 c, glm::vec4 uv);

    Ref<Sprite> sprite_;
    float fillAmount_ = 1;
};

} // namespace th
