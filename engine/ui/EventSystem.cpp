/*
 * Turns the touches of a frame into calls on pointer handlers and answers what lies under a screen
 * point. Process matches each touch to one of a fixed set of finger records: Begin fills a record,
 * Move decides between press and drag, and End lets go and clears it. Handlers are held as Ref
 * between frames, so one that died in the meantime is skipped.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace th {

PointerHandler* AsPointerHandler(Component* c) {
    return c ? dynamic_cast<PointerHandler*>(c) : nullptr;
}

EventSystem* EventSystem::current() {
    UiSystem* ui = UiSystem::Current();
    return ui ? &ui->eventSystem() : nullptr;
}

void EventSystem::RaycastAll(const PointerEventData& pointer, std::vector<RaycastResult>& results) {
    RaycastAll(pointer.position, results);
}

void EventSystem::RaycastAll(glm::vec2 p, std::vector<RaycastResult>& results) {
    results.clear();
    ui_.CollectHits(p, results);
    // The hits arrive in drawing order, back to front; callers expect the front-most first.
    std::reverse(results.begin(), results.end());
}

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 p) {
    std::vector<RaycastResult> out;
    RaycastAll(p, out);
    return out;
}

bool EventSystem::IsPointerOverWidget(glm::vec2 p) {
    RaycastAll(p, scratch_);
    return !scratch_.empty();
}

void EventSystem::HandlersAt(glm::vec2 p, Component*& press, Component*& drag) {
    press = drag = nullptr;
    RaycastAll(p, scratch_);
    if (scratch_.empty()) return;
    // The front-most widget decides: what it covers gets nothing.
    for (Transform* t = &scratch_.front().object->transform(); t; t = t->parent()) {
        for (const auto& c : t->object().components()) {
            PointerHandler* h = AsPointerHandler(c.get());
            if (!h || !c->isActiveAndEnabled()) continue;
            // On the way up, a press handler counts only when it is met before the drag handler: a
            // button inside a scroll view yields both, while a drag handler inside a button yields
            // the drag alone.
            if (!press && !drag && h->WantsPress()) press = c.get();
            if (!drag && h->WantsDrag()) drag = c.get();
        }
        if (drag) break;
    }
}

EventSystem::Finger* EventSystem::FindFinger(int id) {
    for (Finger& f : fingers_) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

void EventSystem::Begin(int id, glm::vec2 position) {
    Component* press = nullptr;
    Component* drag = nullptr;
    HandlersAt(position, press, drag);
    // A touch that finds no handler is not claimed, so world controls can still use it.
    if (!press && !drag) return;
    Finger* slot = nullptr;
    for (Finger& f : fingers_) {
        if (f.id < 0) {
            slot = &f;
            break;
        }
    }
    // With all 16 records in use the touch is ignored and stays unclaimed.
    if (!slot) return;
    Input::ClaimTouch(id);
    slot->id = id;
    slot->data = PointerEventData{id, position, position, {0, 0}, false};
    slot->press = press;
    slot->drag = drag;
    slot->over = true;
    slot->seen = true;
    if (press) AsPointerHandler(press)->OnPointerDown(slot->data);
}

void EventSystem::Move(Finger& f, glm::vec2 position) {
    f.data.delta = position - f.data.position;
    f.data.position = position;
    if (f.data.delta == glm::vec2(0)) return;
    // On a screen of half the reference height the default 24 becomes 12 pixels.
    const float threshold = dragThreshold * static_cast<float>(Screen::height()) / Screen::kReferenceHeight;
    // The distance is taken from where the finger went down, so many small moves add up to a drag.
    if (!f.data.dragging && f.drag && glm::length(position - f.data.pressPosition) > threshold) {
        f.data.dragging = true;
        if (Component* p = f.press.Get()) {
            if (p != f.drag.Get()) {
                AsPointerHandler(p)->OnPointerUp(f.data);
                // Without a press handler the finger can no longer click; a component that takes
                // both press and drag keeps its press here.
                f.press.Reset();
            }
        }
        if (Component* d = f.drag.Get()) AsPointerHandler(d)->OnBeginDrag(f.data);
    }
    if (f.data.dragging) {
        if (Component* d = f.drag.Get()) AsPointerHandler(d)->OnDrag(f.data);
        return;
    }
    if (Component* p = f.press.Get()) {
        Component* nowPress = nullptr;
        Component* nowDrag = nullptr;
        HandlersAt(position, nowPress, nowDrag);
        const bool over = nowPress == p;
        // OnPointerHover is sent only when the finger enters or leaves, not on each move.
        if (over != f.over) {
            f.over = over;
            AsPointerHandler(p)->OnPointerHover(f.data, over);
        }
    }
}

void EventSystem::End(Finger& f, bool canceled) {
    if (f.data.dragging) {
        if (Component* d = f.drag.Get()) AsPointerHandler(d)->OnEndDrag(f.data);
    } else if (Component* p = f.press.Get()) {
        PointerHandler* h = AsPointerHandler(p);
        h->OnPointerUp(f.data);
        if (!canceled) {
            Component* nowPress = nullptr;
            Component* nowDrag = nullptr;
            HandlersAt(f.data.position, nowPress, nowDrag);
            // OnPointerUp may have destroyed the component, so the Ref is asked again before `h`
            // is used.
            if (nowPress == p && f.press.Get()) h->OnPointerClick(f.data);
        }
    }
    f = Finger{};
}

void EventSystem::Process() {
    for (Finger& f : fingers_)
        f.seen = false;
    for (const Touch& t : Input::touches()) {
        Finger* f = FindFinger(t.fingerId);
        if (t.phase == TouchPhase::Began) {
            if (f) End(*f, true); // a re-press replaces a stale finger
            Begin(t.fingerId, t.position);
            continue;
        }
        if (!f) continue;
        f->seen = true;
        if (t.phase == TouchPhase::Moved)
            Move(*f, t.position);
        else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            // A last change of position is played as a move first, so drag and hover are up to
            // date before the release.
            if (t.position != f->data.position) Move(*f, t.position);
            End(*f, t.phase == TouchPhase::Canceled);
        }
    }
    // A finger that vanished without ending (input reset) lets go, no click.
    for (Finger& f : fingers_) {
        if (f.id >= 0 && !f.seen) End(f, true);
    }
}

// Forgets all fingers without calling their handlers, unlike End.
void EventSystem::Reset() {
    for (Finger& f : fingers_)
        f = Finger{};
}

} // namespace th
