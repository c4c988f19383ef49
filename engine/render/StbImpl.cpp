// The one translation unit that holds the stb implementations.
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// stb_image copies zero bytes to a null buffer when a PNG has an empty data
// chunk: harmless in practice, undefined all the same, and the sanitizers stop
// there. Its copies go through this one, which skips empty ones.
inline void* StbCopy(void* to, const void* from, std::size_t n) {
    return n == 0 ? to : std::memcpy(to, from, n);
}
// A PNG chunk names its own length, and stb_image makes room for it before
// reading it: a damaged one asks for gigabytes. Nothing it needs for an image
// within the size bound below (16-bit RGBA at 8192 x 8192) is larger.
constexpr std::size_t kStbMaxAllocation = std::size_t{8192} * 8192 * 8;
inline void* StbMalloc(std::size_t n) {
    return n > kStbMaxAllocation ? nullptr : std::malloc(n);
}
inline void* StbRealloc(void* p, std::size_t n) {
    return n > kStbMaxAllocation ? nullptr : std::realloc(p, n);
}
} // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
// The formats the asset loaders register; the others (TGA, BMP, PSD, GIF,
// HDR, PIC, PNM) would read any file handed over as an image, and their
// readers are where damaged headers overflow.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
// An image file names its own size: without a bound a damaged header asks
// for gigabytes and minutes of decoding. Texture::LoadFile refuses anything
// past Texture::kMaxSide from the header, with the sizes in its message; this
// is the decoder's own bound behind it.
#define STBI_MAX_DIMENSIONS (1 << 16)
#define STBI_MALLOC(n) StbMalloc(n)
#define STBI_REALLOC(p, n) StbRealloc(p, n)
#define STBI_FREE(p) std::free(p)
#define memcpy StbCopy
#include <stb/stb_image.h>
#undef memcpy
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop
