/*
 * Loads deliberately malformed scenes, data assets and templates from the fixtures and checks the
 * result and the log. Each table row pairs a file with a fragment of the error it must log, and
 * LogCapture collects the messages of that one load. A further test looks at what a failed scene
 * load leaves behind. The asset test also loads each path twice, to check that the outcome is
 * remembered.
 */
#include <functional>

#include <gtest/gtest.h>

#include "DataTestTypes.h"
#include "engine/core/Log.h"

namespace th::datatest {
namespace {

// Each malformed file gives one clear error naming the file, the field path
// and what was expected; nothing throws or crashes, and what could be built
// stays.
TEST(LoadErrors, NameFileFieldPathAndExpectation) {
    struct Case {
        const char* file;
        const char* message; // a fragment of the logged error
    };
    // The path in a message runs from object to child object, component type, field and zero-based
    // index: Spawner/Box/DtProbe/costs[1]/amount is the amount of the second cost. An entry of
    // unknown type has no usable type name, so its place in the list stands in, as in
    // components[1].
    const Case scenes[] = {
        {"bad/NestedType", "bad/NestedType.json: Spawner/Box/DtProbe/costs[1]/amount: expected an integer from "
                           "-2147483648 to 2147483647, got \"lots\""},
        {"bad/UnknownEnum", "bad/UnknownEnum.json: Spawner/DtProbe/mood: expected one of Calm, Angry, got \"Sleepy\""},
        {"bad/VectorLength", "bad/VectorLength.json: Spawner/DtProbe/v3: expected an array of 3 numbers, got [60,0]"},
        {"bad/MissingTarget", "bad/MissingTarget.json: Spawner/DtProbe/target: expected the path of an existing "
                              "object, got \"Nobody/Here\""},
        {"bad/MissingComponent", "bad/MissingComponent.json: Spawner/DtProbe/buddy: expected the path of an existing "
                                 "object with a DtProbe component, got \"Plain\""},
        {"bad/UnknownType",
         "bad/UnknownType.json: Spawner/components[1]: expected a registered component type, got \"NoSuchComponent\""},
        {"bad/WrongAssetType", "bad/WrongAssetType.json: Spawner/DtProbe/settings: expected an existing asset of type "
                               "DtSettings, got \"settings/Heavy\""},
        {"bad/EscapingPath", "bad/EscapingPath.json: Spawner/DtProbe/settings: expected an asset path inside the "
                             "assets folder"},
        {"bad/BadPosition", "bad/BadPosition.json: Spawner/position: expected an array of 3 numbers, got [1,\"up\",3]"},
        {"bad/NotObjects", "bad/NotObjects.json: (root): expected {\"objects\": [...]} or an array of objects"},
        {"bad/Broken", "bad/Broken.json: (root): expected valid JSON, got parse error at line 2, column 24"},
        {"bad/Missing", "bad/Missing.json: (root): expected a readable scene file, got no such file"},
        {"../outside/Scene", "../outside/Scene: (root): expected a scene file, or an asset path inside the assets "
                             "folder"},
    };
    FixtureAssets assets;
    for (const Case& c : scenes) {
        // A fresh scene for each case keeps the objects of one partly built file out of the
        // reference lookups of the next.
        Scene scene;
        LogCapture log;
        EXPECT_FALSE(LoadScene(scene, c.file)) << c.file;
        EXPECT_TRUE(log.Contains(c.message, LogLevel::Error))
            << c.file << " logged: " << (log.Entries().empty() ? "nothing" : log.Entries()[0].text);
        // Exactly one error: a single mistake must not set off further messages about its
        // consequences.
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.file;
    }
}

TEST(LoadErrors, SceneKeepsWhatCouldBeBuilt) {
    FixtureAssets assets;
    Scene scene;
    LogCapture log;
    // The load returns false because of the unknown entry at index 1, yet the probe beside it is
    // built and read.
    EXPECT_FALSE(LoadScene(scene, "bad/UnknownType"));
    SceneObject* spawner = scene.Find("Spawner");
    ASSERT_NE(spawner, nullptr);
    ASSERT_NE(spawner->GetComponent<DtProbe>(), nullptr);
    EXPECT_EQ(spawner->GetComponent<DtProbe>()->count, 1);
    EXPECT_EQ(spawner->components().size(), 1u);
    // Awake ran although the load reported failure; the "-" says that no target was set.
    EXPECT_EQ(DtProbe::AwakeLog(), std::vector<std::string>{"Spawner:1:-"});

    Scene other;
    EXPECT_FALSE(LoadScene(other, "bad/NestedType"));
    auto* box = other.Find("Spawner/Box")->GetComponent<DtProbe>();
    // The faulty element is not dropped. Its name was read as "stone", and only amount, given as
    // "lots", keeps its default of 0.
    ASSERT_EQ(box->costs.size(), 2u);
    EXPECT_EQ(box->costs[0], (Cost{"wood", 2}));
    EXPECT_EQ(box->costs[1], (Cost{"stone", 0}));
}

// Data assets and templates: the same message form. A bad field keeps its
// default and the asset still loads; a file that is no asset gives nullptr.
TEST(LoadErrors, AssetsAndTemplates) {
    struct Case {
        const char* path;
        bool loads;
        const char* message;
    };
    // A wrong value inside a recognisable asset still lets it load. Text that does not parse, an
    // unknown type or a root of the wrong shape gives nullptr.
    const Case cases[] = {
        {"bad/BadField", true,
         "bad/BadField.json: value: expected an integer from -2147483648 to 2147483647, got \"seven\""},
        {"bad/UnknownAssetType", false,
         "bad/UnknownAssetType.json: type: expected a registered data asset type, got \"NoSuchSettings\""},
        {"bad/NotAnAsset", false,
         "bad/NotAnAsset.json: (root): expected a data asset {\"type\": ...} or a template {\"template\": ...}"},
        {"bad/Broken", false, "bad/Broken.json: (root): expected valid JSON, got parse error at line 2"},
        {"bad/SelfTemplate", true,
         "bad/SelfTemplate.json: Self/Object/template: expected a template that does not contain "
         "itself, got \"bad/SelfTemplate\""},
        {"bad/OutsideRef", true,
         "bad/OutsideRef.json: Lonely/DtProbe/target: expected the path of an existing object, got "
         "\"Elsewhere/Thing\""},
    };
    // Shared by all the cases and by the checks after the loop, so nothing is unloaded between the
    // first and the second load of a path.
    FixtureAssets assets;
    for (const Case& c : cases) {
        LogCapture log;
        Asset* a = Assets::LoadAny(c.path, nullptr);
        EXPECT_EQ(a != nullptr, c.loads) << c.path;
        EXPECT_TRUE(log.Contains(c.message, LogLevel::Error))
            << c.path << " logged: " << (log.Entries().empty() ? "nothing" : log.Entries()[0].text);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.path;
        // Reported once: a second load neither logs again nor changes the answer.
        log.Clear();
        // The pointer comparison covers both outcomes: the same asset again when it loaded,
        // nullptr again when it did not.
        EXPECT_EQ(Assets::LoadAny(c.path, nullptr), a) << c.path;
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << c.path;
    }
    auto* bad = Assets::Load<DtSettings>("bad/BadField");
    ASSERT_NE(bad, nullptr);
    // "seven" was refused, so value keeps its default of 0, while label shows that the other field
    // was still read.
    EXPECT_EQ(bad->value, 0);
    EXPECT_EQ(bad->label, "kept");
}

} // namespace
} // namespace th::datatest
