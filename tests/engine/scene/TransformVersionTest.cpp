// The version a renderer keys its caches on: every change that moves a
// transform, or reorders it among its siblings, must show in it.
#include <functional>

#include <gtest/gtest.h>

#include "engine/scene/Scene.h"

namespace th::test {
namespace {

TEST(TransformVersion, EveryChangeOfPlacementOrOrderBumpsIt) {
    struct Case {
        const char* name;
        std::function<void(Transform& moved, Transform& other)> change;
        bool childFollows; // the moved transform's child sees it too
    };
    const Case cases[] = {
        {"local position",
         [](Transform& t, Transform&) {
             t.SetLocalPosition({1, 2, 3});
         },
         true},
        {"local rotation",
         [](Transform& t, Transform&) {
             t.SetLocalEulerAngles({0, 45, 0});
         },
         true},
        {"local scale",
         [](Transform& t, Transform&) {
             t.SetLocalScale({2, 2, 2});
         },
         true},
        {"parent", [](Transform& t, Transform& o) { t.SetParent(&o); }, true},
        {"sibling index", [](Transform& t, Transform&) { t.SetAsFirstSibling(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        SceneObject* root = scene.CreateObject("Root");
        scene.CreateObject("First", root);
        SceneObject* moved = scene.CreateObject("Moved", root);
        SceneObject* child = scene.CreateObject("Child", moved);
        SceneObject* other = scene.CreateObject("Other");
        Transform& t = moved->transform();
        (void)t.localToWorldMatrix();
        const std::uint64_t before = t.version(), childBefore = child->transform().version();
        (void)t.localToWorldMatrix(); // reading changes nothing
        EXPECT_EQ(t.version(), before);
        c.change(t, other->transform());
        EXPECT_NE(t.version(), before);
        if (c.childFollows) {
            EXPECT_NE(child->transform().version(), childBefore);
        }
    }
}

} // namespace
} // namespace th::test
