// A text keeps its layout between frames until something it depends on
// changes; every such change shows in the next drawing.
#include <functional>

#include "UiFixture.h"

namespace th::test {

class TextRelayout : public UiFixture {};

// The same text is drawn twice with one change in between. A layout kept by mistake would give the
// same bounds and vertex count, so the comparison needs no exact positions.
TEST_F(TextRelayout, EveryPropertyOfTheLayoutRedoesIt) {
    // Declared before the cases because the font case captures it by reference and hands its
    // address to the text. It has to outlive the loop.
    Font mono;
    mono.file = "dejavu/DejaVuSansMono.ttf";
    struct Case {
        const char* name;
        std::function<void(Text&, RectTransform&)> change;
    };
    const Case cases[] = {
        {"text", [](Text& t, RectTransform&) { t.SetText("one two"); }},
        {"font", [&mono](Text& t, RectTransform&) { t.font = &mono; }},
        {"font size", [](Text& t, RectTransform&) { t.fontSize = 40; }},
        {"wrap", [](Text& t, RectTransform&) { t.wrap = false; }},
        {"line spacing", [](Text& t, RectTransform&) { t.lineSpacing = 2; }},
        {"alignment", [](Text& t, RectTransform&) { t.alignment = TextAnchor::LowerRight; }},
        {"best fit", [](Text& t, RectTransform&) { t.bestFit = true; }},
        {"outline", [](Text& t, RectTransform&) { t.outlineSize = 4; }},
        {"box",
         [](Text&, RectTransform& r) {
             // Anchors and pivot are centred, so growing from 300x100 to 500x400 moves the left
             // edge from 150 to 250 units off centre, and upper-left text has to move with it.
             r.SetSizeDelta({500, 400});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = Node("T", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
        auto* text = rt->object().AddComponent<Text>();
        text->fontSize = 60;
        text->minSize = 10;
        text->wrap = true;
        text->alignment = TextAnchor::UpperLeft;
        text->SetText("one two three four");
        UiDrawList before;
        ui().BuildDrawList(before);
        c.change(*text, *rt);
        UiDrawList after;
        ui().BuildDrawList(after);
        const UiRect a = VertexBounds(before), b = VertexBounds(after);
        // One difference is enough, since some changes move the glyphs and others only resize
        // them.
        EXPECT_TRUE(a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height ||
                    before.vertices.size() != after.vertices.size());
        // Without this the next case's drawing would also contain this text.
        scene().DestroyImmediate(&rt->object());
    }
}

} // namespace th::test
