#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/data/Asset.h"

namespace th {

struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color32&) const = default;
    static Color32 From(const Color& c);
    Color ToColor() const;
};

// An RGBA8 image. Its pixels live on the CPU; Apply marks them for upload and
// the renderer uploads on its next draw (nothing unchanged is uploaded again).
class Texture : public Asset {
public:
    enum class Filter : std::uint8_t { Point, Bilinear };
    enum class Wrap : std::uint8_t { Clamp, Repeat };

    // The largest side LoadFile accepts; larger is no texture the game could draw.
    static constexpr int kMaxSide = 8192;

    Texture() = default;
    Texture(int width, int height);
    ~Texture() override;

    int width() const { return width_; }
    int height() const { return height_; }
    void Resize(int width, int height);

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);
    std::vector<Color> GetPixels() const;
    void SetPixels(const std::vector<Color>& pixels);
    const std::vector<Color32>& pixels32() const { return pixels_; }
    std::vector<Color32>& pixels32() { return pixels_; }
    // Whether the CPU copy holds the pixels (a render target's texture does not).
    bool readable() const { return readable_; }
    void SetReadable(bool r) { readable_ = r; }

    void Apply() { ++revision_; }
    // For pixels still being written on other threads (a font bakes its
    // glyphs on workers): whoever reads them (the renderer's upload, a test)
    // calls AwaitWriters first, which returns once they are written.
    void SetWriters(std::function<void()> await) { awaitWriters_ = std::move(await); }
    void AwaitWriters() const {
        if (awaitWriters_) awaitWriters_();
    }
    std::uint64_t revision() const { return revision_; }
    Filter filter = Filter::Bilinear;
    Wrap wrap = Wrap::Clamp;

    // PNG or JPEG; nullptr with an error logged on failure.
    static std::unique_ptr<Texture> LoadFile(const std::string& file);
    bool SavePng(const std::string& file) const;

    // Renderer bookkeeping (mutable: the renderer sees textures through const pointers).
    mutable unsigned glName = 0;
    mutable std::uint64_t uploadedRevision = 0;
    mutable int uploadedWidth = 0; // the GPU copy's size (ES cannot ask a texture for it)
    mutable int uploadedHeight = 0;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Color32> pixels_;
    bool readable_ = true;
    std::uint64_t revision_ = 1;
    std::function<void()> awaitWriters_;
};

// A rectangle of a texture, in pixels, with a pivot and nine-slice borders.
class Sprite : public Asset {
public:
    Ref<Texture> texture;
    glm::vec4 rect{0, 0, 0, 0};   // x, y, width, height in texture pixels
    glm::vec2 pivot{0.5f, 0.5f};  // 0..1 within rect
    glm::vec4 border{0, 0, 0, 0}; // left, bottom, right, top in pixels (nine slice)
    float pixelsPerUnit = 100.0f;

    static std::unique_ptr<Sprite> Create(Texture* texture, glm::vec4 rect, glm::vec2 pivot = {0.5f, 0.5f});
};

} // namespace th
