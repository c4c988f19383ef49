/*
 * Keeps an image as 8-bit RGBA on the CPU and moves it to and from image files, with row 0 at the
 * bottom. Pixel writes leave the revision alone, so a caller must follow a batch of them with
 * Apply for the renderer to see a change; Resize calls it itself. Both file directions flip the
 * rows, so a saved image loads the same way up.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "engine/core/Log.h"

namespace th {

// Clamps before scaling, so values beyond 0..1 cannot wrap around in the byte. It rounds to
// nearest: 0.5 becomes 128, which ToColor returns as about 0.502.
Color32 Color32::From(const Color& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

Color Color32::ToColor() const {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

Texture::Texture(int width, int height) {
    Resize(width, height);
}

// The renderer owns the GPU side and frees it when it sees the texture gone.
Texture::~Texture() = default;

// Discards the old pixels even if the size is unchanged, and fills with opaque white, Color32's
// default. A negative side counts as 0 and gives an empty image.
void Texture::Resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32{});
    Apply();
}

// Positions outside the image read as clear; the wrap mode plays no part here.
Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
    return pixels_[static_cast<std::size_t>(y) * width_ + x].ToColor();
}

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = Color32::From(c);
}

std::vector<Color> Texture::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.size());
    for (const auto& p : pixels_)
        out.push_back(p.ToColor());
    return out;
}

// A short list leaves the remaining pixels as they were, and surplus entries are ignored.
void Texture::SetPixels(const std::vector<Color>& pixels) {
    const std::size_t n = std::min(pixels.size(), pixels_.size());
    for (std::size_t i = 0; i < n; ++i)
        pixels_[i] = Color32::From(pixels[i]);
}

std::unique_ptr<Texture> Texture::LoadFile(const std::string& file) {
    int w = 0, h = 0, channels = 0;
    // The size comes from the header: a small file may claim gigabytes of
    // pixels. Refused before decoding when no texture could be that large.
    if (!stbi_info(file.c_str(), &w, &h, &channels)) {
        Log::Error(file + ": cannot read the image: " + stbi_failure_reason());
        return nullptr;
    }
    if (w > kMaxSide || h > kMaxSide) {
        Log::Error(file + ": expected an image of at most " + std::to_string(kMaxSide) + " x " +
                   std::to_string(kMaxSide) + " pixels, got " + std::to_string(w) + " x " + std::to_string(h));
        return nullptr;
    }
    // Rows bottom-up, like the screen's pixel coordinates.
    stbi_set_flip_vertically_on_load_thread(1);
    // The 4 forces RGBA output whatever the file stores; channels still receives the file's own
    // count.
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error(file + ": cannot read the image: " + stbi_failure_reason());
        return nullptr;
    }
    auto tex = std::make_unique<Texture>(w, h);
    // Works as a plain copy because Color32 is four bytes in the decoder's r, g, b, a order, and
    // the constructor has already sized the pixels to w x h.
    std::copy_n(reinterpret_cast<const Color32*>(data), static_cast<std::size_t>(w) * h, tex->pixels32().begin());
    stbi_image_free(data);
    return tex;
}

bool Texture::SavePng(const std::string& file) const {
    if (width_ <= 0 || height_ <= 0) {
        Log::Error(file + ": cannot write an empty image");
        return false;
    }
    // Our rows run bottom-up; PNG rows run top-down.
    stbi_flip_vertically_on_write(1);
    const int ok = stbi_write_png(file.c_str(), width_, height_, 4, pixels_.data(), width_ * 4);
    // The writer's flip flag is global, so it is put back for other users of the library.
    stbi_flip_vertically_on_write(0);
    if (!ok) Log::Error(file + ": cannot write the PNG");
    return ok != 0;
}

std::unique_ptr<Sprite> Sprite::Create(Texture* texture, glm::vec4 rect, glm::vec2 pivot) {
    auto s = std::make_unique<Sprite>();
    s->texture = texture;
    s->rect = rect;
    s->pivot = pivot;
    return s;
}

} // namespace th
