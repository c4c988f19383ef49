/*
 * Drives a scene through touches, one frame at a time. Open builds a fresh scene with its input
 * system and canvas, and a test may call it again for another screen height. Widgets are then
 * placed under that canvas, and each touch helper feeds the input and steps the scene once.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Gesture.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace th::test {

// A scene with input and a screen-space canvas (the user interface comes up
// before any controller starts, as in the game), on a screen of the given
// height and the reference aspect.
class ControlHandlerFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(Screen::kReferenceHeight); }
    void TearDown() override {
        scene_.reset();
        Input::Reset();
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    }

    void Open(int screenHeight) {
        // The old scene goes first, so its teardown still sees the old screen and input; pointers
        // into it, canvasObject included, are dead from here.
        scene_.reset();
        // Half the reference height gives half the reference width; multiplying first keeps
        // integer division from truncating the ratio.
        Screen::SetSize(screenHeight * Screen::kReferenceWidth / Screen::kReferenceHeight, screenHeight);
        Input::Reset();
        Time::Reset();
        scene_ = std::make_unique<Scene>();
        scene_->AddSystem(std::make_unique<InputSystem>());
        canvasObject = scene_->CreateObject("Canvas");
        canvasObject->AddComponent<Canvas>();
    }

    Scene& scene() { return *scene_; }
    Image* Widget(const char* name, SceneObject* parent, glm::vec2 size) {
        // A null parent means directly under the canvas.
        SceneObject* o = scene_->CreateObject(name, parent ? parent : canvasObject);
        o->AddComponent<RectTransform>()->SetSizeDelta(size);
        return o->AddComponent<Image>();
    }
    // A button at a screen position (pixels).
    Button* ButtonAt(const char* name, glm::vec2 screen, glm::vec2 size) {
        Image* img = Widget(name, nullptr, size);
        img->transform().SetPosition({screen.x, screen.y, 0});
        return img->object().AddComponent<Button>();
    }

    void Frame() { scene_->Frame(1.0f / 60.0f); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Down(int f, glm::vec2 p) {
        // The frame runs before returning, so a test can check reports at once; for several
        // fingers in one frame, call Input directly, then Frame.
        Input::TouchDown(f, p);
        Frame();
    }
    void Move(int f, glm::vec2 p) {
        Input::TouchMove(f, p);
        Frame();
    }
    void Up(int f) {
        Input::TouchUp(f);
        Frame();
    }

    SceneObject* canvasObject = nullptr;

private:
    std::unique_ptr<Scene> scene_;
};

} // namespace th::test
