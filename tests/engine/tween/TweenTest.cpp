#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/engine/tween/TweenFixture.h"

namespace th::test {
namespace {

TEST_F(TweenTest, DefaultEaseIsQuadraticOutAndTheEndIsExact) {
    auto* h = NewHolder();
    h->value = 2;
    Tween t = h->FloatTo(6, 1);
    Frames(2); // half way: OutQuad(0.5) = 0.75
    EXPECT_FLOAT_EQ(h->value, 2 + 4 * 0.75f);
    Frames(2);
    EXPECT_EQ(h->value, 6.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, ValueTweensOfEveryTypeReachTheirEnd) {
    auto* h = NewHolder();
    glm::vec2 v2{0, 0};
    glm::vec3 v3{1, 1, 1};
    Tween::To(
        h, [&] { return v2; }, [&](const glm::vec2& v) { v2 = v; }, glm::vec2{4, -2}, 1)
        .SetEase(Ease::Linear);
    Tween::To(
        h, [&] { return v3; }, [&](const glm::vec3& v) { v3 = v; }, glm::vec3{3, 5, 7}, 1)
        .SetEase(Ease::Linear);
    Tween::To(
        h, [h] { return h->color; }, [h](const Color& c) { h->color = c; }, Color(1, 0.5f, 0, 1), 1)
        .SetEase(Ease::Linear);
    Frames(2);
    EXPECT_FLOAT_EQ(v2.x, 2);
    EXPECT_FLOAT_EQ(v2.y, -1);
    EXPECT_FLOAT_EQ(v3.z, 4);
    EXPECT_FLOAT_EQ(h->color.g, 0.25f);
    EXPECT_FLOAT_EQ(h->color.a, 0.5f);
    Frames(2);
    EXPECT_EQ(v2, glm::vec2(4, -2));
    EXPECT_EQ(v3, glm::vec3(3, 5, 7));
    EXPECT_EQ(h->color, Color(1, 0.5f, 0, 1));
}

struct LoopCase {
    const char* name;
    int loops;
    LoopType type;
    std::vector<float> perFrame; // value after each 0.25 s frame
};

TEST_F(TweenTest, LoopsOfEachType) {
    const LoopCase cases[] = {
        // At a loop boundary the next loop has begun.
        {"restart", 2, LoopType::Restart, {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 1, 1}},
        {"yoyo", 3, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0.25f, 0.5f, 0.75f, 1, 1}},
        {"yoyo even", 2, LoopType::Yoyo, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0}},
        {"incremental",
         3,
         LoopType::Incremental,
         {0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 1.75f, 2, 2.25f, 2.5f, 2.75f, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* h = NewHolder(c.name);
        int completions = 0;
        Tween t = h->FloatTo(1, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { ++completions; });
        for (std::size_t i = 0; i < c.perFrame.size(); ++i) {
            Frames(1);
            EXPECT_FLOAT_EQ(h->value, c.perFrame[i]) << "frame " << i;
            const bool last = i + 2 >= c.perFrame.size();
            EXPECT_EQ(completions, last ? 1 : 0) << "frame " << i;
        }
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, EndlessLoopsRunUntilKilled) {
    auto* h = NewHolder();
    int completions = 0;
    Tween t = h->FloatTo(1, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completions; });
    Frames(41); // 10.25 s: 20 loops done, the 21st (forward) half way
    EXPECT_TRUE(t.IsActive());
    EXPECT_FLOAT_EQ(h->value, 0.5f);
    Frames(1); // a backward loop has begun
    EXPECT_FLOAT_EQ(h->value, 1.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(h->value, 0.5f);
    t.Kill(true); // completes the loop it is in: backward, so at the start
    EXPECT_EQ(h->value, 0.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.IsActive());
}

struct KillCase {
    const char* name;
    int loops;
    LoopType type;
    bool complete;
    float expected; // value right after the kill, 0.5 s into a 0 -> 1 tween of 1 s
    int callbacks;
};

TEST_F(TweenTest, KillWithAndWithoutComplete) {
    const KillCase cases[] = {
        {"kill", 1, LoopType::Restart, false, 0.5f, 0},
        {"complete", 1, LoopType::Restart, true, 1, 1},
        {"complete yoyo x2 ends at the start", 2, LoopType::Yoyo, true, 0, 1},
        {"complete yoyo x3 ends at the end", 3, LoopType::Yoyo, true, 1, 1},
        {"complete incremental x3", 3, LoopType::Incremental, true, 3, 1},
        {"complete endless restart", -1, LoopType::Restart, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* h = NewHolder(c.name);
        int callbacks = 0;
        Tween t = h->FloatTo(1, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { ++callbacks; });
        Frames(2);
        t.Kill(c.complete);
        EXPECT_FLOAT_EQ(h->value, c.expected);
        EXPECT_EQ(callbacks, c.callbacks);
        EXPECT_FALSE(t.IsActive());
        const int sets = h->sets;
        Frames(4);
        t.Kill(true); // a dead handle does nothing
        EXPECT_EQ(h->sets, sets);
        EXPECT_EQ(callbacks, c.callbacks);
    }
}

TEST_F(TweenTest, CompletingBeforeTheStartReadsTheStartFirst) {
    auto* h = NewHolder();
    h->value = 10;
    Tween t = h->FloatTo(0, 1).SetDelay(5).SetLoops(2, LoopType::Yoyo);
    t.Kill(true); // still in its delay: yoyo x2 ends where it started
    EXPECT_EQ(h->value, 10.0f);
}

TEST_F(TweenTest, CompletionCallbackRunsOnceAndMayStartTheNextTween) {
    auto* h = NewHolder();
    std::vector<std::string> calls;
    Tween second;
    h->FloatTo(1, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
        calls.push_back("first");
        // The handle of the tween being completed is already inactive.
        second = h->FloatTo(3, 0.5f).SetEase(Ease::Linear).OnComplete([&] { calls.push_back("second"); });
    });
    Frames(2);
    EXPECT_EQ(h->value, 1.0f);
    ASSERT_EQ(calls, std::vector<std::string>{"first"});
    // Started by the callback, the second tween first moves in the next frame.
    EXPECT_TRUE(second.IsActive());
    Frames(1);
    EXPECT_FLOAT_EQ(h->value, 2.0f);
    Frames(5);
    EXPECT_EQ(h->value, 3.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TweenTest, OldHandleDoesNotReachTheTweenThatReusedItsSlot) {
    auto* h = NewHolder();
    Tween old = h->FloatTo(1, 0.25f);
    Frames(1);
    ASSERT_FALSE(old.IsActive());
    Tween fresh = h->FloatTo(5, 1).SetEase(Ease::Linear);
    old.SetEase(Ease::InQuint).SetLoops(-1).Kill(false);
    old.Kill(true);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(old == fresh);
    Frames(2);
    EXPECT_FLOAT_EQ(h->value, 3.0f); // still linear, still running
}

TEST_F(TweenTest, DestroyedTargetIsNeverTouchedNorCalledBack) {
    // The setter writes through a raw pointer: touching the dead holder would
    // be a use after free (the sanitizer build catches it).
    auto* dying = NewHolder("dying");
    auto* deferred = NewHolder("deferred");
    auto* other = NewHolder("other");
    int callbacks = 0;
    Tween a = dying->FloatTo(1, 1).OnComplete([&] { ++callbacks; });
    Tween b = deferred->FloatTo(1, 1).OnComplete([&] { ++callbacks; });
    Tween moving = Tween::LocalMove(dying->transform(), {1, 2, 3}, 1);
    Tween c = other->FloatTo(1, 1);
    Frames(1);

    scene.DestroyImmediate(&dying->object());
    scene.Destroy(&deferred->object()); // goes at the end of the frame
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(moving.IsActive());
    EXPECT_TRUE(b.IsActive());
    Frames(1);
    EXPECT_FALSE(b.IsActive());
    a.Kill(true);
    Frames(4);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(other->value, 1.0f); // the others carry on
    EXPECT_FALSE(c.IsActive());
    EXPECT_EQ(scene.GetSystem<TweenSystem>()->ActiveCount(), 0u);
}

TEST_F(TweenTest, DelayHoldsTheValueAndTheStartIsReadWhenItEnds) {
    auto* h = NewHolder();
    Tween t = h->FloatTo(10, 1).SetEase(Ease::Linear).SetDelay(0.6f);
    Frames(2); // 0.5 s into the delay
    EXPECT_EQ(h->sets, 0);
    h->value = 6; // moved meanwhile: the tween starts from here
    Frames(1);    // 0.15 s past the delay
    EXPECT_FLOAT_EQ(h->value, 6 + 4 * 0.15f);
    Frames(4);
    EXPECT_EQ(h->value, 10.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, TimeScaleZeroStopsGameTimeTweensNotRealTimeOnes) {
    auto* h = NewHolder();
    float real = 0;
    h->FloatTo(1, 1).SetEase(Ease::Linear);
    Tween::To(
        h, [&] { return real; }, [&](float v) { real = v; }, 1.0f, 1)
        .SetEase(Ease::Linear)
        .SetRealTime();
    Frames(1);
    Time::SetTimeScale(0);
    Frames(2);
    EXPECT_FLOAT_EQ(h->value, 0.25f);
    EXPECT_FLOAT_EQ(real, 0.75f);
    Time::SetTimeScale(0.5f);
    Frames(2);
    EXPECT_FLOAT_EQ(h->value, 0.5f);
    EXPECT_EQ(real, 1.0f);
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheFirstStep) {
    auto* h = NewHolder();
    int callbacks = 0;
    h->FloatTo(4, 0).SetLoops(-1).OnComplete([&] { ++callbacks; });
    Frames(1);
    EXPECT_EQ(h->value, 4.0f);
    EXPECT_EQ(callbacks, 1);
}

TEST_F(TweenTest, KillAllOfATargetCompletesInCreationOrderAndSparesOthers) {
    auto* a = NewHolder("a");
    auto* b = NewHolder("b");
    std::vector<int> order;
    a->FloatTo(1, 1).OnComplete([&] { order.push_back(1); });
    Tween::LocalMove(a->transform(), {0, 1, 0}, 1); // the object's, not the holder's
    a->FloatTo(1, 1).SetDelay(3).OnComplete([&] { order.push_back(2); });
    Tween other = b->FloatTo(1, 1);
    Frames(1);
    EXPECT_TRUE(Tween::IsTweening(a));
    EXPECT_EQ(Tween::KillAll(a, true), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(a->value, 1.0f);
    EXPECT_FALSE(Tween::IsTweening(a));
    EXPECT_TRUE(Tween::IsTweening(a->transform()));
    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(Tween::KillAll(a->transform()), 1); // without complete: stays where it was
    Frames(2);
    EXPECT_FLOAT_EQ(a->transform().localPosition().y, 0.4375f); // OutQuad(0.25)
    EXPECT_EQ(Tween::KillAll(a), 0);
}

// A setter may kill its own tween and start another; the running setter must
// stay alive until it returns.
TEST_F(TweenTest, SetterKillingItsOwnTweenIsSafe) {
    auto* h = NewHolder();
    Tween self;
    Tween replacement;
    auto big = std::make_shared<std::vector<int>>(100, 7); // makes the setter own heap state
    self = Tween::To(
        h, [h] { return h->value; },
        [&, h, big](float v) {
            h->value = v + static_cast<float>((*big)[0] - 7);
            if (v > 0.4f && !replacement.IsActive()) {
                self.Kill();
                for (int i = 0; i < 50; ++i)
                    replacement = h->FloatTo(-1, 1);        // grows the pool meanwhile
                h->value = static_cast<float>(big->size()); // captures still valid
            }
        },
        1.0f, 1);
    Frames(1);
    EXPECT_EQ(h->value, 100.0f);
    EXPECT_FALSE(self.IsActive());
    Frames(8);
    EXPECT_EQ(h->value, -1.0f);
}

// The facility is created by the first tween; that may happen inside another
// system's hook (a click dispatched by the input system starting a pop).
TEST_F(TweenTest, FirstTweenMayBeStartedFromAnotherSystemsHook) {
    struct Starter : SceneSystem {
        TweenHolder* holder = nullptr;
        bool done = false;
        void BeginFrame() override {
            if (done) return;
            done = true;
            holder->FloatTo(1, 0.5f).SetEase(Ease::Linear);
        }
    };
    struct Counter : SceneSystem {
        int frames = 0;
        void BeginFrame() override { ++frames; }
    };
    auto* h = NewHolder();
    scene.AddSystem(std::make_unique<Starter>())->holder = h;
    auto* after = scene.AddSystem(std::make_unique<Counter>()); // walked after the list has grown
    ASSERT_EQ(scene.GetSystem<TweenSystem>(), nullptr);
    Frames(1);
    ASSERT_NE(scene.GetSystem<TweenSystem>(), nullptr);
    EXPECT_EQ(after->frames, 1);
    EXPECT_FLOAT_EQ(h->value, 0.5f); // stepped in the frame it was made
}

TEST(TweenNoScene, CreatingWithoutASceneWarnsAndGivesAnInactiveHandle) {
    ASSERT_EQ(Scene::Current(), nullptr);
    LogCapture log;
    float v = 0;
    Tween t = Tween::To(
                  nullptr, [&] { return v; }, [&](float x) { v = x; }, 1.0f, 1)
                  .SetLoops(3);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(log.Contains("Tween not started: there is no scene", LogLevel::Warning));
}

} // namespace
} // namespace th::test
