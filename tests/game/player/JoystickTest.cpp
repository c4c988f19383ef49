#include "game/player/Joystick.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/game/player/ControlHandlerFixture.h"

namespace th::test {
namespace {

using Action = UiJoystick::e_Action;

struct Report {
    glm::vec2 vector;
    Action action;
};

class JoystickTest : public ControlHandlerFixture {
protected:
    // The joystick on the player's object, its base and knob in the canvas.
    void Build(bool isStatic, bool withImages = true) {
        // As a scene file is read: the references are in before the creation steps.
        scene().BeginDeferAwake();
        if (withImages) {
            bg = Widget("Bg", nullptr, {440, 440});
            point = Widget("Point", &bg->object(), {160, 160});
        }
        joystick = scene().CreateObject("Player")->AddComponent<Joystick>();
        joystick->isStatic = isStatic;
        joystick->iBg = bg;
        joystick->iPoint = point;
        scene().EndDeferAwake();
        joystick->onMove().AddListener([this](glm::vec2 v, Action a) { moves.push_back({v, a}); });
        Frame(); // starts: the gesture is made and added
    }
    glm::vec2 BasePos() const { return glm::vec2(bg->transform().position()); }
    glm::vec2 KnobPos() const { return glm::vec2(point->transform().position()); }
    bool BaseShown() const { return bg->object().activeInHierarchy(); }

    Image* bg = nullptr;
    Image* point = nullptr;
    Joystick* joystick = nullptr;
    std::vector<Report> moves;
};

// The same pixel drags on a 2688- and a 1344-pixel-high screen, floating and
// static: the report is the knob's offset over the maximum distance, so the
// smaller screen reports twice the values, and a floating base trails the
// finger at that distance.
TEST_F(JoystickTest, ReportsAndPlacesOnEveryScreen) {
    struct Step {
        glm::vec2 finger; // where the finger is (down at the first step, up after the last)
        glm::vec2 vector;
        Action action;
        glm::vec2 base, knob;
    };
    struct Case {
        int height;
        bool isStatic;
        float maxDistance;
        std::vector<Step> steps;
        glm::vec2 ended;
    };
    const Case cases[] = {
        {2688,
         false,
         200,
         {{{500, 800}, {0, 0}, Action::BEGAN, {500, 800}, {500, 800}},
          {{600, 800}, {0.5f, 0}, Action::EXECUTING, {500, 800}, {600, 800}},
          {{900, 800}, {1, 0}, Action::EXECUTING, {700, 800}, {900, 800}}},
         {1, 0}},
        {2688,
         true,
         200,
         {{{500, 800}, {0, 0}, Action::BEGAN, {500, 800}, {500, 800}},
          {{600, 800}, {0.5f, 0}, Action::EXECUTING, {500, 800}, {600, 800}},
          {{900, 800}, {2, 0}, Action::EXECUTING, {500, 800}, {700, 800}}},
         {2, 0}},
        {1344,
         false,
         100,
         {{{500, 800}, {0, 0}, Action::BEGAN, {500, 800}, {500, 800}},
          {{600, 800}, {1, 0}, Action::EXECUTING, {500, 800}, {600, 800}},
          {{900, 800}, {1, 0}, Action::EXECUTING, {800, 800}, {900, 800}},
          // Exactly the maximum distance away: the base stays.
          {{860, 880}, {0.6f, 0.8f}, Action::EXECUTING, {800, 800}, {860, 880}},
          // On along the diagonal: the base trails behind on it.
          {{920, 960}, {0.6f, 0.8f}, Action::EXECUTING, {860, 880}, {920, 960}}},
         {0.6f, 0.8f}},
        {1344,
         true,
         100,
         {{{500, 800}, {0, 0}, Action::BEGAN, {500, 800}, {500, 800}},
          {{600, 800}, {1, 0}, Action::EXECUTING, {500, 800}, {600, 800}},
          {{900, 800}, {4, 0}, Action::EXECUTING, {500, 800}, {600, 800}}},
         {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << (c.isStatic ? " static" : " floating"));
        Open(c.height);
        moves.clear();
        Build(c.isStatic);
        EXPECT_FLOAT_EQ(joystick->GetMaxDistance(), c.maxDistance);
        EXPECT_FALSE(BaseShown()) << "nothing shows before a touch";
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE(i);
            if (i == 0)
                Down(0, s.finger);
            else
                Move(0, s.finger);
            ASSERT_EQ(moves.size(), i + 1);
            EXPECT_NEAR(moves[i].vector.x, s.vector.x, 1e-5f);
            EXPECT_NEAR(moves[i].vector.y, s.vector.y, 1e-5f);
            EXPECT_EQ(moves[i].action, s.action);
            EXPECT_TRUE(BaseShown());
            EXPECT_NEAR(BasePos().x, s.base.x, 1e-3f);
            EXPECT_NEAR(BasePos().y, s.base.y, 1e-3f);
            EXPECT_NEAR(KnobPos().x, s.knob.x, 1e-3f);
            EXPECT_NEAR(KnobPos().y, s.knob.y, 1e-3f);
        }
        Frame();
        EXPECT_EQ(moves.size(), c.steps.size()) << "a resting finger reports nothing";
        Up(0);
        ASSERT_EQ(moves.size(), c.steps.size() + 1);
        EXPECT_EQ(moves.back().action, Action::ENDED);
        EXPECT_NEAR(moves.back().vector.x, c.ended.x, 1e-5f) << "ENDED carries the last offset";
        EXPECT_NEAR(moves.back().vector.y, c.ended.y, 1e-5f);
        EXPECT_FALSE(BaseShown());
    }
}

// One finger drives it; a second finger changes nothing, and the next touch
// after the first is up starts over.
TEST_F(JoystickTest, FollowsOneFinger) {
    Build(false);
    Down(0, {500, 800});
    Down(1, {100, 100});
    Move(1, {300, 300});
    ASSERT_EQ(moves.size(), 1u);
    Up(0);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].action, Action::ENDED);
    Up(1);
    Down(2, {200, 1500});
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[2].action, Action::BEGAN);
    EXPECT_EQ(moves[2].vector, glm::vec2(0, 0));
    EXPECT_EQ(BasePos(), glm::vec2(200, 1500));
}

// Disabling it mid-drag ends the drag without an ENDED, and takes its base
// off the screen; enabled again it starts with the next touch.
TEST_F(JoystickTest, DisabledMidDragSendsNoEnded) {
    Build(false);
    Down(0, {500, 800});
    Move(0, {600, 800});
    ASSERT_EQ(moves.size(), 2u);
    joystick->SetEnabled(false);
    EXPECT_FALSE(GestureRecognizer::Shared().Contains(*joystick->gesture()));
    EXPECT_FALSE(BaseShown());
    Move(0, {650, 800});
    Up(0);
    EXPECT_EQ(moves.size(), 2u);
    joystick->SetEnabled(true);
    Frame();
    EXPECT_EQ(moves.size(), 2u) << "nothing stale comes back";
    Down(1, {300, 300});
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[2].action, Action::BEGAN);
    EXPECT_TRUE(BaseShown());
}

// Not controllable: every report is ignored, nothing shows.
TEST_F(JoystickTest, NotControllableIgnoresReports) {
    Build(false);
    joystick->isControllable = false;
    Down(0, {500, 800});
    Move(0, {700, 800});
    Up(0);
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(BaseShown());
}

// Without images nothing is drawn, and it still reports.
TEST_F(JoystickTest, WithoutABaseItStillReports) {
    Build(false, false);
    Down(0, {500, 800});
    Move(0, {900, 800});
    Up(0);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[1].vector, glm::vec2(1, 0));
    EXPECT_EQ(moves[2].action, Action::ENDED);
}

// A touch that comes down on a button is the button's.
TEST_F(JoystickTest, TouchOnAButtonStaysWithTheButton) {
    Button* button = ButtonAt("Button", {300, 2400}, {300, 200});
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Build(false);
    Down(0, {300, 2400});
    Move(0, {320, 2400});
    Up(0);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(moves.empty());
    EXPECT_FALSE(BaseShown());
    Down(0, {300, 1200});
    EXPECT_EQ(moves.size(), 1u) << "beside the button it drives";
}

// The ready-made canvas loads cleanly, starts hidden, and drives as wired:
// base and knob sprites, the knob under the base.
TEST_F(JoystickTest, TemplateIsReadyToWire) {
    Assets::SetRoot(TH_ASSETS_DIR);
    LogCapture log;
    auto* t = Assets::Load<Template>("templates/Joystick");
    ASSERT_NE(t, nullptr);
    scene().BeginDeferAwake();
    SceneObject* canvas = Instantiate(*t);
    ASSERT_NE(canvas, nullptr);
    Transform* base = canvas->transform().Find("Bg");
    Transform* knob = canvas->transform().Find("Bg/Point");
    ASSERT_TRUE(base && knob);
    bg = base->object().GetComponent<Image>();
    point = knob->object().GetComponent<Image>();
    ASSERT_TRUE(bg && point);
    EXPECT_TRUE(bg->sprite()) << "joystick_base";
    EXPECT_TRUE(point->sprite()) << "joystick_knob";
    EXPECT_FALSE(bg->raycastTarget) << "the images take no touches";
    joystick = scene().CreateObject("Player")->AddComponent<Joystick>();
    joystick->iBg = bg;
    joystick->iPoint = point;
    joystick->onMove().AddListener([this](glm::vec2 v, Action a) { moves.push_back({v, a}); });
    scene().EndDeferAwake();
    Frame();
    EXPECT_FALSE(BaseShown());
    Down(0, {500, 800});
    Move(0, {900, 800});
    EXPECT_TRUE(BaseShown());
    EXPECT_EQ(BasePos(), glm::vec2(700, 800));
    EXPECT_EQ(KnobPos(), glm::vec2(900, 800));
    Up(0);
    EXPECT_FALSE(BaseShown());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    Assets::UnloadAll();
}

} // namespace
} // namespace th::test
