#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace th {
namespace {

struct RawEvent {
    enum class Type : std::uint8_t { Down, Move, Up } type;
    int finger;
    glm::vec2 position;
};

struct KeyEvent {
    Key key;
    bool down;
};

struct State {
    std::vector<RawEvent> queue;
    std::vector<Touch> touches; // this frame's
    std::vector<int> claimed;
    std::array<bool, static_cast<std::size_t>(Key::Count)> held{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> down{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> up{};
    // Key presses and releases in arrival order, so a release and a new press
    // within one frame are both seen.
    std::vector<KeyEvent> keyQueue;
    float scroll = 0, pendingScroll = 0;
    glm::vec2 scrollPos{0}, pendingScrollPos{0};
    bool mouse = false;
    InputListener* listener = nullptr;
    State() {
        queue.reserve(64);
        keyQueue.reserve(32);
        touches.reserve(16);
        claimed.reserve(16);
    }
};

State& S() {
    static State s;
    return s;
}

Touch* FindTouch(int finger) {
    for (auto& t : S().touches) {
        if (t.fingerId == finger) return &t;
    }
    return nullptr;
}

const char* const kKeyNames[] = {
    "unknown", "space", "enter", "escape", "backspace", "tab", "left", "right", "up", "down", "a", "b",
    "c",       "d",     "e",     "f",      "g",         "h",   "i",    "j",     "k",  "l",    "m", "n",
    "o",       "p",     "q",     "r",      "s",         "t",   "u",    "v",     "w",  "x",    "y", "z",
    "0",       "1",     "2",     "3",      "4",         "5",   "6",    "7",     "8",  "9",
};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::Count));

} // namespace

void Input::TouchDown(int fingerId, glm::vec2 position) {
    S().queue.push_back({RawEvent::Type::Down, fingerId, position});
    if (S().listener) S().listener->OnTouchDown(fingerId, position);
}
void Input::TouchMove(int fingerId, glm::vec2 position) {
    S().queue.push_back({RawEvent::Type::Move, fingerId, position});
    if (S().listener) S().listener->OnTouchMove(fingerId, position);
}
void Input::TouchUp(int fingerId) {
    S().queue.push_back({RawEvent::Type::Up, fingerId, {}});
    if (S().listener) S().listener->OnTouchUp(fingerId);
}

void Input::KeyDown(Key key) {
    if (key == Key::Unknown || key >= Key::Count) return;
    S().keyQueue.push_back({key, true});
    if (S().listener) S().listener->OnKey(key, true);
}

void Input::KeyUp(Key key) {
    if (key == Key::Unknown || key >= Key::Count) return;
    S().keyQueue.push_back({key, false});
    if (S().listener) S().listener->OnKey(key, false);
}

void Input::Scroll(glm::vec2 position, float delta) {
    S().pendingScroll += delta;
    S().pendingScrollPos = position;
    if (S().listener) S().listener->OnScroll(position, delta);
}

void Input::SetListener(InputListener* listener) {
    S().listener = listener;
}

void Input::BeginFrame() {
    State& s = S();
    // Touches that ended last frame are gone; the rest start out stationary.
    std::erase_if(s.touches, [&](const Touch& t) {
        const bool gone = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (gone) std::erase(s.claimed, t.fingerId);
        return gone;
    });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {0, 0};
    }
    // Apply queued events in order. A touch that began this frame keeps Began
    // even if it moved; one that began and ended in the same frame is held
    // back so that its Began is seen before its Ended.
    std::size_t consumed = 0;
    for (; consumed < s.queue.size(); ++consumed) {
        const RawEvent& e = s.queue[consumed];
        Touch* t = FindTouch(e.finger);
        if (e.type == RawEvent::Type::Down) {
            if (t) {
                // The finger's previous touch must show its Ended before the
                // new one begins: a second press without a release ends the
                // old touch now, and the new one starts next frame.
                if (t->phase == TouchPhase::Stationary || t->phase == TouchPhase::Moved) t->phase = TouchPhase::Ended;
                break;
            }
            s.touches.push_back({e.finger, e.position, {0, 0}, e.position, TouchPhase::Began});
        } else if (e.type == RawEvent::Type::Move) {
            if (!t || t->phase == TouchPhase::Ended) continue; // a lifted finger does not move
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
        } else {
            if (!t || t->phase == TouchPhase::Ended) continue;
            if (t->phase == TouchPhase::Began) break; // let Began be seen first
            t->phase = TouchPhase::Ended;
        }
    }
    s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(consumed));

    s.down.fill(false);
    s.up.fill(false);
    // A press while held is a key repeat and no new press; a release of a key
    // that is not held is ignored.
    for (const KeyEvent& e : s.keyQueue) {
        const auto k = static_cast<std::size_t>(e.key);
        if (e.down && !s.held[k]) s.down[k] = true;
        if (!e.down && s.held[k]) s.up[k] = true;
        s.held[k] = e.down;
    }
    s.keyQueue.clear();
    s.scroll = s.pendingScroll;
    s.scrollPos = s.pendingScrollPos;
    s.pendingScroll = 0;
}

void Input::Reset() {
    State& s = S();
    s.queue.clear();
    s.touches.clear();
    s.claimed.clear();
    s.held.fill(false);
    s.down.fill(false);
    s.up.fill(false);
    s.keyQueue.clear();
    s.scroll = s.pendingScroll = 0;
    s.scrollPos = s.pendingScrollPos = {0, 0};
    s.mouse = false;
}

int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}
const Touch& Input::GetTouch(int index) {
    return S().touches.at(static_cast<std::size_t>(index));
}
const std::vector<Touch>& Input::touches() {
    return S().touches;
}
bool Input::GetKey(Key key) {
    return key < Key::Count && S().held[static_cast<std::size_t>(key)];
}
bool Input::GetKeyDown(Key key) {
    return key < Key::Count && S().down[static_cast<std::size_t>(key)];
}
bool Input::GetKeyUp(Key key) {
    return key < Key::Count && S().up[static_cast<std::size_t>(key)];
}
float Input::scrollDelta() {
    return S().scroll;
}
glm::vec2 Input::scrollPosition() {
    return S().scrollPos;
}

void Input::SetMousePresent(bool present) {
    if (S().mouse == present) return;
    S().mouse = present;
    if (S().listener) S().listener->OnMousePresent(present);
}
bool Input::mousePresent() {
    return S().mouse;
}

void Input::ClaimTouch(int fingerId) {
    // Only a finger that is on the screen: a claim left for an absent finger
    // would swallow that finger's next touch.
    if (!FindTouch(fingerId)) return;
    if (!IsClaimed(fingerId)) S().claimed.push_back(fingerId);
}

bool Input::IsClaimed(int fingerId) {
    const auto& c = S().claimed;
    return std::find(c.begin(), c.end(), fingerId) != c.end();
}

Key Input::KeyFromName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "return") lower = "enter";
    if (lower == "esc") lower = "escape";
    for (std::size_t i = 1; i < std::size(kKeyNames); ++i) {
        if (lower == kKeyNames[i]) return static_cast<Key>(i);
    }
    return Key::Unknown;
}

const char* Input::KeyName(Key key) {
    return key < Key::Count ? kKeyNames[static_cast<std::size_t>(key)] : "unknown";
}

const char* Input::PhaseName(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began:
        return "Began";
    case TouchPhase::Moved:
        return "Moved";
    case TouchPhase::Stationary:
        return "Stationary";
    case TouchPhase::Ended:
        return "Ended";
    case TouchPhase::Canceled:
        return "Canceled";
    }
    return "?";
}

} // namespace th
