#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace th {
namespace {

// An uncompressed 32-bit TGA header naming its size and a few pixels: stb_image
// reads whatever the file's own header says, whatever the file's extension.
std::string WriteTga(const std::string& name, int width, int height) {
    const std::string file = (std::filesystem::temp_directory_path() / name).string();
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2; // true colour, uncompressed
    bytes[12] = static_cast<unsigned char>(width & 0xFF);
    bytes[13] = static_cast<unsigned char>(width >> 8);
    bytes[14] = static_cast<unsigned char>(height & 0xFF);
    bytes[15] = static_cast<unsigned char>(height >> 8);
    bytes[16] = 32;
    bytes.resize(bytes.size() + 64, 0x7F);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// A damaged header must not size the allocation: past 8192 pixels a side the
// image is refused with an error naming the file; up to it, it loads.
TEST(ImageSizeLimit, AnImageLargerThanTheBoundIsRefusedWithItsName) {
    struct Case {
        int width, height;
        bool loads;
    };
    for (const Case c : {Case{8192, 1, true}, Case{8193, 1, false}, Case{1, 8193, false}, Case{40000, 40000, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string file = WriteTga("th-image-limit.png", c.width, c.height);
        LogCapture log;
        const auto texture = Texture::LoadFile(file);
        if (c.loads) {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->width(), c.width);
            EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        } else {
            EXPECT_EQ(texture, nullptr);
            EXPECT_TRUE(log.Contains(file + ": cannot read the image: Very large image", LogLevel::Error));
        }
        std::filesystem::remove(file);
    }
}

} // namespace
} // namespace th
