// A filled picture (a progress bar's sprite, a radial timer) shows the part
// of its texture that lies under the filled part, not a stretched whole:
// each vertex's texture place matches its place in the rectangle.
#include "UiFixture.h"

namespace th::test {

class FillUv : public UiFixture {};

TEST_F(FillUv, EachVertexShowsTheTextureUnderIt) {
    struct Case {
        const char* what;
        Image::FillMethod method;
        int origin;
        float amount;
    };
    const Case cases[] = {
        {"left to right", Image::FillMethod::Horizontal, 0, 0.3f},
        {"right to left", Image::FillMethod::Horizontal, 1, 0.3f},
        {"bottom up", Image::FillMethod::Vertical, 0, 0.6f},
        {"radial", Image::FillMethod::Radial360, 0, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image* img = Box("Bar", nullptr, {0, 0}, {200, 100});
        img->type = Image::Type::Filled;
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->SetFillAmount(c.amount);
        UiDrawList list;
        ui().BuildDrawList(list);
        ASSERT_FALSE(list.vertices.empty());
        const UiRect r = img->rectTransform()->GetScreenRect();
        for (const UiVertex& v : list.vertices) {
            const glm::vec2 expected{(v.position.x - r.x) / r.width, (v.position.y - r.y) / r.height};
            EXPECT_NEAR(v.uv.x, expected.x, 1e-4f) << v.position.x << ", " << v.position.y;
            EXPECT_NEAR(v.uv.y, expected.y, 1e-4f) << v.position.x << ", " << v.position.y;
        }
        scene().DestroyImmediate(&img->object());
    }
}

} // namespace th::test
