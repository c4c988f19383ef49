#pragma once
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/scene/Scene.h"

namespace th::test {

// A small hidden offscreen window with a desktop GL or an OpenGL ES context.
inline std::unique_ptr<Window> SmallOffscreenWindow(bool es) {
    WindowOptions o;
    o.offscreen = true;
    o.width = 64;
    o.height = 64;
    o.drivesScreenSize = false;
    o.glEs = es;
    return Window::Create(o);
}

// One hidden offscreen window (and its GL context) for the whole test binary.
inline Window* SharedGlWindow() {
    static std::unique_ptr<Window> window = SmallOffscreenWindow(false);
    return window.get();
}

// A scene with a renderer drawing into a small screen, a camera at the origin
// looking along +Z over a black background.
class GlSceneTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 320;

    void SetUp() override {
        window_ = SharedGlWindow();
        if (!window_) GTEST_SKIP() << "no OpenGL 3.3 core context can be created here";
        window_->MakeCurrent();
        Screen::SetSize(kWidth, kHeight);
        scene_ = std::make_unique<Scene>();
        renderer_ = scene_->AddSystem(std::make_unique<Renderer>(*scene_));
        ASSERT_TRUE(renderer_->ok());
        renderer_->SetMsaaSamples(1); // exact pixels for the checks
        cameraObject_ = scene_->CreateObject("Camera");
        camera_ = cameraObject_->AddComponent<Camera>();
        camera_->backgroundColor = Color::Black();
    }
    void TearDown() override {
        scene_.reset();
        Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    }

    std::unique_ptr<Texture> Draw() {
        scene_->Frame(1.0f / 60.0f);
        auto t = std::make_unique<Texture>();
        EXPECT_TRUE(renderer_->ReadPixels(*t));
        return t;
    }

    // Centre of the pixels brighter than `threshold` in any channel; {-1,-1} when none.
    static glm::vec2 BlobCentre(const Texture& t, float threshold = 0.5f, int* count = nullptr) {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < t.height(); ++y) {
            for (int x = 0; x < t.width(); ++x) {
                const Color c = t.GetPixel(x, y);
                if (std::max({c.r, c.g, c.b}) > threshold) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
            }
        }
        if (count) *count = n;
        if (n == 0) return {-1, -1};
        return {static_cast<float>(sx / n), static_cast<float>(sy / n)};
    }

    Window* window_ = nullptr;
    std::unique_ptr<Scene> scene_;
    Renderer* renderer_ = nullptr;
    SceneObject* cameraObject_ = nullptr;
    Camera* camera_ = nullptr;
};

} // namespace th::test
