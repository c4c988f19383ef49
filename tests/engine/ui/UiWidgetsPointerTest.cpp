// Pointer dispatch for callers and for more than one finger: what the hit
// queries return, and two fingers pressing two buttons at once.
#include <vector>

#include "UiFixture.h"

namespace th::test {
namespace {

class PointerQueries : public UiFixture {};

// The hit list runs nearest first, across canvases too, and says so in its
// depths (larger is in front); the pointer form asks at the finger's place;
// a world-space canvas is never hit.
TEST_F(PointerQueries, HitsComeNearestFirstWithTheirDepths) {
    Image* back = Box("Back", nullptr, {0, 0}, {800, 800});
    Image* front = Box("Front", nullptr, {0, 0}, {400, 400});
    SceneObject* topObj = scene().CreateObject("Top");
    topObj->AddComponent<Canvas>()->sortingOrder = 2;
    Image* popup = Box("Popup", topObj, {0, 0}, {100, 100});
    SceneObject* worldObj = scene().CreateObject("World");
    auto* world = worldObj->AddComponent<Canvas>();
    world->renderMode = Canvas::RenderMode::WorldSpace;
    worldObj->transform().SetLocalPosition({624, 1344, 0});
    Box("Sign", worldObj, {0, 0}, {4000, 4000});

    const glm::vec2 at{624, 1344};
    const auto hits = events().RaycastAll(at);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].object, &popup->object());
    EXPECT_EQ(hits[1].object, &front->object());
    EXPECT_EQ(hits[2].object, &back->object());
    EXPECT_GT(hits[0].depth, hits[1].depth);
    EXPECT_GT(hits[1].depth, hits[2].depth);

    PointerEventData finger;
    finger.position = at;
    std::vector<RaycastResult> byFinger{RaycastResult{}};
    events().RaycastAll(finger, byFinger);
    ASSERT_EQ(byFinger.size(), hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i)
        EXPECT_EQ(byFinger[i].object, hits[i].object);

    EXPECT_TRUE(events().IsPointerOverWidget(at));
    EXPECT_FALSE(events().IsPointerOverWidget({624, 200}));
}

// Two fingers, two buttons: each finger presses and clicks its own, in
// either order of letting go, finger 0 among them.
TEST_F(PointerQueries, TwoFingersPressTwoButtons) {
    Button* a = MakeButton("A", nullptr, {-300, 0}, {200, 160});
    Button* b = MakeButton("B", nullptr, {300, 0}, {200, 160});
    int clicksA = 0, clicksB = 0;
    a->onClick.AddListener([&] { ++clicksA; });
    b->onClick.AddListener([&] { ++clicksB; });
    for (bool firstUpFirst : {true, false}) {
        SCOPED_TRACE(firstUpFirst ? "first finger up first" : "second finger up first");
        clicksA = clicksB = 0;
        Down(0, {624 - 300, 1344});
        Down(1, {624 + 300, 1344});
        EXPECT_TRUE(a->isPressed());
        EXPECT_TRUE(b->isPressed());
        Up(firstUpFirst ? 0 : 1);
        EXPECT_EQ(firstUpFirst ? clicksA : clicksB, 1);
        EXPECT_EQ(firstUpFirst ? clicksB : clicksA, 0);
        Up(firstUpFirst ? 1 : 0);
        EXPECT_EQ(clicksA, 1);
        EXPECT_EQ(clicksB, 1);
        Frame();
    }
}

} // namespace
} // namespace th::test
