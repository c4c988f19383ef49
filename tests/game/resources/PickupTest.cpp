/*
 * Steps pickups frame by frame from the spawn jump through the flight to the moment the stock
 * count rises. A pickup moves only toward the object given to OnSpawn, and arrival shows up as a
 * change in the amount held by the wood or stone asset, so those counts serve as the collection
 * signal. The stock must be built before a pickup is instantiated. Tests of the flight alone use
 * Flying, which bypasses the jump and sets the flight state directly.
 */
#include "engine/tween/Tween.h"
#include "tests/game/resources/ResourcesFixture.h"
#include "tests/support/CountingAllocator.h"

namespace th::test {
namespace {

class PickupTest : public ResourcesFixture {
protected:
    void SetUp() override {
        ResourcesFixture::SetUp();
        BuildStock();
        // The target stays at the origin unless a test moves it, so a pickup placed on the x axis
        // has its x as its distance.
        target = scene().CreateObject("Target");
    }
    // A pickup of `res` at `at`, already in flight (its jump over) for
    // `flown` seconds, with the collection threshold `radius`.
    RES* Flying(const char* res, glm::vec3 at, float flown, float radius = 1) {
        RES* p = RESManager::Instantiate(res, at, glm::quat(1, 0, 0, 0), nullptr);
        // OnSpawn comes first because it sets the target and starts the tweens that the next line
        // kills. With the jump killed, nothing would end it, so _harvestable is then set by hand.
        p->OnSpawn(at, target);
        Tween::KillAll(p->transform()); // no spin, no jump: it flies from `at`
        SetFields(*p, Json{{"_harvestable", true}, {"_time", flown}, {"_harvestRadius", radius}});
        return p;
    }
    SceneObject* target = nullptr;
};

TEST_F(PickupTest, NotCollectedDuringTheSpawnJumpThenAtTheFirstFrameInside) {
    RES* p = RESManager::Instantiate("Wood", glm::vec3(0), glm::quat(1, 0, 0, 0), nullptr);
    p->OnSpawn(glm::vec3(0), target); // lying on the target: no outward direction
    int frames = 0;
    // The cap of 60 frames makes a jump that never ends fail the test instead of hanging it.
    while (!p->harvestable() && frames < 60) {
        EXPECT_EQ(wood->GetAmount(), 0) << "collected during the jump, frame " << frames;
        Frame();
        ++frames;
    }
    EXPECT_NEAR(frames / 60.0f, 0.45f, 1.5f / 60.0f) << "the jump lasts 0.45 s";
    EXPECT_EQ(wood->GetAmount(), 0);
    // The frame that ends the jump collects nothing; the next one does, as the pickup already lies
    // within the radius.
    Frame();
    EXPECT_EQ(wood->GetAmount(), 1);
    Frames(5);
    EXPECT_EQ(wood->GetAmount(), 1) << "one unit per pickup";
    EXPECT_TRUE(Live<RES>("Wood").empty());
}

TEST_F(PickupTest, SpawnJumpGoesOutwardFromTheSource) {
    RES* p = RESManager::Instantiate("Wood", glm::vec3(1, 0, 0), glm::quat(1, 0, 0, 0), nullptr);
    // The source at 0 and the pickup at x = 1 make +x the outward direction. A target far out on
    // -x means a jump aimed at the target would land on the wrong side.
    target->transform().SetPosition({-100, 0, 0});
    p->OnSpawn(glm::vec3(0), target);
    Seconds(0.45f);
    const glm::vec3 landed = p->transform().position();
    EXPECT_GE(landed.x, 1.5f - 1e-3f);
    EXPECT_LE(landed.x, 4.0f + 1e-3f);
    EXPECT_NEAR(landed.y, 0, 1e-3f);
    EXPECT_NEAR(landed.z, 0, 1e-3f);
}

// The step is 0.25 times the flight time after the frame is added, not scaled by the frame's
// length. Both 1/60 and 1/30 frames ending at 1 s move 0.25 units; ending at 2 s moves 0.5.
TEST_F(PickupTest, StepIsPerFrameAndGrowsWithTheFlightTime) {
    struct Case {
        float frame;
        float flown;
        float step;
    } cases[] = {
        {1 / 60.0f, 1 - 1 / 60.0f, 0.25f}, {1 / 30.0f, 1 - 1 / 30.0f, 0.25f}, {1 / 60.0f, 2 - 1 / 60.0f, 0.5f}};
    target->transform().SetPosition({100, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        RES* p = Flying("Wood", glm::vec3(0), c.flown);
        scene().Frame(c.frame);
        EXPECT_NEAR(p->transform().position().x, c.step, 1e-4f);
        EXPECT_NEAR(p->flightTime(), c.flown + c.frame, 1e-5f);
        scene().Destroy(&p->object());
        Frame();
    }
}

TEST_F(PickupTest, CollectionThresholdIsTheSquaredDistance) {
    struct Case {
        float endDistance;
        float radius;
        bool collected;
    } cases[] = {{1.9f, 4, true}, {2.1f, 4, false}, {0.9f, 1, true}, {1.1f, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endDistance);
        wood->Set(0);
        const float step = 0.25f * (1.0f / 60.0f);
        // Starting one step farther out makes the pickup end its single frame at endDistance.
        RES* p = Flying("Wood", glm::vec3(c.endDistance + step, 0, 0), 0, c.radius);
        Frame();
        EXPECT_EQ(wood->GetAmount(), c.collected ? 1 : 0);
        if (!c.collected) {
            EXPECT_NEAR(p->transform().position().x, c.endDistance, 1e-4f);
            scene().Destroy(&p->object());
            Frame();
        }
    }
}

TEST_F(PickupTest, PassingBeyondTheTargetComesBackAndCountsOnce) {
    // The first step is 0.25 * (8 + 1/60), about 2.004, so x goes from 1 to -1.004; the next
    // brings it back to about 1.004. Both ends lie outside the squared threshold of 0.01.
    RES* p = Flying("Wood", glm::vec3(1, 0, 0), 8, 0.01f); // a 2-unit step passes the target
    Frame();
    EXPECT_LT(p->transform().position().x, -0.5f);
    EXPECT_EQ(wood->GetAmount(), 0);
    Frame();
    EXPECT_GT(p->transform().position().x, 0.5f) << "it comes back toward the target";
    // Many pickups arriving in the same frame add one unit each.
    for (int i = 0; i < 4; ++i)
        Flying("Stone", glm::vec3(0.5f, 0, 0), 0, 1);
    Frame();
    EXPECT_EQ(stone->GetAmount(), 4);
    Frames(3);
    EXPECT_EQ(stone->GetAmount(), 4);
}

TEST_F(PickupTest, UnknownResourceLogsOnArrivalAndIsDestroyed) {
    RES* p = Flying("Wood", glm::vec3(0.5f, 0, 0), 0);
    // The object's name is what the pickup looks up in the stock on arrival, so renaming it makes
    // the lookup fail.
    p->object().SetName("Gold");
    LogCapture log;
    Frame();
    EXPECT_TRUE(log.Contains("Error: Gold no resource with this name exist.", LogLevel::Error));
    EXPECT_EQ(wood->GetAmount(), 0);
    EXPECT_TRUE(Live<RES>("Gold").empty());
}

TEST_F(PickupTest, FlyingPickupsAllocateNothingPerFrame) {
    target->transform().SetPosition({0, 0, 500});
    for (int i = 0; i < 50; ++i) {
        RES* p = RESManager::Instantiate("Wood", glm::vec3(i % 10, 1, i / 10), glm::quat(1, 0, 0, 0), nullptr);
        p->OnSpawn(glm::vec3(4.5f, 0, 2), target);
    }
    Seconds(0.6f); // the jumps are over; the spins go on
    ASSERT_TRUE(Live<RES>("Wood").front()->harvestable());
    // Counting starts after the jumps, so allocations made by spawning and by starting tweens are
    // left out.
    AllocationCounter count;
    Frames(30);
    EXPECT_EQ(count.count(), 0u);
    EXPECT_EQ(wood->GetAmount(), 0) << "still flying";
}

} // namespace
} // namespace th::test
