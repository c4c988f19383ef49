/*
 * Checks the local and world resets on a child whose parent is itself moved, turned and scaled.
 * With neither transform at identity, a reset that does nothing, or that confuses local with world
 * space, gives a visibly different result.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/scene/Scene.h"
#include "game/util/QLTransformExtensions.h"

namespace th {
namespace {

class QLTransformExtensionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = &scene.CreateObject("parent")->transform();
        parent->SetPosition({3, 4, 5});
        parent->SetEulerAngles({10, 45, 0});
        parent->SetLocalScale({2, 2, 2});
        child = &scene.CreateObject("child", &parent->object())->transform();
        // Local values are set after parenting, so they hold whatever placement the creation gave
        // the child.
        child->SetLocalPosition({1, 2, 3});
        child->SetLocalEulerAngles({0, 30, 60});
        child->SetLocalScale({0.5f, 3, 1});
    }
    Scene scene;
    Transform* parent = nullptr;
    Transform* child = nullptr;
};

TEST_F(QLTransformExtensionsTest, ResetLocalTransform) {
    Transform& r = QLTransformExtensions::ResetLocalTransform(*child);
    EXPECT_EQ(&r, child);
    EXPECT_EQ(child->localPosition(), glm::vec3(0));
    EXPECT_EQ(child->localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(child->localScale(), glm::vec3(1));
    // With a zero local position the child sits on its parent's origin, here {3, 4, 5}.
    EXPECT_TRUE(Math::Approximately(child->position(), parent->position()));
}

TEST_F(QLTransformExtensionsTest, ResetWorldTransformKeepsTheParent) {
    Transform& r = QLTransformExtensions::ResetWorldTransform(*child);
    EXPECT_EQ(&r, child);
    EXPECT_EQ(child->parent(), parent);
    EXPECT_TRUE(Math::Approximately(child->position(), glm::vec3(0)));
    // World values are worked out through the parent's rotation and scale, so they are compared
    // with a tolerance.
    EXPECT_NEAR(Math::Angle(child->rotation(), glm::quat(1, 0, 0, 0)), 0, 0.01f);
    EXPECT_EQ(child->localScale(), glm::vec3(1)); // local, not world: the parent's 2 remains
}

} // namespace
} // namespace th
