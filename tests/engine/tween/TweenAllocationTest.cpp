#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CountingAllocator.h"
#include "tests/engine/tween/TweenFixture.h"

namespace th::test {
namespace {

// Stepping allocates nothing, whatever happens in the frame: tweens playing,
// looping each way, completing with callbacks, and being released because
// their target died.
TEST_F(TweenTest, SteppingAllocatesNothing) {
    int completions = 0;
    std::vector<TweenHolder*> holders;
    for (int i = 0; i < 40; ++i) {
        const std::string name = std::to_string(i);
        auto* h = NewHolder(name.c_str());
        holders.push_back(h);
        Transform& t = h->transform();
        const float d = 0.1f + 0.05f * static_cast<float>(i % 7); // some end inside the counted frames
        h->FloatTo(1, d).SetLoops(i % 3 == 0 ? -1 : 2, static_cast<LoopType>(i % 3)).OnComplete([&completions] {
            ++completions;
        });
        Tween::To(
            h, [h] { return h->color; }, [h](const Color& c) { h->color = c; }, Color::Black(), d);
        Tween::Move(t, {1, 2, 3}, d).SetLoops(-1, LoopType::Yoyo);
        Tween::LocalMove(t, {1, 2, 3}, 2 * d).SetDelay(0.2f);
        Tween::Rotate(t, {0, 90, 0}, d).SetLoops(-1, LoopType::Incremental);
        Tween::LocalRotate(t, {0, 720, 0}, d, RotateMode::Full).SetRealTime();
        Tween::Scale(t, 2.0f, d).SetEase(Ease::OutBack);
        Tween::Jump(t, {0, 0, 5}, 1, 3, d).SetLoops(4, LoopType::Restart);
        Tween::LocalJump(t, {0, 0, 5}, 1, 3, d);
        Tween::PunchScale(t, glm::vec3(0.3f), d).SetEase(Ease::InOutBack);
    }
    Frames(1, 1.0f / 60); // every tween has read its start
    for (int i = 0; i < 40; i += 4)
        scene.DestroyImmediate(&holders[i]->object());
    const std::size_t before = scene.GetSystem<TweenSystem>()->ActiveCount();

    std::size_t allocations = 0;
    {
        AllocationCounter counter;
        Frames(60, 1.0f / 60);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(completions, 0); // the window did see completions
    EXPECT_LT(scene.GetSystem<TweenSystem>()->ActiveCount(), before);
    EXPECT_GT(scene.GetSystem<TweenSystem>()->ActiveCount(), 0u);
}

} // namespace
} // namespace th::test
