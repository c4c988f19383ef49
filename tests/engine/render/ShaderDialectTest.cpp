// Every program's shaders as the renderer puts them together, checked by the
// reference GLSL compiler (glslangValidator, Debian's glslang-tools) in both
// dialects: desktop GLSL 330 core and GLSL ES 300, which a browser's WebGL 2
// and a phone's GLES 3 driver take. The desktop's own driver checks the first
// in every GL test; this is what checks the second here.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/GlPlatform.h"
#include "engine/render/Shaders.h"

namespace th {
namespace {

using rendering::GlFlavor;

struct ShaderProgram {
    const char* name;
    const char* vertex;
    const char* fragment;
    const char* defines;
    bool needsMultisampleTextures;
};

const ShaderProgram kPrograms[] = {
    {"lit", shaders::kMeshVertex, shaders::kMeshFragment, "", false},
    {"unlit", shaders::kMeshVertex, shaders::kMeshFragment, "#define UNLIT\n", false},
    {"transparent", shaders::kMeshVertex, shaders::kMeshFragment, "#define TRANSPARENT\n", false},
    {"water", shaders::kMeshVertex, shaders::kMeshFragment, "#define WATER\n", false},
    {"shadow", shaders::kShadowVertex, shaders::kShadowFragment, "", false},
    {"sky", shaders::kSkyVertex, shaders::kSkyFragment, "", false},
    {"particle", shaders::kParticleVertex, shaders::kParticleFragment, "", false},
    {"ui", shaders::kUiVertex, shaders::kUiFragment, "", false},
    {"resolve", shaders::kFullScreenVertex, shaders::kResolveFragment, "", true},
    {"depth copy", shaders::kFullScreenVertex, shaders::kDepthResolveFragment, "", true},
};

bool HaveValidator() {
    return std::system("command -v glslangValidator >/dev/null 2>&1") == 0;
}

// The validator's verdict on SOURCE as a shader of the stage its file name
// ends in (.vert, .frag): empty when it compiles, else what it said.
std::string Validate(const std::filesystem::path& file, const std::string& source) {
    {
        std::ofstream out(file);
        out << source;
    }
    const std::string command = "glslangValidator '" + file.string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot run glslangValidator";
    std::string said;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe))
        said += buf.data();
    const int status = pclose(pipe);
    return status == 0 ? std::string() : said.empty() ? "failed" : said;
}

std::string Compose(GlFlavor flavor, const char* defines, const char* body) {
    return std::string(rendering::ShaderPrelude(flavor)) + shaders::kCommon + defines + body;
}

class ShaderDialectTest : public ::testing::TestWithParam<GlFlavor> {
protected:
    void SetUp() override {
        if (!HaveValidator())
            GTEST_SKIP() << "glslangValidator is not installed (apt-get install glslang-tools): the shaders' "
                            "GLSL ES 300 variant is not checked";
        dir_ = std::filesystem::temp_directory_path() /
               ("th-shaders-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
};

TEST_P(ShaderDialectTest, EveryProgramCompiles) {
    const GlFlavor flavor = GetParam();
    int checked = 0;
    for (const ShaderProgram& p : kPrograms) {
        if (p.needsMultisampleTextures && !rendering::HasMultisampleTextures(flavor)) continue;
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Validate(dir_ / "program.vert", Compose(flavor, p.defines, p.vertex)), "");
        EXPECT_EQ(Validate(dir_ / "program.frag", Compose(flavor, p.defines, p.fragment)), "");
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

INSTANTIATE_TEST_SUITE_P(Dialects, ShaderDialectTest, ::testing::Values(GlFlavor::Desktop, GlFlavor::Es),
                         [](const auto& info) { return info.param == GlFlavor::Es ? "Es300" : "Desktop330"; });

// The validator does catch what ES refuses and the desktop allows: an int
// taken as a float, and a fragment shader's float without a precision.
TEST(ShaderDialectCheckTest, TheValidatorRefusesWhatEsRefuses) {
    if (!HaveValidator()) GTEST_SKIP() << "glslangValidator is not installed (apt-get install glslang-tools)";
    const auto dir = std::filesystem::temp_directory_path() / "th-shaders-check";
    std::filesystem::create_directories(dir);
    const char* intAsFloat = "void main() { gl_Position = vec4((gl_VertexID & 1) * 4.0); }\n";
    EXPECT_EQ(Validate(dir / "a.vert", std::string("#version 330 core\n") + intAsFloat), "");
    EXPECT_NE(Validate(dir / "a.vert", std::string(rendering::ShaderPrelude(GlFlavor::Es)) + intAsFloat), "");
    EXPECT_NE(Validate(dir / "b.frag", "#version 300 es\nout vec4 c;\nvoid main() { c = vec4(0.5); }\n"), "");
    EXPECT_EQ(Validate(dir / "b.frag", std::string(rendering::ShaderPrelude(GlFlavor::Es)) +
                                           "out vec4 c;\nvoid main() { c = vec4(0.5); }\n"),
              "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
} // namespace th
