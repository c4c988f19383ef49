#include <gtest/gtest.h>

#include "DataTestTypes.h"
#include "engine/core/Log.h"

namespace th::datatest {
namespace {

// An asset type only a registered loader makes (as textures are).
class FakeImage : public Asset {
public:
    std::string bytes;
};

void RegisterFakeLoader() {
    Assets::RegisterLoader(".FAKE", [](const std::string& file) -> std::unique_ptr<Asset> {
        auto text = std::filesystem::file_size(file);
        if (text == 0) {
            Log::Error(file + ": empty image");
            return nullptr;
        }
        auto img = std::make_unique<FakeImage>();
        img->bytes = std::to_string(text);
        return img;
    });
}

class AssetFolders : public ::testing::Test {
protected:
    FixtureAssets assets;
};

TEST_F(AssetFolders, MissingAssetGivesNullAndNoLog) {
    LogCapture log;
    EXPECT_EQ(Assets::Load<DtSettings>("settings/Nope"), nullptr);
    EXPECT_EQ(Assets::LoadTemplate("templates/Nope"), nullptr);
    EXPECT_EQ(Assets::Load<DtProbe>("templates/Nope"), nullptr);
    EXPECT_FALSE(Assets::LoadText("texts/nope").has_value());
    EXPECT_TRUE(Assets::LoadAll<DtSettings>("no/such/folder").empty());
    EXPECT_TRUE(Assets::LoadAllText("no/such/folder").empty());
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].text;
}

// One asset per path, named after its file; assets referring to each other
// (and to a template that refers back) load.
TEST_F(AssetFolders, LoadsOncePerPathWithCrossReferences) {
    auto* alpha = Assets::Load<DtSettings>("settings/Alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(Assets::Load<DtSettings>("settings/Alpha"), alpha);
    EXPECT_EQ(Assets::Load<DtSettings>("settings/Alpha.json"), alpha);
    EXPECT_EQ(alpha->name(), "Alpha");
    EXPECT_EQ(alpha->assetPath(), "settings/Alpha");
    EXPECT_EQ(alpha->value, 7);
    EXPECT_EQ(alpha->label, "alpha");
    ASSERT_TRUE(alpha->other);
    EXPECT_EQ(alpha->other->name(), "Beta");
    EXPECT_EQ(alpha->other->other.Get(), alpha);
    ASSERT_TRUE(alpha->prefab);
    EXPECT_EQ(alpha->prefab.Get(), Assets::LoadTemplate("templates/Tree"));
    EXPECT_EQ(alpha->prefab->root()->GetComponent<DtProbe>()->settings.Get(), alpha);
}

TEST_F(AssetFolders, WrongTypeIsAnError) {
    LogCapture log;
    EXPECT_EQ(Assets::Load<DtOtherSettings>("settings/Alpha"), nullptr);
    EXPECT_TRUE(
        log.Contains("settings/Alpha.json: (root): expected a DtOtherSettings, got a DtSettings", LogLevel::Error));
    EXPECT_EQ(Assets::Load<DtProbe>("settings/Alpha"), nullptr);
    EXPECT_NE(Assets::Load<DtSettings>("settings/Alpha"), nullptr);
}

// A folder keyed by asset name: assets of another type are skipped with a
// warning, files that are no assets (text) are left alone.
TEST_F(AssetFolders, LoadAllKeysByNameAndSkipsOtherTypes) {
    LogCapture log;
    const auto settings = Assets::LoadAll<DtSettings>("settings/");
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings.at("Alpha"), Assets::Load<DtSettings>("settings/Alpha"));
    EXPECT_EQ(settings.at("Beta")->value, 8);
    EXPECT_TRUE(log.Contains("settings/Heavy.json: skipped: a DtOtherSettings, not a DtSettings", LogLevel::Warning));
    EXPECT_FALSE(log.Contains("Notes"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    const auto heavy = Assets::LoadAll<DtOtherSettings>("settings");
    ASSERT_EQ(heavy.size(), 1u);
    EXPECT_EQ(heavy.at("Heavy")->weight, 2.5f);
    EXPECT_EQ(Assets::LoadAll<Asset>("settings").size(), 3u);

    const auto trees = Assets::LoadAll<DtProbe>("templates");
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(trees.at("Tree")->count, 10);
}

// Paths from data stay inside the assets root.
TEST_F(AssetFolders, PathsOutsideTheRootAreRefused) {
    for (const char* path :
         {"../fixtures/settings/Alpha", "/etc/hostname", "settings/../settings/Alpha", "settings\\Alpha", ""}) {
        LogCapture log;
        EXPECT_EQ(Assets::LoadAny(path, nullptr), nullptr) << path;
        EXPECT_FALSE(Assets::LoadText(path).has_value()) << path;
        EXPECT_TRUE(log.Contains("expected an asset path inside the assets folder", LogLevel::Error)) << path;
    }
    LogCapture log;
    EXPECT_TRUE(Assets::LoadAllText("../fixtures/texts").empty());
    EXPECT_TRUE(Assets::LoadAll<DtSettings>("../fixtures/settings").empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

// Text assets: ".json", then ".txt", then the bare name; a folder's texts
// leave out what a loader reads.
TEST_F(AssetFolders, TextLookupOrder) {
    RegisterFakeLoader();
    EXPECT_EQ(Assets::LoadText("texts/en"), "{ \"hello\": \"Hello\" }\n");
    EXPECT_EQ(Assets::LoadText("texts/fr"), "Bonjour\n");
    EXPECT_EQ(Assets::LoadText("texts/README"), "plain\n");
    EXPECT_EQ(Assets::LoadText("texts/en.txt"), "en as text\n");
    const auto all = Assets::LoadAllText("texts");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.at("en"), "{ \"hello\": \"Hello\" }\n");
    EXPECT_EQ(all.at("fr"), "Bonjour\n");
    EXPECT_EQ(all.at("README"), "plain\n");
}

// Loaders by extension: the product is named and filed like any asset;
// ".json" still wins for the same name; a failed load gives nullptr.
TEST_F(AssetFolders, RegisteredLoadersServeTheirExtension) {
    RegisterFakeLoader();
    auto* dot = Assets::Load<FakeImage>("images/dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->bytes, "6");
    EXPECT_EQ(dot->name(), "dot");
    EXPECT_EQ(dot->assetPath(), "images/dot");
    EXPECT_EQ(Assets::Load<FakeImage>("images/dot.fake"), dot);

    EXPECT_NE(Assets::Load<DtSettings>("images/both"), nullptr);
    EXPECT_EQ(Assets::Load<FakeImage>("images/both.fake")->bytes, "5");

    LogCapture log;
    EXPECT_EQ(Assets::Load<FakeImage>("images/broken"), nullptr);
    EXPECT_TRUE(log.Contains("empty image", LogLevel::Error));

    const auto images = Assets::LoadAll<FakeImage>("images");
    EXPECT_EQ(images.size(), 1u); // "both" is the data asset, "broken" failed
    EXPECT_EQ(images.at("dot"), dot);

    LogCapture refused;
    Assets::RegisterLoader(".json", nullptr);
    EXPECT_EQ(refused.Count(LogLevel::Error), 1u);
}

} // namespace
} // namespace th::datatest
