#pragma once
#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Object.h"
#include "engine/ui/PointerHandler.h"

namespace th {

class Canvas;
class Component;
class Graphic;
class SceneObject;
class UiSystem;

// One widget under a screen point. Valid until the scene changes.
struct RaycastResult {
    Graphic* graphic = nullptr;
    SceneObject* object = nullptr;
    Canvas* canvas = nullptr; // the sorting unit it was drawn in
    int sortingOrder = 0;
    int depth = 0; // draw position in the frame: larger is in front
    glm::vec2 screenPosition{0};
};

// The user interface's hit test and touch ownership, one per scene (owned
// by its UiSystem).
//
// RaycastAll lists every widget under a screen point, nearest first: later
// canvases (higher sortingOrder) before earlier ones, within a canvas later
// siblings and children before what they cover. Only active, enabled
// graphics with raycastTarget, under no CanvasGroup that stops raycasts,
// inside every RectMask above them. World-space canvases are not hit.
//
// Touches: each frame, after input, a touch that begins over a widget goes
// to the nearest pointer handler above the front-most hit (a button, a
// toggle, a scroll view); such a touch is claimed (Input::ClaimTouch) so
// world controls leave it alone. The pressed widget shows its press look
// while the finger is over it and clicks when the finger comes up over it.
// A drag past the threshold goes to the nearest drag handler (a scroll
// view) and cancels the press.
class EventSystem {
public:
    explicit EventSystem(UiSystem& ui) : ui_(ui) {}

    // The event system of the current scene; null without one.
    static EventSystem* current();

    void RaycastAll(const PointerEventData& pointer, std::vector<RaycastResult>& results);
    void RaycastAll(glm::vec2 screenPoint, std::vector<RaycastResult>& results);
    std::vector<RaycastResult> RaycastAll(glm::vec2 screenPoint);
    // True when some widget is under the point.
    bool IsPointerOverWidget(glm::vec2 screenPoint);

    // Distance a finger travels before a press becomes a drag, in reference
    // pixels (scaled with the screen height).
    float dragThreshold = 24;

    // Steps the touches of this frame (UiSystem::BeginFrame).
    void Process();
    void Reset();

private:
    struct Finger {
        int id = -1;
        PointerEventData data;
        Ref<Component> press; // the handler that went down
        Ref<Component> drag;  // the handler that takes a drag
        bool over = false;
        bool seen = false;
    };
    Finger* FindFinger(int id);
    void Begin(int id, glm::vec2 position);
    void Move(Finger& f, glm::vec2 position);
    void End(Finger& f, bool canceled);
    // The nearest press and drag handlers above the front-most hit.
    void HandlersAt(glm::vec2 p, Component*& press, Component*& drag);

    UiSystem& ui_;
    std::array<Finger, 16> fingers_{};
    std::vector<RaycastResult> scratch_;
};

PointerHandler* AsPointerHandler(Component* c);

} // namespace th
