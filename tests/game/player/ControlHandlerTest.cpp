#include "game/player/ControlHandler.h"

#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "tests/game/player/ControlHandlerFixture.h"

namespace th::test {
namespace {

// A controller of its own: counts its gestures and its reports.
class Probe : public ControlHandler {
public:
    int made = 0;
    std::vector<GestureState> reports;

protected:
    std::unique_ptr<Gesture> InitGesture() override {
        ++made;
        auto pan = std::make_unique<PanGesture>();
        pan->movementThreshold = 0;
        return pan;
    }
    void OnGestureUpdated(Gesture& g) override { reports.push_back(g.state()); }
};

class ControlHandlerTest : public ControlHandlerFixture {
protected:
    bool Registered(const ControlHandler& c) const {
        return c.gesture() && GestureRecognizer::Shared().Contains(*c.gesture());
    }
};

// The gesture is made once, at the first start, and is in the recogniser
// exactly while the controller is enabled.
TEST_F(ControlHandlerTest, GestureRegisteredWhileEnabled) {
    auto* c = scene().CreateObject("Player")->AddComponent<Probe>();
    EXPECT_EQ(c->gesture(), nullptr) << "none before the start";
    Frame();
    ASSERT_NE(c->gesture(), nullptr);
    EXPECT_TRUE(Registered(*c));
    Gesture* first = c->gesture();

    c->SetEnabled(false);
    EXPECT_FALSE(Registered(*c));
    Down(0, {100, 100});
    EXPECT_TRUE(c->reports.empty());
    Up(0);

    c->SetEnabled(true);
    EXPECT_TRUE(Registered(*c));
    Down(0, {100, 100});
    EXPECT_EQ(c->reports, std::vector<GestureState>{GestureState::Began});
    EXPECT_EQ(c->gesture(), first);
    EXPECT_EQ(c->made, 1);

    c->object().SetActive(false);
    EXPECT_FALSE(Registered(*c)) << "an inactive object's controller is off too";
}

// A controller switched off in the creation step (as the player does with
// the builder's controllers) makes its gesture at its first enabling.
TEST_F(ControlHandlerTest, DisabledBeforeItRanStartsAtItsFirstEnabling) {
    scene().BeginDeferAwake();
    auto* c = scene().CreateObject("Player")->AddComponent<Probe>();
    c->SetEnabled(false);
    scene().EndDeferAwake();
    Frames(3);
    EXPECT_EQ(c->gesture(), nullptr);
    c->SetEnabled(true);
    Frame();
    ASSERT_NE(c->gesture(), nullptr);
    EXPECT_TRUE(Registered(*c));
    EXPECT_EQ(c->made, 1);
}

// A destroyed controller takes its gesture out of the recogniser.
TEST_F(ControlHandlerTest, DestroyedControllerLeavesTheRecogniser) {
    auto* c = scene().CreateObject("Player")->AddComponent<Probe>();
    Frame();
    const std::size_t before = GestureRecognizer::Shared().gestures().size();
    scene().Destroy(&c->object());
    Frame();
    EXPECT_EQ(GestureRecognizer::Shared().gestures().size(), before - 1);
    Down(0, {100, 100}); // would report to freed memory
}

// Raycast lists the widgets under the point, nearest first, and keeps the
// list for that call only.
TEST_F(ControlHandlerTest, RaycastListsWidgetsNearestFirst) {
    Image* back = Widget("Back", nullptr, {600, 600});
    back->transform().SetPosition({400, 400, 0});
    Image* front = Widget("Front", nullptr, {200, 200});
    front->transform().SetPosition({400, 400, 0});
    auto* c = scene().CreateObject("Player")->AddComponent<Probe>();
    Frame();
    std::vector<std::string> names;
    c->Raycast({400, 400}, [&](const std::vector<RaycastResult>& hits) {
        for (const RaycastResult& h : hits)
            names.push_back(h.object->name());
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Front", "Back"}));
    names.clear();
    c->Raycast({650, 400}, [&](const std::vector<RaycastResult>& hits) {
        for (const RaycastResult& h : hits)
            names.push_back(h.object->name());
    });
    EXPECT_EQ(names, std::vector<std::string>{"Back"}) << "nothing left over from the call before";
}

} // namespace
} // namespace th::test
