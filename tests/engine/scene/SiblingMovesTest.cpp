// Moves among siblings as the tree's users see them: a reorder of children
// shows in the scene's structure version as a root's does, and parenting an
// object to the parent it already has changes nothing at all.
#include <gtest/gtest.h>

#include "RecorderFixture.h"

namespace th::test {
namespace {

using SiblingMoves = SceneFixture;

TEST_F(SiblingMoves, ReorderingChildrenOrRootsShowsInTheStructureVersion) {
    SceneObject* parent = scene.CreateObject("Parent");
    SceneObject* a = scene.CreateObject("A", parent);
    scene.CreateObject("B", parent);
    SceneObject* root = scene.CreateObject("Root");
    for (Transform* t : {&a->transform(), &root->transform()}) {
        SCOPED_TRACE(t->object().name());
        const std::uint64_t before = scene.structureVersion();
        t->SetAsLastSibling();
        EXPECT_NE(scene.structureVersion(), before);
    }
    EXPECT_EQ(&parent->transform().GetChild(1), &a->transform());
}

TEST_F(SiblingMoves, ParentingToTheSameParentChangesNothing) {
    SceneObject* parent = scene.CreateObject("Parent");
    parent->transform().SetLocalPosition({1, 2, 3});
    SceneObject* a = scene.CreateObject("A", parent);
    SceneObject* b = scene.CreateObject("B", parent);
    a->transform().SetLocalPosition({0, 1, 0});
    const std::uint64_t version = scene.structureVersion();
    const std::uint64_t placed = a->transform().version();
    for (bool keepWorld : {true, false}) {
        a->transform().SetParent(&parent->transform(), keepWorld);
        EXPECT_EQ(a->transform().GetSiblingIndex(), 0);
        EXPECT_EQ(&parent->transform().GetChild(1), &b->transform());
        EXPECT_EQ(a->transform().localPosition(), glm::vec3(0, 1, 0));
    }
    EXPECT_EQ(scene.structureVersion(), version);
    EXPECT_EQ(a->transform().version(), placed);
}

} // namespace
} // namespace th::test
