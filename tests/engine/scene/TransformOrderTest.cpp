// A child's world rotation is its parent's turn applied after its own, and
// agrees with the matrix that places it, whatever axes the two turn about.
#include <gtest/gtest.h>

#include "../core/MathAssert.h"
#include "engine/core/Math.h"
#include "engine/scene/Scene.h"

namespace th::test {
namespace {

TEST(TransformOrder, WorldRotationIsTheParentsTurnAfterTheChilds) {
    struct Case {
        glm::vec3 parent, child; // Euler degrees
    };
    const Case cases[] = {{{0, 90, 0}, {90, 0, 0}}, {{90, 0, 0}, {0, 0, 45}}, {{10, 20, 30}, {-40, 50, 60}}};
    for (const Case& c : cases) {
        Scene scene;
        SceneObject* p = scene.CreateObject("P");
        SceneObject* k = scene.CreateObject("K", p);
        p->transform().SetLocalEulerAngles(c.parent);
        k->transform().SetLocalEulerAngles(c.child);
        const glm::quat want = Math::Euler(c.parent) * Math::Euler(c.child);
        EXPECT_TRUE(SameRotation(k->transform().rotation(), want));
        const glm::mat3 m(k->transform().localToWorldMatrix());
        for (glm::vec3 v : {glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)})
            EXPECT_TRUE(Near(k->transform().rotation() * v, m * v));
        EXPECT_TRUE(Near(k->transform().forward(), m * glm::vec3(0, 0, 1)));
    }
}

} // namespace
} // namespace th::test
