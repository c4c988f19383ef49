// Local and world placement, parenting and sibling order.
#include <gtest/gtest.h>

#include "../core/MathAssert.h"
#include "engine/core/Math.h"
#include "engine/scene/Scene.h"

namespace th::test {
namespace {

// Holds the one scene each test builds its tree in; gtest makes a new fixture per test, so root
// indices start from 0 every time.
class Transforms : public ::testing::Test {
protected:
    // Without a parent the object becomes a root. The reference is to a transform the scene owns,
    // so it is good only while its object lives.
    Transform& Make(const char* name, Transform* parent = nullptr) {
        return scene.CreateObject(name, parent ? &parent->object() : nullptr)->transform();
    }
    Scene scene;
};

TEST_F(Transforms, ChildWorldPlacementComposesParentTranslationRotationAndScale) {
    Transform& parent = Make("Parent");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 90, 0});
    parent.SetLocalScale(glm::vec3(2));
    Transform& child = Make("Child", &parent);
    child.SetLocalPosition({0, 0, 1});
    child.SetLocalEulerAngles({0, 30, 0});
    child.SetLocalScale({1, 3, 1});

    // The child's offset (0, 0, 1) is doubled by the parent's scale to (0, 0, 2), turned by the 90
    // degree yaw to (2, 0, 0), then added to (10, 0, 0).
    EXPECT_TRUE(Near(child.position(), {12, 0, 0}));
    // Both turns are about the same axis, so they simply add: 90 + 30 = 120.
    EXPECT_TRUE(SameRotation(child.rotation(), Math::Euler(0, 120, 0)));
    EXPECT_TRUE(Near(child.eulerAngles(), {0, 120, 0}));
    EXPECT_TRUE(Near(child.lossyScale(), {2, 6, 2}));
    EXPECT_TRUE(Near(child.forward(), Math::Euler(0, 120, 0) * Math::kForward));
    // The point's x of 1 is scaled by the child's world scale of 2 before it is turned, hence the
    // (2, 0, 0).
    EXPECT_TRUE(Near(child.TransformPoint({1, 0, 0}), child.position() + child.rotation() * glm::vec3(2, 0, 0)));
    EXPECT_TRUE(Near(child.InverseTransformPoint(child.TransformPoint({0.5f, -1, 2})), {0.5f, -1, 2}));
    // Directions turn but neither move nor scale.
    EXPECT_TRUE(Near(child.TransformDirection({0, 0, 1}), child.forward()));
    EXPECT_TRUE(Near(child.InverseTransformDirection(child.forward()), {0, 0, 1}));
    // A matrix times its inverse must give the identity; the loop compares the upper three values
    // of each column.
    const glm::mat4 roundTrip = child.localToWorldMatrix() * child.worldToLocalMatrix();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(glm::vec3(roundTrip[i]), glm::vec3(glm::mat4(1.0f)[i])));
}

TEST_F(Transforms, WorldSettersUnderAParentWriteTheMatchingLocalValues) {
    Transform& parent = Make("Parent");
    parent.SetPositionAndRotation({10, 0, 0}, Math::Euler(0, 90, 0));
    parent.SetLocalScale(glm::vec3(2));
    Transform& child = Make("Child", &parent);

    child.SetPosition({10, 0, 5});
    // Going back through the parent: (10, 0, 5) less (10, 0, 0) is (0, 0, 5), undoing the yaw
    // makes it (-5, 0, 0), and halving for the scale gives -2.5.
    EXPECT_TRUE(Near(child.localPosition(), {-2.5f, 0, 0}));
    EXPECT_TRUE(Near(child.position(), {10, 0, 5}));

    child.SetRotation(Math::Euler(0, 45, 0));
    // The local turn is what remains after the parent's 90 is taken off: 45 - 90 = -45, and below
    // 180 - 90 = 90.
    EXPECT_TRUE(SameRotation(child.localRotation(), Math::Euler(0, -45, 0)));
    child.SetEulerAngles({0, 180, 0});
    EXPECT_TRUE(Near(child.localEulerAngles(), {0, 90, 0}));

    child.Translate({0, 1, 0});
    // The step is one unit in the world, not two, so the parent's scale does not stretch it. The
    // child is only yawed, so its own up and the world's are the same here.
    EXPECT_TRUE(Near(child.position(), {10, 1, 5}));
}

TEST_F(Transforms, MovingAnAncestorMovesEveryDescendant) {
    Transform& root = Make("Root");
    Transform& mid = Make("Mid", &root);
    Transform& leaf = Make("Leaf", &mid);
    leaf.SetLocalPosition({0, 0, 1});
    EXPECT_TRUE(Near(leaf.position(), {0, 0, 1})); // caches the world value
    const auto version = leaf.version();

    // From here on only ancestors change, and each read must drop the value cached above. The
    // offset (0, 0, 1) is lifted to (0, 5, 1), swung by the yaw to (1, 5, 0), then stretched by
    // Mid's scale to (3, 5, 0).
    root.SetLocalPosition({0, 5, 0});
    EXPECT_TRUE(Near(leaf.position(), {0, 5, 1}));
    root.SetLocalRotation(Math::Euler(0, 90, 0));
    EXPECT_TRUE(Near(leaf.position(), {1, 5, 0}));
    mid.SetLocalScale(glm::vec3(3));
    EXPECT_TRUE(Near(leaf.position(), {3, 5, 0}));
    EXPECT_GT(leaf.version(), version);
}

// A child placed in the world, then given a parent with or without keeping
// that placement (the parameter is worldPositionStays).
class Reparent : public Transforms, public ::testing::WithParamInterface<bool> {};

// Runs once for each value of the flag, and both runs then share the return to the root, starting
// from different world placements.
TEST_P(Reparent, KeepsTheWorldOrTheLocalPlacementAsAsked) {
    const bool stays = GetParam();
    Transform& parent = Make("Parent");
    parent.SetPositionAndRotation({5, 0, 0}, Math::Euler(0, 90, 0));
    parent.SetLocalScale(glm::vec3(2));
    Transform& child = Make("Child");
    child.SetPositionAndRotation({1, 2, 3}, Math::Euler(0, 30, 0));
    child.SetLocalScale(glm::vec3(4));

    child.SetParent(&parent, stays);
    EXPECT_EQ(child.parent(), &parent);
    ASSERT_EQ(parent.childCount(), 1u);
    // The child was a root itself until now, so the list shrinks from two to the parent alone.
    EXPECT_EQ(scene.roots().size(), 1u);
    if (stays) {
        EXPECT_TRUE(Near(child.position(), {1, 2, 3}));
        EXPECT_TRUE(SameRotation(child.rotation(), Math::Euler(0, 30, 0)));
        EXPECT_TRUE(Near(child.lossyScale(), glm::vec3(4)));
        // To look 4 wide under a parent scaled by 2, the child's own scale has to become 4 / 2 =
        // 2.
        EXPECT_TRUE(Near(child.localScale(), glm::vec3(2)));
    } else {
        EXPECT_TRUE(Near(child.localPosition(), {1, 2, 3}));
        EXPECT_TRUE(SameRotation(child.localRotation(), Math::Euler(0, 30, 0)));
        EXPECT_TRUE(Near(child.localScale(), glm::vec3(4)));
        // The old local values are now read in the parent's space: (1, 2, 3) doubles to (2, 4, 6),
        // turns to (6, 4, -2) and ends at (11, 4, -2).
        EXPECT_TRUE(Near(child.position(), parent.TransformPoint({1, 2, 3})));
        // The untouched local 4 is multiplied by the parent's 2.
        EXPECT_TRUE(Near(child.lossyScale(), glm::vec3(8)));
    }

    // Back to the root, the world placement stays.
    const glm::vec3 before = child.position();
    const glm::quat turnBefore = child.rotation();
    const glm::vec3 scaleBefore = child.lossyScale();
    // The flag is left to its default, which keeps the world placement. With no parent, local and
    // world position are the same, so both are compared with the earlier world one.
    child.SetParent(nullptr);
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_TRUE(Near(child.position(), before));
    EXPECT_TRUE(Near(child.localPosition(), before));
    EXPECT_TRUE(SameRotation(child.rotation(), turnBefore));
    EXPECT_TRUE(Near(child.lossyScale(), scaleBefore));
    EXPECT_EQ(scene.roots().size(), 2u);
    EXPECT_EQ(parent.childCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scene, Reparent, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WorldStays" : "LocalStays"; });

// Under a parent shrunk flat along one axis (a building popping in from 0),
// the world placement cannot be kept along that axis: the child lands on the
// parent's plane there (local position and scale 0, never NaN or infinite),
// keeps it along the others, and grows back with its parent.
TEST_F(Transforms, UnderAParentFlatAlongOneAxisTheLocalScaleThereIsZero) {
    // Each axis is tried in turn, so code that treats one of them specially cannot pass. With axis
    // 0 the parent's scale is (0, 2, 2).
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        Transform& parent = Make("Flat");
        glm::vec3 flat(2.0f);
        flat[axis] = 0;
        parent.SetLocalScale(flat);
        Transform& child = Make("Child");
        child.SetLocalScale(glm::vec3(4));
        child.SetPosition({2, 4, 6});
        child.SetParent(&parent);
        // Along the other axes the parent's 2 is divided out: scale 4 / 2 = 2 and position (2, 4,
        // 6) / 2 = (1, 2, 3). On the flat axis there is nothing to divide by, so 0 is expected.
        glm::vec3 expected(2.0f), place(1, 2, 3);
        expected[axis] = 0;
        place[axis] = 0;
        EXPECT_TRUE(Near(child.localScale(), expected));
        EXPECT_TRUE(Near(child.localPosition(), place));
        parent.SetLocalScale(glm::vec3(2));
        // The other axes return to 2 * 2 = 4. The flat one stays 0, because the child's local
        // scale there was written as 0 and the parent's growth cannot bring the old value back.
        EXPECT_TRUE(Near(child.lossyScale(), 2.0f * expected)) << "it grows back with its parent";
        EXPECT_TRUE(Near(child.position(), 2.0f * place));
        // Placed in the world while its parent is flat, likewise.
        parent.SetLocalScale(flat);
        child.SetPosition({4, 8, 12});
        // (4, 8, 12) / 2 is (2, 4, 6), which is twice the earlier place, with 0 again on the flat
        // axis.
        EXPECT_TRUE(Near(child.localPosition(), 2.0f * place));
    }
}

// Either call would close a loop in the tree, and walks up to the root would not end. The refusal
// is silent: the links stay as they were. IsChildOf counts a transform as a child of itself, which
// covers the second call too.
TEST_F(Transforms, ParentingUnderADescendantIsRefused) {
    Transform& root = Make("Root");
    Transform& child = Make("Child", &root);
    Transform& grandchild = Make("Grandchild", &child);
    root.SetParent(&grandchild);
    root.SetParent(&root);
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(grandchild.parent(), &child);
    EXPECT_TRUE(grandchild.IsChildOf(root));
    EXPECT_TRUE(root.IsChildOf(root));
    EXPECT_FALSE(root.IsChildOf(grandchild));
    EXPECT_EQ(&grandchild.root(), &root);
}

TEST_F(Transforms, SiblingOrderOfChildrenAndRoots) {
    Transform& parent = Make("Parent");
    Transform& a = Make("A", &parent);
    Transform& b = Make("B", &parent);
    Transform& c = Make("C", &parent);
    EXPECT_EQ(c.GetSiblingIndex(), 2);
    // Starting from A, B, C, this gives C, A, B, and sending A to the end gives C, B, A.
    c.SetAsFirstSibling();
    a.SetAsLastSibling();
    EXPECT_EQ(&parent.GetChild(0), &c);
    EXPECT_EQ(&parent.GetChild(1), &b);
    EXPECT_EQ(&parent.GetChild(2), &a);
    b.SetSiblingIndex(99); // clamped to the end
    EXPECT_EQ(b.GetSiblingIndex(), 2);

    Transform& second = Make("Second");
    // Parent was made first and is root 0, so roots are ordered among themselves just as children
    // are.
    EXPECT_EQ(second.GetSiblingIndex(), 1);
    second.SetAsFirstSibling();
    EXPECT_EQ(scene.roots()[0], &second.object());
    EXPECT_EQ(parent.GetSiblingIndex(), 1);
}

TEST_F(Transforms, RotateTurnsAboutTheLocalAxes) {
    Transform& t = Make("T");
    t.Rotate({0, 90, 0});
    t.Rotate({90, 0, 0}); // pitch about the already yawed right axis
    // After the yaw the right axis is (0, 0, -1). Pitching 90 about it swings forward from (1, 0,
    // 0) down to (0, -1, 0) and up over to (1, 0, 0), while right stays put. Turning about the
    // world's axes instead would give another result.
    EXPECT_TRUE(Near(t.forward(), {0, -1, 0}));
    EXPECT_TRUE(Near(t.right(), {0, 0, -1}));
    EXPECT_TRUE(Near(t.up(), {1, 0, 0}));
}

TEST_F(Transforms, LookAtPointsForwardAtTheTargetKeepingUp) {
    Transform& t = Make("T");
    t.SetPosition({1, 1, 1});
    t.LookAt({1, 1, -4});
    EXPECT_TRUE(Near(t.forward(), {0, 0, -1}));
    EXPECT_TRUE(Near(t.up(), {0, 1, 0}));
    // The direction is (4, 5, 1) - (1, 1, 1) = (3, 4, 0), whose length is 5, hence (0.6, 0.8, 0).
    t.LookAt({4, 5, 1});
    EXPECT_TRUE(Near(t.forward(), {0.6f, 0.8f, 0}));
    const glm::quat before = t.rotation();
    t.LookAt(t.position()); // no direction: keeps its rotation
    EXPECT_TRUE(SameRotation(t.rotation(), before));
}

} // namespace
} // namespace th::test
