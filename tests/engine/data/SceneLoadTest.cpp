/*
 * Loads well-formed scene fixtures and checks the resulting object tree, the order of the Awake
 * calls, the dumps made from it and the handling of misspelt members. The fixture clears the Awake
 * log before each test, so the log holds just what that test's loads caused. The last test loads
 * one scene twice into the same Scene to see which objects its references pick.
 */
#include <gtest/gtest.h>

#include "DataTestTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/data/Dump.h"
#include "engine/scene/Scene.h"

namespace th::datatest {
namespace {

class SceneLoad : public ::testing::Test {
protected:
    FixtureAssets assets;
    Scene scene;
};

// File order is creation order; fields and references (forward ones too)
// are in place before any creation step; an inactive object waits.
TEST_F(SceneLoad, BuildsInFileOrderWithForwardReferences) {
    LogCapture log;
    ASSERT_TRUE(LoadScene(scene, "scenes/Order"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    ASSERT_EQ(scene.roots().size(), 3u);
    EXPECT_EQ(scene.roots()[0]->name(), "First");
    EXPECT_EQ(scene.roots()[2]->name(), "Last");
    // Parents wake before their children and roots in file order. First already sees Last/Leaf,
    // which comes later in the file, so references are set before the first Awake. Last is logged
    // although its probe is disabled, because Awake depends on the object being active; Sleeper is
    // inactive and does not appear.
    EXPECT_EQ(DtProbe::AwakeLog(), (std::vector<std::string>{"First:1:Last/Leaf", "First/Kid:2:First", "Last:4:-"}));

    auto* first = scene.Find("First")->GetComponent<DtProbe>();
    auto* last = scene.Find("Last")->GetComponent<DtProbe>();
    EXPECT_EQ(first->target.Get(), scene.Find("Last/Leaf"));
    EXPECT_EQ(first->buddy.Get(), last);
    EXPECT_FALSE(last->enabled());
    ASSERT_TRUE(last->settings);
    EXPECT_EQ(last->settings->value, 7);

    SceneObject* sleeper = scene.Find("Sleeper");
    EXPECT_FALSE(sleeper->activeSelf());
    EXPECT_FALSE(sleeper->GetComponent<DtProbe>()->awoken());
    // Activation runs the delayed Awake within the call, with count and target already filled from
    // the file.
    sleeper->SetActive(true);
    EXPECT_EQ(DtProbe::AwakeLog().back(), "Sleeper:3:First/Kid");

    EXPECT_EQ(scene.Find("First")->transform().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(scene.Find("Last")->layer(), 4);
    // The angle passes through a quaternion and back, so it is compared with a tolerance.
    EXPECT_NEAR(Math::EulerAngles(scene.Find("Last")->transform().localRotation()).y, 90.0f, 1e-3f);
    EXPECT_EQ(scene.Find("Last/Leaf")->transform().localScale(), glm::vec3(2, 2, 2));
}

} // namespace
} // namespace th::datatest

namespace th::datatest {
namespace {

TEST_F(SceneLoad, DumpShowsWorldPlacementComponentsAndReferences) {
    ASSERT_TRUE(LoadScene(scene, "scenes/Order"));
    const Json d = DumpObject(*scene.Find("Last"));
    EXPECT_EQ(d["name"], "Last");
    EXPECT_EQ(d["path"], "Last");
    EXPECT_EQ(d["active"], true);
    EXPECT_EQ(d["layer"], 4);
    // The dump gives rotation as Euler angles in degrees, so index 1 is the turn about y.
    EXPECT_NEAR(d["rotation"][1].get<double>(), 90.0, 1e-3);
    ASSERT_EQ(d["components"].size(), 1u);
    const Json& c = d["components"][0];
    EXPECT_EQ(c["type"], "DtProbe");
    EXPECT_EQ(c["enabled"], false);
    EXPECT_EQ(c["fields"]["count"], 4);
    EXPECT_EQ(c["fields"]["settings"], "settings/Alpha");
    EXPECT_EQ(c["fields"]["mood"], "Calm");
    ASSERT_EQ(d["children"].size(), 1u);
    EXPECT_EQ(d["children"][0]["path"], "Last/Leaf");
    EXPECT_EQ(d["children"][0]["scale"], Json::array({2.0, 2.0, 2.0}));

    const Json first = DumpObject(*scene.Find("First"));
    EXPECT_EQ(first["components"][0]["fields"]["target"], "Last/Leaf");
    EXPECT_EQ(first["position"], Json::array({1.0, 2.0, 3.0}));

    const Json all = DumpScene(scene);
    // Inactive roots are part of the dump: Sleeper sits at index 1, between First and Last.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]["name"], "Sleeper");
    EXPECT_EQ(all[1]["active"], false);
}

} // namespace
} // namespace th::datatest

namespace th::datatest {
namespace {

// Misspelt members are reported (file and path) but do not fail the load.
TEST_F(SceneLoad, UnknownMembersWarn) {
    LogCapture log;
    EXPECT_TRUE(LoadScene(scene, "scenes/Typos"));
    EXPECT_TRUE(log.Contains("scenes/Typos.json: Typo/postion: unknown member", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("scenes/Typos.json: Typo/DtProbe/cuont: unknown field", LogLevel::Warning));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // The default is 0, so the 5 shows that the correctly spelt member was read despite the
    // misspelt one.
    EXPECT_EQ(scene.Find("Typo")->GetComponent<DtProbe>()->count, 5);
}

// A second file loaded into the same scene refers to its own objects, not to
// the same-named ones already there.
TEST_F(SceneLoad, ReferencesPreferTheFilesOwnObjects) {
    ASSERT_TRUE(LoadScene(scene, "scenes/Order"));
    // The same scene again, this time by its full file path. It adds to the scene: roots 0 to 2
    // come from the first load and 3 to 5 from the second.
    ASSERT_TRUE(LoadScene(scene, FixturesDir() + "/scenes/Order.json"));
    ASSERT_EQ(scene.roots().size(), 6u);
    SceneObject* second = scene.roots()[3];
    SceneObject* secondLast = scene.roots()[5];
    // The second leaf is reached through its parent, because the path Last/Leaf now fits two
    // objects and Find returns the other one.
    EXPECT_EQ(second->GetComponent<DtProbe>()->target.Get(), &secondLast->transform().GetChild(0).object());
    EXPECT_EQ(second->GetComponent<DtProbe>()->buddy.Get(), secondLast->GetComponent<DtProbe>());
    EXPECT_NE(second->GetComponent<DtProbe>()->target.Get(), scene.Find("Last/Leaf"));
}

} // namespace
} // namespace th::datatest
