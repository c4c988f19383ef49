#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace th {
namespace {

std::string TempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

void WriteBytes(const std::string& file, const std::vector<unsigned char>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A PNG signature and header naming its size, and nothing else: the size is
// looked at before any pixel.
std::vector<unsigned char> PngHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<unsigned char>(v >> shift));
    }
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0}); // 8-bit RGBA, then the check sum
    return b;
}

// A damaged header must not size the allocation: past 8192 pixels a side the
// image is refused with an error naming the file; at the bound it loads.
TEST(ImageSizeLimit, AnImageLargerThanTheBoundIsRefusedWithItsName) {
    const std::string file = TempFile("th-image-limit.png");
    {
        ASSERT_TRUE(Texture(8192, 1).SavePng(file));
        LogCapture log;
        const auto texture = Texture::LoadFile(file);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), 8192);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }
    struct Case {
        unsigned w, h;
        std::string error;
    };
    const std::vector<Case> cases = {
        {8193, 1, "expected an image of at most 8192 x 8192 pixels, got 8193 x 1"},
        {1, 8193, "expected an image of at most 8192 x 8192 pixels, got 1 x 8193"},
        // The decoder's own limit on the pixel count refuses this one first.
        {40000, 40000, "cannot read the image: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        WriteBytes(file, PngHeader(c.w, c.h));
        LogCapture log;
        EXPECT_EQ(Texture::LoadFile(file), nullptr);
        EXPECT_TRUE(log.Contains(file + ": " + c.error, LogLevel::Error)) << log.Entries().back().text;
    }
    std::filesystem::remove(file);
}

// Only the formats the loaders register are read: a TGA named .png is refused.
TEST(ImageSizeLimit, AnImageOfAnotherFormatIsRefused) {
    const std::string file = TempFile("th-image-tga.png");
    // The 18-byte header, then 64 bytes of pixels (sized at once: gcc's -O3
    // bounds check misreads a vector grown by resize).
    std::vector<unsigned char> tga(18 + 64, 0x7F);
    std::fill_n(tga.begin(), 18, 0);
    tga[2] = 2; // true colour, uncompressed
    tga[12] = 4;
    tga[14] = 4; // 4 x 4
    tga[16] = 32;
    WriteBytes(file, tga);
    LogCapture log;
    EXPECT_EQ(Texture::LoadFile(file), nullptr);
    EXPECT_TRUE(log.Contains(file + ": cannot read the image: ", LogLevel::Error));
    std::filesystem::remove(file);
}

// A PNG whose data chunk claims about 2 GB in a file of a few bytes: the room
// for it is refused, not allocated.
TEST(ImageSizeLimit, AChunkLongerThanAnyImageIsRefusedBeforeItIsAllocated) {
    const unsigned char png[] = {
        0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A,                         // signature
        0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',  0x00, 0x00, 0x00, 0x10, // 16 x 16
        0x00, 0x00, 0x00, 0x10, 0x08, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x7F, 0xFF, 0xFF, 0x00, 'I',  'D',  'A',  'T',  0x78, 0xDA, // a data chunk of 2 GB
    };
    const std::string file = TempFile("th-image-chunk.png");
    WriteBytes(file, std::vector<unsigned char>(std::begin(png), std::end(png)));
    LogCapture log;
    EXPECT_EQ(Texture::LoadFile(file), nullptr);
    EXPECT_TRUE(log.Contains(file + ": cannot read the image: Out of memory", LogLevel::Error));
    std::filesystem::remove(file);
}

} // namespace
} // namespace th
