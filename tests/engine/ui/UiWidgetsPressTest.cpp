// What a button shows through a press and around it: the graphic it tints,
// how fast it shrinks, what it leaves behind when switched off, and the
// click every button reports.
#include <cmath>
#include <vector>

#include "UiFixture.h"

namespace th::test {
namespace {

class PressLook : public UiFixture {};

// A button tints the graphic it names (a child's icon), not its own image.
TEST_F(PressLook, ThePressTintsTheTargetGraphic) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    Image* icon = Box("Icon", &b->object(), {0, 0}, {100, 100});
    icon->raycastTarget = false;
    b->targetGraphic = icon;
    Down(0, {624, 1344});
    EXPECT_EQ(icon->stateTint(), b->pressedColor);
    EXPECT_EQ(b->GetComponent<Image>()->stateTint(), Color::White());
    Up(0);
    EXPECT_EQ(icon->stateTint(), b->normalColor);
}

// Held down, the button eases toward its pressed scale with a time constant
// of 35 ms, frame by frame.
TEST_F(PressLook, TheShrinkEasesAtItsPace) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    b->transition = Selectable::Transition::Scale;
    Down(0, {624, 1344});
    const float keep = std::exp(-(1.0f / 60) / 0.035f);
    float want = 1;
    for (int i = 0; i < 3; ++i) {
        want = b->pressedScale + (want - b->pressedScale) * keep;
        EXPECT_NEAR(b->visualScale(), want, 1e-4f) << "frame " << i;
        Frame();
    }
    Up(0);
}

// The look a button leaves on its graphic when it stops running the look:
// a switched-off button component and a button with no colour transition
// leave the image as it is drawn, untinted; a button made inert while held
// shows no press when the finger slides off and back on.
TEST_F(PressLook, NoTintIsLeftBehind) {
    Button* b = MakeButton("B", nullptr, {0, 0}, {400, 160});
    Image* img = b->GetComponent<Image>();
    b->SetInteractable(false);
    ASSERT_EQ(img->stateTint(), b->disabledColor);
    b->SetEnabled(false);
    EXPECT_EQ(img->stateTint(), Color::White()) << "switched off";
    b->SetEnabled(true);
    EXPECT_EQ(img->stateTint(), b->disabledColor) << "on again, at once";
    b->transition = Selectable::Transition::Scale;
    Frame();
    EXPECT_EQ(img->stateTint(), Color::White()) << "no colour transition";
    b->transition = Selectable::Transition::ColorTint;
    b->SetInteractable(true);
    Down(0, {624, 1344});
    ASSERT_TRUE(b->isPressed());
    b->SetInteractable(false);
    b->SetInteractable(true);
    MoveTo(0, {624, 1800});
    MoveTo(0, {624, 1344});
    EXPECT_FALSE(b->isPressed()) << "a press cut short stays over";
    EXPECT_EQ(img->stateTint(), b->normalColor);
    Up(0);
}

// Every button's click is reported to the shared listeners (the click
// sound) before its own, once per click.
TEST_F(PressLook, EveryClickIsReportedToTheSharedListenersFirst) {
    Button* a = MakeButton("A", nullptr, {-300, 0}, {200, 160});
    Button* b = MakeButton("B", nullptr, {300, 0}, {200, 160});
    std::vector<std::string> heard;
    auto token =
        Button::onAnyClick.AddListener([&](Button& which) { heard.push_back("any " + which.object().name()); });
    a->onClick.AddListener([&] { heard.push_back("A"); });
    b->onClick.AddListener([&] { heard.push_back("B"); });
    Tap({624 - 300, 1344});
    Tap({624 + 300, 1344});
    Button::onAnyClick.RemoveListener(token);
    EXPECT_EQ(heard, (std::vector<std::string>{"any A", "A", "any B", "B"}));
}

} // namespace
} // namespace th::test
