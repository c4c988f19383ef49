#include <gtest/gtest.h>

#include "DataTestTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/data/Dump.h"

namespace th::datatest {
namespace {

class Templates : public ::testing::Test {
protected:
    FixtureAssets assets;
    Scene scene;
};

// The template's own tree is no part of the live scene and never runs.
TEST_F(Templates, TreeStaysOutOfTheLiveScene) {
    Template* tree = Assets::LoadTemplate("templates/Tree");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->root(), nullptr);
    EXPECT_EQ(tree->name(), "Tree");
    EXPECT_EQ(Scene::Current(), &scene);
    EXPECT_TRUE(scene.roots().empty());
    EXPECT_EQ(scene.Find("Tree"), nullptr);
    EXPECT_TRUE(scene.components().empty());
    scene.Frame(0.02f);
    auto* probe = tree->root()->GetComponent<DtProbe>();
    EXPECT_FALSE(probe->awoken());
    EXPECT_FALSE(probe->started());
    EXPECT_TRUE(DtProbe::AwakeLog().empty());
    // References inside the template point inside it.
    ASSERT_NE(tree->root()->transform().Find("Trunk/Leaves"), nullptr);
    EXPECT_EQ(probe->target.Get(), &tree->root()->transform().Find("Trunk/Leaves")->object());
    EXPECT_EQ(probe->buddy->object().Path(), "Tree/Trunk");
}

// References into the copied tree point into the copy; assets stay shared.
// The copy's creation steps run during the call, in creation order, with
// every field already set; the inactive leaf waits for its activation.
TEST_F(Templates, CopyRemapsInnerReferencesAndAwakesInOrder) {
    Template* tree = Assets::LoadTemplate("templates/Tree");
    ASSERT_NE(tree, nullptr);
    SceneObject* copy = Instantiate(*tree);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(scene.roots(), std::vector<SceneObject*>{copy});
    EXPECT_EQ(copy->scene(), &scene);
    EXPECT_EQ(DtProbe::AwakeLog(), (std::vector<std::string>{"Tree:10:Tree/Trunk/Leaves", "Tree/Trunk:11:Tree"}));

    SceneObject* trunk = scene.Find("Tree/Trunk");
    SceneObject* leaves = scene.Find("Tree/Trunk/Leaves");
    ASSERT_NE(leaves, nullptr);
    auto* probe = copy->GetComponent<DtProbe>();
    EXPECT_EQ(probe->target.Get(), leaves);
    EXPECT_EQ(probe->buddy.Get(), trunk->GetComponent<DtProbe>());
    ASSERT_EQ(probe->targets.size(), 3u);
    EXPECT_EQ(probe->targets[0].Get(), copy);
    EXPECT_EQ(probe->targets[1].Get(), trunk);
    EXPECT_FALSE(probe->targets[2]);
    EXPECT_EQ(probe->settings.Get(), Assets::Load<DtSettings>("settings/Alpha"));
    EXPECT_EQ(probe->settings.Get(), tree->root()->GetComponent<DtProbe>()->settings.Get());
    EXPECT_EQ(probe->title, "tree");
    EXPECT_EQ(copy->layer(), 3);
    EXPECT_EQ(copy->transform().localPosition(), glm::vec3(0, 0.5f, 0));

    EXPECT_FALSE(leaves->activeSelf());
    EXPECT_FALSE(leaves->GetComponent<DtProbe>()->awoken());
    leaves->SetActive(true);
    EXPECT_EQ(DtProbe::AwakeLog().back(), "Tree/Trunk/Leaves:12:-");

    // A second copy points into itself, not into the first.
    SceneObject* second = Instantiate(*tree, copy);
    EXPECT_EQ(second->GetComponent<DtProbe>()->target->Path(), "Tree/Tree/Trunk/Leaves");
    EXPECT_NE(second->GetComponent<DtProbe>()->target.Get(), leaves);
}

// Placed at a world position and rotation under a parent: the creation step
// already sees the placement.
TEST_F(Templates, CopyAtPositionUnderParent) {
    SceneObject* parent = scene.CreateObject("Parent");
    parent->transform().SetLocalPosition({10, 0, 0});
    Template* tree = Assets::LoadTemplate("templates/Tree");
    SceneObject* copy = Instantiate(*tree, glm::vec3(1, 2, 3), Math::Euler(0, 90, 0), parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), &parent->transform());
    EXPECT_TRUE(Math::Approximately(copy->transform().position(), {1, 2, 3}));
    EXPECT_TRUE(Math::Approximately(copy->transform().localPosition(), {-9, 2, 3}));
    ASSERT_FALSE(DtProbe::AwakePositions().empty());
    EXPECT_TRUE(Math::Approximately(DtProbe::AwakePositions()[0], {1, 2, 3}));

    // The component form gives the copy's counterpart.
    auto* source = Assets::Load<DtProbe>("templates/Tree");
    ASSERT_NE(source, nullptr);
    DtProbe* c = Instantiate(*source);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, source);
    EXPECT_EQ(c->object().scene(), &scene);
    EXPECT_EQ(c->count, 10);
    EXPECT_TRUE(c->awoken());
}

// A live tree copies the same way: inner references remap, outside objects
// and assets stay, enabled flags and activation carry over. Copying under
// the source itself copies the source as it was.
TEST_F(Templates, LiveObjectCopy) {
    SceneObject* outside = scene.CreateObject("Outside");
    SceneObject* holder = scene.CreateObject("Holder");
    SceneObject* inner = scene.CreateObject("Inner", holder);
    SceneObject* hidden = scene.CreateObject("Hidden", holder);
    hidden->SetActive(false);
    auto* hp = holder->AddComponent<DtProbe>();
    auto* ip = inner->AddComponent<DtProbe>();
    auto* ib = inner->AddComponent<DtBase>();
    hidden->AddComponent<DtDerived>()->link = ib;
    ip->SetEnabled(false);
    hp->count = 5;
    hp->target = outside;
    hp->buddy = ip;
    hp->targets = {Ref<SceneObject>(inner), Ref<SceneObject>(outside)};
    hp->settings = Assets::Load<DtSettings>("settings/Beta");
    hp->costs = {{"wood", 1}};
    ip->target = holder;
    DtProbe::AwakeLog().clear();

    SceneObject* copy = Instantiate(*holder, holder);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), &holder->transform());
    ASSERT_EQ(copy->transform().childCount(), 2u);
    SceneObject* copyInner = &copy->transform().GetChild(0).object();
    SceneObject* copyHidden = &copy->transform().GetChild(1).object();
    EXPECT_EQ(copyInner->name(), "Inner");
    EXPECT_EQ(copyInner->transform().childCount(), 0u);

    auto* cp = copy->GetComponent<DtProbe>();
    EXPECT_EQ(cp->count, 5);
    EXPECT_EQ(cp->target.Get(), outside);
    EXPECT_EQ(cp->buddy.Get(), copyInner->GetComponent<DtProbe>());
    EXPECT_EQ(cp->targets[0].Get(), copyInner);
    EXPECT_EQ(cp->targets[1].Get(), outside);
    EXPECT_EQ(cp->settings.Get(), hp->settings.Get());
    EXPECT_EQ(cp->costs, hp->costs);
    EXPECT_FALSE(copyInner->GetComponent<DtProbe>()->enabled());
    EXPECT_EQ(copyInner->GetComponent<DtProbe>()->target.Get(), copy);
    EXPECT_FALSE(copyHidden->activeSelf());
    EXPECT_EQ(copyHidden->GetComponent<DtDerived>()->link.Get(), copyInner->GetComponent<DtBase>());
    EXPECT_NE(copyInner->GetComponent<DtBase>(), ib);
    EXPECT_EQ(DtProbe::AwakeLog(),
              (std::vector<std::string>{"Holder/Holder:5:Outside", "Holder/Holder/Inner:0:Holder/Holder"}));
}

// A scene file places a template copy and overrides it: the copy's fields
// stay unless given, references into the copy and at it from the scene work.
TEST_F(Templates, SceneFilePlacesAndOverridesCopies) {
    LogCapture log;
    ASSERT_TRUE(LoadScene(scene, "scenes/Placed"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    SceneObject* oak = scene.Find("Grove/Oak");
    ASSERT_NE(oak, nullptr);
    EXPECT_EQ(oak->transform().localPosition(), glm::vec3(5, 0, 0));
    EXPECT_EQ(oak->layer(), 3);
    ASSERT_EQ(oak->components().size(), 2u);
    auto* probe = oak->GetComponent<DtProbe>();
    EXPECT_EQ(probe->count, 99);
    EXPECT_EQ(probe->title, "tree");
    EXPECT_EQ(probe->target.Get(), scene.Find("Grove/Oak/Trunk/Leaves"));
    EXPECT_EQ(oak->GetComponent<DtBase>()->baseValue, 7);
    ASSERT_EQ(oak->transform().childCount(), 2u);
    EXPECT_EQ(oak->transform().GetChild(1).object().name(), "Extra");
    EXPECT_EQ(scene.Find("Watcher")->GetComponent<DtProbe>()->target.Get(), scene.Find("Grove/Oak/Trunk"));
    EXPECT_EQ(DtProbe::AwakeLog(),
              (std::vector<std::string>{"Grove/Oak:99:Grove/Oak/Trunk/Leaves", "Grove/Oak/Trunk:11:Grove/Oak",
                                        "Watcher:0:Grove/Oak/Trunk"}));
    // The dump names the template asset, not the holder's tree.
    const Json d = DumpObject(*scene.Find("Grove/Oak"));
    EXPECT_EQ(d["components"][0]["fields"]["settings"], "settings/Alpha");
}

TEST(TemplatesWithoutScene, InstantiateWithoutASceneFails) {
    FixtureAssets assets;
    ASSERT_EQ(Scene::Current(), nullptr);
    Template* tree = Assets::LoadTemplate("templates/Tree");
    ASSERT_NE(tree, nullptr);
    LogCapture log;
    EXPECT_EQ(Instantiate(*tree), nullptr);
    EXPECT_TRUE(log.Contains("Instantiate: no scene to create the copy in", LogLevel::Error));
}

} // namespace
} // namespace th::datatest
