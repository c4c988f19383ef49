#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/HeightFieldIsland.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace th::test {
namespace {

using Hits = std::vector<Collider*>;

TEST_F(PhysicsTest, SphereOverlapListsEveryHitByCreationOrderWithinItsMask) {
    // Made far-to-near so neither distance nor the world's own order is creation order.
    Collider* a = Box("a", {1.4f, 0, 0}, glm::vec3(1), 3);
    Collider* b = Sphere("b", {0, 0, 1.2f}, 0.5f, 5);
    Collider* c = Capsule("c", {0, -1.5f, 0}, 0.3f, 2.0f, 3);
    Sphere("far", {5, 0, 0}, 0.5f, 3);
    // Re-enabling moves `a` to the end of the world's list.
    a->SetEnabled(false);
    a->SetEnabled(true);

    Hits hits;
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, hits), 3);
    EXPECT_EQ(hits, (Hits{a, b, c}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, hits, LayerMask::Of(3)), 2);
    EXPECT_EQ(hits, (Hits{a, c}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, hits, LayerMask::Of(5) | LayerMask::Of(7)), 1);
    EXPECT_EQ(hits, (Hits{b}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.0f, hits, LayerMask::Nothing()), 0);
    EXPECT_TRUE(hits.empty());
    // Just out of reach of `b` (its surface at 0.7).
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.65f, hits, LayerMask::Of(5)), 0);
}

TEST_F(PhysicsTest, BoxSweepOfLengthZeroStoresTheFirstHitsThatFitAndCountsThem) {
    std::vector<Collider*> made;
    for (int i = 0; i < 6; ++i)
        made.push_back(Box("b" + std::to_string(i), {static_cast<float>(i % 3) - 1, 0, i < 3 ? -0.5f : 0.5f},
                           glm::vec3(0.8f), i == 1 ? 4 : 2));
    std::array<Collider*, 4> buffer{};
    EXPECT_EQ(Physics::OverlapBoxNonAlloc({0, 0, 0}, {2, 1, 2}, buffer), 4);
    EXPECT_EQ(buffer, (std::array<Collider*, 4>{made[0], made[1], made[2], made[3]}));
    buffer.fill(nullptr);
    EXPECT_EQ(Physics::OverlapBoxNonAlloc({0, 0, 0}, {2, 1, 2}, buffer, glm::quat(1, 0, 0, 0), LayerMask::Of(2)), 4);
    EXPECT_EQ(buffer, (std::array<Collider*, 4>{made[0], made[2], made[3], made[4]}));
    // A small box over one cell sees that one only; nothing is written past the count.
    buffer.fill(nullptr);
    EXPECT_EQ(Physics::OverlapBoxNonAlloc({1, 0, 0.5f}, {0.2f, 0.2f, 0.2f}, buffer), 1);
    EXPECT_EQ(buffer[0], made[5]);
    EXPECT_EQ(buffer[1], nullptr);
    // The box stays axis aligned unless turned: turned 45 degrees, its corner reaches further.
    EXPECT_EQ(Physics::OverlapBoxNonAlloc({1, 0, 2.0f}, {0.5f, 0.5f, 0.5f}, buffer), 0);
    EXPECT_EQ(Physics::OverlapBoxNonAlloc({1, 0, 2.0f}, {0.5f, 0.5f, 0.5f}, buffer, Math::Euler(0, 45, 0)), 0);
    EXPECT_EQ(Physics::OverlapBoxNonAlloc({1, 0, 1.55f}, {0.5f, 0.5f, 0.5f}, buffer, Math::Euler(0, 45, 0)), 1);
}

TEST_F(PhysicsTest, RayFindsTheNearestColliderOnItsMaskWithinItsDistance) {
    Collider* near = Box("near", {0, 0, 5}, glm::vec3(2), 1);
    Collider* far = Box("far", {0, 0, 10}, glm::vec3(2), 2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.collider, near);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 200, LayerMask::Of(2)));
    EXPECT_EQ(hit.collider, far);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    // Too short to reach the far box, and the near one masked out.
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 8.5f, LayerMask::Of(2)));
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 3}, hit, 9.5f, LayerMask::Of(2))); // any length of direction
    // Straight down onto the top of the near box.
    ASSERT_TRUE(Physics::Raycast({0, 50, 5}, {0, -1, 0}, hit, 200));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0, 50, 5}, {0, 1, 0}, hit, 200));
}

TEST_F(PhysicsTest, CapsuleTestOfTheSpawnerSeesAnyColliderOnItsLayers) {
    // A source standing at height 2 with its capsule (radius 0.5, height 2) and one on another layer.
    CapsuleCollider* tree = Capsule("tree", {0, 2, 0}, 0.5f, 2.0f, 8);
    tree->center = {0, 1, 0};
    Box("rock", {0, 2.5f, 6}, glm::vec3(1), 9);
    const float r = 1.25f * 0.5f, h = 2.0f;
    struct Case {
        glm::vec2 spot;
        LayerMask mask;
        bool hit;
    } cases[] = {
        {{0.9f, 0}, LayerMask::Of(8), true},  // capsules 0.9 apart, radii 0.5 + 0.625
        {{1.2f, 0}, LayerMask::Of(8), false}, // just clear
        {{0, 0}, LayerMask::Of(9), false},    // another layer's collider does not count
        {{0, 6.9f}, LayerMask::Of(9), true},  // the rock's side at z 6.5
        {{0, 6.9f}, LayerMask::Of(8), false},
    };
    Hits hits;
    for (const Case& c : cases) {
        const glm::vec3 p0{c.spot.x, 2, c.spot.y}, p1{c.spot.x, 2 + h, c.spot.y};
        EXPECT_EQ(Physics::CheckCapsule(p0, p1, r, c.mask), c.hit) << c.spot.x << "," << c.spot.y;
        EXPECT_EQ(Physics::OverlapCapsule(p0, p1, r, hits, c.mask), c.hit ? 1 : 0);
    }
    // Laid along X, a capsule reaches where an upright one does not (axes 0.7 against 0.86 apart).
    EXPECT_FALSE(Physics::CheckCapsule({0.5f, 2.5f, 0.7f}, {0.5f, 3.5f, 0.7f}, 0.3f, LayerMask::Of(8)));
    EXPECT_TRUE(Physics::CheckCapsule({-0.5f, 2.5f, 0.7f}, {0.5f, 2.5f, 0.7f}, 0.3f, LayerMask::Of(8)));
}

TEST_F(PhysicsTest, TriggersAreSeenAsTheProjectSettingOrTheQuerySays) {
    SphereCollider* zone = Sphere("zone", {0, 0, 0}, 1.0f);
    zone->isTrigger = true;
    Collider* solid = Sphere("solid", {0, 0, 3}, 0.5f);
    Hits hits;
    RaycastHit hit;
    EXPECT_TRUE(Physics::queriesHitTriggers());
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.5f, hits), 1);
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, zone);

    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.5f, hits), 0);
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, solid);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.5f, hits, LayerMask::Everything(), QueryTriggerInteraction::Collide),
              1);
    Physics::SetQueriesHitTriggers(true);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.5f, hits, LayerMask::Everything(), QueryTriggerInteraction::Ignore),
              0);
    // Turning a collider into a trigger (the placer does) is seen by the next query.
    zone->isTrigger = false;
    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.5f, hits), 1);
}

TEST_F(PhysicsTest, QueriesSeeCollidersWhereTheyAreAndOnlyWhileTheyAreInTheWorld) {
    SphereCollider* s = Sphere("s", {0, 0, 0});
    Hits hits;
    ASSERT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, hits), 1);

    s->transform().SetPosition({10, 0, 0});
    Steps(1);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, hits), 0);
    EXPECT_EQ(Physics::OverlapSphere({10, 0, 0}, 0.1f, hits), 1);
    // A parent's move carries the child's collider along, scale included.
    SceneObject* parent = At("parent", {0, 0, 0});
    s->transform().SetParent(&parent->transform(), true);
    parent->transform().SetPosition({0, 0, 20});
    parent->transform().SetLocalScale(glm::vec3(2));
    Steps(1);
    EXPECT_EQ(Physics::OverlapSphere({20, 0, 20}, 0.1f, hits), 1);
    EXPECT_EQ(Physics::OverlapSphere({20.9f, 0, 20}, 0.05f, hits), 1); // radius 0.5 x 2
    // Moved to another layer: out of a query of the old one at once.
    s->object().SetLayer(6);
    EXPECT_EQ(Physics::OverlapSphere({20, 0, 20}, 0.1f, hits, LayerMask::Of(0)), 0);
    EXPECT_EQ(Physics::OverlapSphere({20, 0, 20}, 0.1f, hits, LayerMask::Of(6)), 1);

    s->SetEnabled(false);
    EXPECT_EQ(Physics::OverlapSphere({20, 0, 20}, 0.1f, hits), 0);
    s->SetEnabled(true);
    EXPECT_EQ(Physics::OverlapSphere({20, 0, 20}, 0.1f, hits), 1);
    parent->SetActive(false);
    EXPECT_EQ(Physics::OverlapSphere({20, 0, 20}, 0.1f, hits), 0);
    parent->SetActive(true);
    EXPECT_EQ(Physics::OverlapSphere({20, 0, 20}, 0.1f, hits), 1);
    const std::size_t before = world->colliderCount();

    Destroy(&parent->transform().GetChild(0).object());
    Steps(1);
    EXPECT_EQ(Physics::OverlapSphere({20, 0, 20}, 0.1f, hits), 0);
    EXPECT_EQ(world->colliderCount(), before - 1);
    Collider* other = Box("other", {0, 0, 0});
    scene.DestroyImmediate(other);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.1f, hits), 0);
    EXPECT_EQ(world->colliderCount(), before - 1);
}

TEST_F(PhysicsTest, ChangedShapeFieldsTakeEffectAtTheNextStep) {
    SphereCollider* s = Sphere("s", {0, 0, 0}, 0.5f);
    BoxCollider* b = Box("b", {0, 0, 5}, glm::vec3(1));
    s->radius = 2.0f;
    b->center = {0, 0, -3};
    Steps(1);
    Hits hits;
    EXPECT_EQ(Physics::OverlapSphere({0, 0, -1.9f}, 0.05f, hits), 1);
    EXPECT_EQ(hits, (Hits{s}));
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 2.2f}, 0.1f, hits), 1);
    EXPECT_EQ(hits, (Hits{b}));
}

TEST_F(PhysicsTest, DynamicBodyWithFrozenRotationFallsOntoAStaticBoxAndRests) {
    Box("ground", {0, 0, 0}, {10, 1, 10});
    CapsuleCollider* cap = Capsule("character", {0, 4, 0}, 0.4f, 1.8f);
    cap->center = {0, 0.9f, 0};
    auto* body = cap->object().AddComponent<Rigidbody>();
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    body->SetAngularVelocity({3, 2, 1}); // would spin it if rotation were free
    Steps(10);
    EXPECT_LT(cap->transform().position().y, 4.0f - 0.1f);
    EXPECT_LT(body->velocity().y, -1.0f);
    Steps(150);
    // Feet on the top face at 0.5 (within the contact margins), upright, still.
    EXPECT_NEAR(cap->transform().position().y, 0.5f, 0.06f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 0.05f);
    EXPECT_LT(Math::Angle(cap->transform().rotation(), glm::quat(1, 0, 0, 0)), 0.01f);

    // Walking: a horizontal velocity set from outside moves it; gravity keeps it down.
    for (int i = 0; i < 25; ++i) {
        body->SetVelocity({2, body->velocity().y, 0}); // as the character does each physics step
        Steps(1);
    }
    EXPECT_NEAR(cap->transform().position().x, 1.0f, 0.05f);
    EXPECT_NEAR(cap->transform().position().y, 0.5f, 0.06f);
    // Without gravity a body keeps its height.
    body->SetVelocity({0, 0, 0});
    body->useGravity = false;
    cap->transform().SetPosition({0, 3, 0});
    Steps(25);
    EXPECT_NEAR(cap->transform().position().y, 3.0f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndTheCollisionMatrixDecidesWhoCollides) {
    Box("floorA", {0, 0, 0}, {4, 1, 4}, 1);
    Box("floorB", {10, 0, 0}, {4, 1, 4}, 1);
    SphereCollider* a = Sphere("a", {0, 2, 0}, 0.5f, 2);
    SphereCollider* b = Sphere("b", {10, 2, 0}, 0.5f, 3);
    a->object().AddComponent<Rigidbody>();
    b->object().AddComponent<Rigidbody>();
    Steps(60);
    EXPECT_NEAR(a->transform().position().y, 1.0f, 0.06f); // both rest on their floors
    EXPECT_NEAR(b->transform().position().y, 1.0f, 0.06f);
    Physics::IgnoreLayerCollision(1, 3);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(3, 1));
    EXPECT_FALSE(Physics::GetLayerCollisionMask(1).Contains(3));
    Steps(30);
    EXPECT_NEAR(a->transform().position().y, 1.0f, 0.06f);
    EXPECT_LT(b->transform().position().y, 0.0f); // falls through its floor now

    // Moved to a layer the floor ignores, the resting body falls through it.
    a->object().SetLayer(3);
    Steps(30);
    EXPECT_LT(a->transform().position().y, 0.0f);

    a->GetComponent<Rigidbody>()->SetKinematic(true);
    a->transform().SetPosition({0, 5, 0});
    Steps(10);
    EXPECT_EQ(a->transform().position(), glm::vec3(0, 5, 0)); // no gravity on a kinematic body
    Hits hits;
    EXPECT_EQ(Physics::OverlapSphere({0, 5, 0}, 0.1f, hits), 1);
}

TEST_F(PhysicsTest, MeshColliderTakesTheRenderersMeshAndRaysLandOnIt) {
    SceneObject* ground = At("ground", {0, 2, 0}, 4);
    auto* renderer = ground->AddComponent<MeshRenderer>();
    renderer->SetOwnedMesh(Mesh::Plane({20, 20}, 4, 4))->Apply();
    auto* mc = ground->AddComponent<MeshCollider>();
    EXPECT_EQ(mc->mesh(), renderer->mesh.Get());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 10, -4}, {0, -1, 0}, hit, 100, LayerMask::Of(4)));
    EXPECT_EQ(hit.collider, mc);
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({30, 10, 0}, {0, -1, 0}, hit, 100)); // beyond its edge

    // A dynamic sphere lands on it.
    SphereCollider* ball = Sphere("ball", {0, 5, 0}, 0.5f);
    ball->object().AddComponent<Rigidbody>();
    Steps(100);
    EXPECT_NEAR(ball->transform().position().y, 2.5f, 0.06f);

    // New triangles are picked up at the next step.
    Mesh* m = renderer->SetOwnedMesh(Mesh::Plane({20, 20}, 2, 2));
    for (glm::vec3& p : m->positions)
        p.y += 1;
    m->Apply();
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({3, 10, -4}, {0, -1, 0}, hit, 100, LayerMask::Of(4)));
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f);
}

TEST_F(PhysicsTest, TheIslandsGroundCarriesABody) {
    SceneObject* island = At("island", {0, 0, 0});
    island->AddComponent<MeshRenderer>();
    auto* ground = island->AddComponent<HeightFieldIsland>();
    ground->landHeight = 2.0f;
    ground->Rebuild();
    island->AddComponent<MeshCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 20, 1}, {0, -1, 0}, hit, 100));
    EXPECT_NEAR(hit.point.y, ground->HeightAt({1, 1}), 0.02f);
    EXPECT_NEAR(hit.point.y, 2.0f, 0.02f);

    CapsuleCollider* hero = Capsule("hero", {0, 2.1f, 0}, 0.3f, 1.5f);
    hero->center = {0, 0.75f, 0};
    auto* body = hero->object().AddComponent<Rigidbody>();
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    Steps(100);
    EXPECT_NEAR(hero->transform().position().y, 2.0f, 0.06f);
}

TEST(PlaneTest, RaycastMeetsThePlaneOnlyInFrontOfTheRay) {
    const Plane atTwo({0, -1, 0}, 2.0f); // y == 2, as the builder drags on
    EXPECT_NEAR(atTwo.GetDistanceToPoint({0, 2, 0}), 0.0f, 1e-6f);
    struct Case {
        Ray ray;
        bool meets;
        float enter;
    } cases[] = {
        {{{0, 10, 0}, {0, -1, 0}}, true, 8},
        {{{0, 10, 0}, glm::normalize(glm::vec3(1, -1, 0))}, true, 8 * std::sqrt(2.0f)},
        {{{0, 10, 0}, {0, 1, 0}}, false, -8}, // behind the origin
        {{{0, 10, 0}, {1, 0, 0}}, false, 0},  // parallel
        {{{0, -3, 0}, {0, 1, 0}}, true, 5},   // from below
    };
    for (const Case& c : cases) {
        float enter = 123;
        EXPECT_EQ(atTwo.Raycast(c.ray, enter), c.meets);
        EXPECT_NEAR(enter, c.enter, 1e-4f);
        if (c.meets) {
            EXPECT_NEAR(c.ray.GetPoint(enter).y, 2.0f, 1e-4f);
        }
    }
    const Plane byPoint({0, 0, 2}, glm::vec3(0, 0, 5));
    EXPECT_NEAR(byPoint.GetDistanceToPoint({0, 0, 7}), 2.0f, 1e-5f);
    EXPECT_EQ(byPoint.ClosestPointOnPlane({1, 1, 9}), glm::vec3(1, 1, 5));
}

TEST(BoundsTest, ContainsIntersectsAndGrows) {
    Bounds b = Bounds::FromCenterExtents({1, 1, 1}, {1, 1, 1});
    EXPECT_TRUE(b.Contains({2, 2, 2}));
    EXPECT_FALSE(b.Contains({2.01f, 1, 1}));
    EXPECT_TRUE(b.Intersects({{2, 0, 0}, {3, 1, 1}})); // touching
    EXPECT_FALSE(b.Intersects({{2.1f, 0, 0}, {3, 1, 1}}));
    b.Encapsulate(glm::vec3(-1, 4, 0));
    EXPECT_EQ(b.min, glm::vec3(-1, 0, 0));
    EXPECT_EQ(b.max, glm::vec3(2, 4, 2));
    EXPECT_EQ(b.size(), glm::vec3(3, 4, 2));
}

} // namespace
} // namespace th::test
