/*
 * Builds the scene, canvas and widgets the interface tests share, and drives them with simulated
 * touches. A test places widgets with the node helpers, then either runs frames through the touch
 * helpers or has the UiSystem fill a draw list, which the free functions at the end measure.
 * Screen and Input are static state shared by the whole process, so they are set before the scene
 * is built and put back after it is gone.
 */
#pragma once
#include <gtest/gtest.h>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace th::test {

// A scene with input and one screen-space canvas on the reference screen.
class UiFixture : public ::testing::Test {
protected:
    // At this size one canvas unit is one pixel, and a widget with centred anchors at position {0,
    // 0} has its centre at (624, 1344).
    void SetUp() override {
        Screen::SetSize(1248, 2688);
        Input::Reset();
        scene_ = std::make_unique<Scene>();
        scene_->AddSystem(std::make_unique<InputSystem>());
        canvasObject = scene_->CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    void TearDown() override {
        // The scene goes before the static state is reset, so nothing in it runs against cleared
        // input. The size is set again because a test may have changed it.
        scene_.reset();
        Input::Reset();
        Screen::SetSize(1248, 2688);
    }

    Scene& scene() { return *scene_; }
    UiSystem& ui() { return UiSystem::Of(*scene_); }
    EventSystem& events() { return ui().eventSystem(); }

    // A child with a RectTransform: anchors, anchored position, size, pivot.
    RectTransform* Node(const char* name, SceneObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pos,
                        glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f}) {
        // A null parent means the canvas, so a widget is not left outside it by default.
        SceneObject* o = scene_->CreateObject(name, parent ? parent : canvasObject);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors(anchorMin, anchorMax);
        rt->SetPivot(pivot);
        // With both anchors at one point, as in Box, this is the widget's full size.
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    // A centred-anchor box with an image.
    Image* Box(const char* name, SceneObject* parent, glm::vec2 pos, glm::vec2 size) {
        RectTransform* rt = Node(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        return rt->object().AddComponent<Image>();
    }
    Button* MakeButton(const char* name, SceneObject* parent, glm::vec2 pos, glm::vec2 size) {
        Image* img = Box(name, parent, pos, size);
        return img->object().AddComponent<Button>();
    }

    // The fixed step lets tests compute timed values, such as a press easing, exactly.
    void Frame() { scene_->Frame(1.0f / 60.0f); }
    // The touch is handled by the frame that follows, so the press already shows in the widgets on
    // return.
    void Down(int finger, glm::vec2 p) {
        Input::TouchDown(finger, p);
        Frame();
    }
    void MoveTo(int finger, glm::vec2 p) {
        Input::TouchMove(finger, p);
        Frame();
    }
    void Up(int finger) {
        Input::TouchUp(finger);
        Frame();
    }
    // Press and release fall in separate frames; a last frame runs after the click.
    void Tap(glm::vec2 p) {
        Down(0, p);
        Up(0);
        Frame();
    }

    std::vector<SceneObject*> HitObjects(glm::vec2 p) {
        std::vector<SceneObject*> out;
        for (const auto& r : events().RaycastAll(p))
            out.push_back(r.object);
        return out;
    }

    // Both pointers are borrowed from the scene and dangle once TearDown has reset it.
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;

private:
    std::unique_ptr<Scene> scene_;
};

// Screen-space bounds of the vertices of a draw list's batches.
inline UiRect VertexBounds(const UiDrawList& list, std::size_t firstVertex = 0, std::size_t count = SIZE_MAX) {
    // The limits start inverted so that the first vertex sets both. An empty range leaves them
    // inverted and the result is no real rectangle.
    glm::vec2 lo(1e30f), hi(-1e30f);
    // The default count is handled apart because adding it to a first vertex of 4 would wrap round
    // to 3 and the loop would visit nothing.
    const std::size_t end = std::min(list.vertices.size(), count == SIZE_MAX ? SIZE_MAX : firstVertex + count);
    for (std::size_t i = firstVertex; i < end; ++i) {
        lo = glm::min(lo, list.vertices[i].position);
        hi = glm::max(hi, list.vertices[i].position);
    }
    return UiRect::FromMinMax(lo, hi);
}

// Signed area of the triangles of a draw list (counter-clockwise positive).
inline float TriangleArea(const UiDrawList& list) {
    float a = 0;
    // Adding to i, not subtracting from the size, keeps an empty list from wrapping round.
    for (std::size_t i = 0; i + 2 < list.indices.size(); i += 3) {
        const glm::vec2 p = list.vertices[list.indices[i]].position;
        const glm::vec2 q = list.vertices[list.indices[i + 1]].position;
        const glm::vec2 r = list.vertices[list.indices[i + 2]].position;
        // Half the cross product of two edges: (0,0), (2,0), (0,2) gives 2, and the reverse order
        // gives -2. Triangles of opposite winding therefore cancel out in the sum.
        a += 0.5f * ((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y));
    }
    return a;
}

} // namespace th::test
