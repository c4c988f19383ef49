#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace th {

// A text in its RectTransform's box. `fontSize` is the em size in canvas
// units; `bestFit` shrinks it (down to `minSize`) until the text fits the
// box, so `fontSize` is then the largest size used. `wrap` breaks lines at
// spaces (a word longer than the box is broken where it must); '\n' always
// breaks. An outline (`outlineSize` > 0, canvas units) and a drop shadow
// (`shadowColor` with alpha > 0) give the game's white-on-dark titles.
class Text : public Graphic {
public:
    Ref<Font> font; // null: the game's default face
    float fontSize = 64;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    bool bestFit = false;
    float minSize = 20;
    float lineSpacing = 1;
    Color outlineColor{0.16f, 0.11f, 0.09f, 1};
    float outlineSize = 0;
    Color shadowColor{0, 0, 0, 0};
    glm::vec2 shadowOffset{0, -6};

    const std::string& text() const { return text_; }
    void SetText(std::string text);

    // After the last layout (drawing, or Rebuild).
    float resolvedFontSize() const { return resolvedSize_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // The laid-out text's bounds in local space (glyph boxes, no outline).
    UiRect textBounds() const { return bounds_; }
    // Lays the text out for `rect` at `pixelScale` screen pixels per unit.
    void Rebuild(const UiRect& rect, float pixelScale);
    // Width of one unbroken line at `size`.
    float MeasureWidth(const std::string& s, float size);

    void Populate(UiDrawContext& ctx, const UiRect& rect) override;

    static void Reflect(Fields<Text>& f);

private:
    struct Line {
        std::size_t begin = 0, end = 0;
        float width = 0;
    };
    struct Quad {
        UiRect rect;
        glm::vec4 uv;
        int page;
    };
    Font& face() const;
    void BreakLines(float size, float maxWidth, std::vector<Line>& lines);
    bool Fits(float size, const UiRect& rect, std::vector<Line>& lines);
    float BlockHeight(float size, std::size_t lineCount);
    void Emit(UiMesh& m, const std::vector<Quad>& quads, glm::vec2 offset, Color32 color);

    std::string text_;
    std::uint64_t revision_ = 1;
    std::vector<std::uint32_t> codepoints_;
    std::vector<Line> lines_, scratch_;
    std::vector<Quad> fill_, outline_;
    float resolvedSize_ = 0;
    UiRect bounds_;

    struct Key {
        std::uint64_t revision = 0;
        const Font* font = nullptr;
        float fontSize = 0, minSize = 0, lineSpacing = 0, outlineSize = 0;
        UiRect rect;
        int bake = 0;
        TextAnchor alignment = TextAnchor::MiddleCenter;
        bool wrap = false, bestFit = false;
        bool operator==(const Key&) const;
    } key_;
    // What the layout depends on, as it stands now.
    Key LayoutKey(const UiRect& rect, float pixelScale) const;
    std::uint64_t decodedRevision_ = 0;
};

} // namespace th
