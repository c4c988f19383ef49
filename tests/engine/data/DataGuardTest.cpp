// Data read from files that must come out as the file meant it: rotations
// are unit, and an override of a placed template changes only what it names.
#include <fstream>

#include <gtest/gtest.h>

#include "DataTestTypes.h"
#include "engine/core/Log.h"

namespace th::datatest {
namespace {

// Checks two rules of reading data: a non-zero stored quaternion comes out with length 1, and the
// override entries of a placed template change just the members they name. The first test calls
// FromJson directly on JSON text. The second goes through real files: its fixture writes a
// template and a scene into a temp folder, points Assets at that folder, loads the scene and
// compares the placed object with a table row.
TEST(DataQuaternion, StoredRotationsComeOutUnit) {
    struct Case {
        const char* json;
        glm::quat want; // w, x, y, z
    };
    const float h = std::sqrt(0.5f);
    // The JSON order is x, y, z, w, while glm::quat takes w first. "[0, 3, 0, 3]" has length
    // sqrt(18), so y and w both become 3 / sqrt(18) = sqrt(0.5), which is h.
    const Case cases[] = {
        {"[0, 0, 0, 2]", {1, 0, 0, 0}},
        {"[0, 3, 0, 3]", {h, 0, h, 0}},
        {"[0, 0, 0.1, 0]", {0, 0, 0, 1}},
        {"[1, 2, 3, 4]", glm::normalize(glm::quat(4, 1, 2, 3))},
        {"[0, 0.70710677, 0, 0.70710677]", {0.70710677f, 0, 0.70710677f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        glm::quat q{0, 0, 0, 0};
        ASSERT_TRUE(FromJson(Json::parse(c.json), q));
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        // q and -q are the same rotation, so the absolute dot product is compared, not the
        // components.
        EXPECT_NEAR(std::abs(glm::dot(q, c.want)), 1.0f, 1e-6f);
    }
    LogCapture log;
    glm::quat q{1, 0, 0, 0};
    // A zero quaternion has no direction to scale to length 1, so the read must fail and log an
    // error.
    EXPECT_FALSE(FromJson(Json::parse("[0, 0, 0, 0]"), q, "turn"));
    EXPECT_TRUE(log.Contains("a non-zero quaternion", LogLevel::Error));
}

// A template with a switched-off component, placed by scene files that
// override it with and without "enabled".
class PlacedOverride : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("th_override_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "templates");
        Write("templates/Lamp.json", R"({ "template": { "name": "Lamp", "components": [
            { "type": "DtProbe", "enabled": false, "count": 1 },
            { "type": "DtBase", "baseValue": 2 } ] } })");
        Assets::SetRoot(dir_.string());
        // Drops what earlier tests loaded, so that templates/Lamp is read from this test's folder.
        Assets::UnloadAll();
    }
    void TearDown() override {
        Assets::UnloadAll();
        Assets::SetRoot(TH_ASSETS_DIR);
        std::filesystem::remove_all(dir_);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    // The placed lamp of a scene whose override entries are `components`.
    SceneObject* Place(Scene& scene, const std::string& components) {
        // The text is pasted inside the array brackets, so it may hold several entries parted by
        // commas, as the last case does.
        Write("Scene.json", R"({ "objects": [ { "template": "templates/Lamp", "name": "Lamp", "components": [)" +
                                components + "] } ] }");
        LogCapture log;
        EXPECT_TRUE(LoadScene(scene, (dir_ / "Scene.json").string()));
        for (const auto& e : log.Entries())
            ADD_FAILURE() << e.text;
        return scene.Find("Lamp");
    }
    std::filesystem::path dir_;
};

TEST_F(PlacedOverride, EnabledChangesOnlyWhenTheOverrideNamesIt) {
    struct Case {
        const char* components;
        bool probeEnabled, baseEnabled;
        int count, baseValue;
    };
    // The template alone gives a disabled probe with count 1 and an enabled base with baseValue 2.
    // The first row names only count, so 1 becomes 5 and the probe stays disabled.
    const Case cases[] = {
        {R"({ "type": "DtProbe", "count": 5 })", false, true, 5, 2},
        {R"({ "type": "DtProbe", "count": 5, "enabled": true })", true, true, 5, 2},
        {R"({ "type": "DtBase", "baseValue": 7 })", false, true, 1, 7},
        {R"({ "type": "DtBase", "enabled": false })", false, false, 1, 2},
        {R"({ "type": "DtProbe" }, { "type": "DtBase" })", false, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.components);
        Scene scene;
        SceneObject* lamp = Place(scene, c.components);
        ASSERT_NE(lamp, nullptr);
        ASSERT_EQ(lamp->components().size(), 2u) << "overrides change the copy's components, add none";
        auto* probe = lamp->GetComponent<DtProbe>();
        auto* base = lamp->GetComponent<DtBase>();
        EXPECT_EQ(probe->enabled(), c.probeEnabled);
        EXPECT_EQ(base->enabled(), c.baseEnabled);
        EXPECT_EQ(probe->count, c.count);
        EXPECT_EQ(base->baseValue, c.baseValue);
        // One frame starts the enabled probes; a disabled one must remain unstarted.
        scene.Frame(0.02f);
        EXPECT_EQ(probe->started(), c.probeEnabled);
    }
}

} // namespace
} // namespace th::datatest
