#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/scene/Scene.h"
#include "game/util/QlSceneObjectExtensions.h"

namespace th {
namespace {

using X = QlSceneObjectExtensions;

class AwakeProbe : public Component {
public:
    bool awoke = false;

protected:
    void Awake() override { awoke = true; }
};

// root
//   a            (inactive)
//     n   <- a child named n with a grandchild also named n
//       n
//     deep
//       target
//   n-second
//   b
//     n
//     target
class QlSceneObjectExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = scene.CreateObject("root");
        a = Add("a", root);
        aN = Add("n", a);
        aNN = Add("n", aN);
        SceneObject* deep = Add("deep", a);
        deepTarget = Add("target", deep);
        nSecond = Add("n-second", root);
        b = Add("b", root);
        bN = Add("n", b);
        bTarget = Add("target", b);
        a->SetActive(false);
    }
    SceneObject* Add(const char* name, SceneObject* parent) { return scene.CreateObject(name, parent); }
    static std::vector<std::string> Paths(const std::vector<SceneObject*>& objects) {
        std::vector<std::string> out;
        for (const SceneObject* o : objects)
            out.push_back(o->Path());
        return out;
    }

    Scene scene;
    SceneObject *root, *a, *aN, *aNN, *deepTarget, *nSecond, *b, *bN, *bTarget;
};

TEST_F(QlSceneObjectExtensionsTest, DirectChildByNameAndByNameStart) {
    EXPECT_EQ(X::GetChildSceneObjectByName(*root, "b"), b);
    EXPECT_EQ(X::GetChildSceneObjectByName(*root, "n"), nullptr); // not a direct child
    EXPECT_EQ(X::GetChildSceneObjectByName(*a, "n"), aN);
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*root, "n-"), nSecond);
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*root, "n"), nSecond);
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*root, ""), a); // everything starts with nothing
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*root, "x"), nullptr);
}

TEST_F(QlSceneObjectExtensionsTest, RecursiveLookupIsDepthFirstInChildOrder) {
    // a's subtree (inactive, still searched) comes before b's.
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*root, "target"), deepTarget);
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*root, "n"), aN); // the child before its own descendant
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*b, "target"), bTarget);
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*root, "root"), nullptr); // only descendants
}

TEST_F(QlSceneObjectExtensionsTest, CollectingLookupSkipsTheDescendantsOfAMatch) {
    EXPECT_EQ(Paths(X::GetChildSceneObjectsByNameRec(*root, "n")),
              (std::vector<std::string>{"root/a/n", "root/b/n"}));
    EXPECT_EQ(Paths(X::GetChildSceneObjectsByNameRec(*root, "target")),
              (std::vector<std::string>{"root/a/deep/target", "root/b/target"}));
    EXPECT_TRUE(X::GetChildSceneObjectsByNameRec(*root, "missing").empty());
}

TEST_F(QlSceneObjectExtensionsTest, AssertLogsOnlyWhenAskedAndNothingWasFound) {
    LogCapture log;
    X::GetChildSceneObjectByName(*root, "missing");
    X::GetChildSceneObjectByNameRec(*root, "n", true);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(X::GetChildSceneObjectByName(*root, "x1", true), nullptr);
    EXPECT_EQ(X::GetChildSceneObjectByNameStart(*b, "x2", true), nullptr);
    EXPECT_EQ(X::GetChildSceneObjectByNameRec(*a, "x3", true), nullptr);
    EXPECT_TRUE(X::GetChildSceneObjectsByNameRec(*root, "x4", true).empty());
    ASSERT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries()[0].text, "root do not have object x1");
    EXPECT_EQ(log.Entries()[1].text, "b do not have object x2");
    EXPECT_EQ(log.Entries()[2].text, "a do not have object x3");
    EXPECT_EQ(log.Entries()[3].text, "root do not have object x4");
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
}

TEST_F(QlSceneObjectExtensionsTest, AddSceneObjectKeepsTheWorldOrigin) {
    b->transform().SetPosition({5, 6, 7});
    b->transform().SetEulerAngles({0, 90, 30});
    b->transform().SetLocalScale(glm::vec3(2));
    SceneObject* music = X::AddSceneObject(*b, "Music");
    EXPECT_EQ(music->name(), "Music");
    EXPECT_EQ(music->transform().parent(), &b->transform());
    EXPECT_EQ(&b->transform().GetChild(b->transform().childCount() - 1), &music->transform());
    EXPECT_TRUE(Math::Approximately(music->transform().position(), glm::vec3(0)));
    EXPECT_NEAR(Math::Angle(music->transform().rotation(), glm::quat(1, 0, 0, 0)), 0, 0.01f);
    EXPECT_TRUE(Math::Approximately(music->transform().lossyScale(), glm::vec3(1)));
}

TEST_F(QlSceneObjectExtensionsTest, AddSceneObjectOfAComponentType) {
    AwakeProbe* named = X::AddSceneObject<AwakeProbe>(*b, "Probe");
    AwakeProbe* unnamed = X::AddSceneObject<AwakeProbe>(*b);
    AwakeProbe* asleep = X::AddSceneObject<AwakeProbe>(*a, "Later"); // under an inactive parent
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->object().name(), "Probe");
    EXPECT_EQ(unnamed->object().name(), "AwakeProbe");
    EXPECT_EQ(named->object().transform().parent(), &b->transform());
    EXPECT_TRUE(named->awoke);
    EXPECT_FALSE(asleep->awoke);
    a->SetActive(true);
    EXPECT_TRUE(asleep->awoke);
}

TEST_F(QlSceneObjectExtensionsTest, SetLayerRecReachesEveryDescendant) {
    X::SetLayerRec(*a, 5);
    for (SceneObject* o : {a, aN, aNN, deepTarget})
        EXPECT_EQ(o->layer(), 5) << o->Path();
    for (SceneObject* o : {root, b, bN})
        EXPECT_EQ(o->layer(), 0) << o->Path();
}

} // namespace
} // namespace th
