#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace th {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen this frame. Positions in pixels, origin at the
// bottom left.
struct Touch {
    int fingerId = 0;
    glm::vec2 position{0};
    glm::vec2 deltaPosition{0}; // since the previous frame
    glm::vec2 startPosition{0};
    TouchPhase phase = TouchPhase::Began;
};

enum class Key : std::uint8_t {
    Unknown,
    Space,
    Enter,
    Escape,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Count
};

// Sees every raw event the moment a source feeds it, before any frame takes
// it in, whichever source it comes from (the window, the runner's script,
// an automated player). The session recorder listens here.
class InputListener {
public:
    virtual void OnTouchDown(int fingerId, glm::vec2 position) = 0;
    virtual void OnTouchMove(int fingerId, glm::vec2 position) = 0;
    virtual void OnTouchUp(int fingerId) = 0;
    virtual void OnKey(Key key, bool down) = 0;
    virtual void OnScroll(glm::vec2 position, float delta) = 0;
    // Only when the answer changes.
    virtual void OnMousePresent(bool present) = 0;

protected:
    ~InputListener() = default;
};

// Touch and key state for the frame. Sources (window events, the runner's
// script) feed raw events at any time; BeginFrame turns them into this
// frame's state, so each frame sees a consistent picture.
class Input {
public:
    // Raw events.
    static void TouchDown(int fingerId, glm::vec2 position);
    static void TouchMove(int fingerId, glm::vec2 position);
    static void TouchUp(int fingerId);
    static void KeyDown(Key key);
    static void KeyUp(Key key);
    // Scroll wheel at a point (the gesture recogniser reads it as a pinch).
    static void Scroll(glm::vec2 position, float delta);

    // Frame loop: called once at the start of each frame.
    static void BeginFrame();
    // Input history, claims and the mouse flag go; the listener stays.
    static void Reset();

    // One listener at a time (nullptr: none). Not owned.
    static void SetListener(InputListener* listener);

    static int touchCount();
    static const Touch& GetTouch(int index);
    static const std::vector<Touch>& touches();
    static bool GetKey(Key key);     // held
    static bool GetKeyDown(Key key); // pressed this frame
    static bool GetKeyUp(Key key);   // released this frame
    static float scrollDelta();
    static glm::vec2 scrollPosition();

    // A mouse has been seen (the window sets it at the first mouse event;
    // scripts and touch screens never do). Pinches zoom faster with a mouse.
    static void SetMousePresent(bool present);
    static bool mousePresent();

    // A touch that begins on an interactable widget belongs to the widget:
    // the UI claims it, and world controls ignore claimed touches.
    static void ClaimTouch(int fingerId);
    static bool IsClaimed(int fingerId);

    static Key KeyFromName(std::string_view name); // "space", "a", "enter", ...
    static const char* KeyName(Key key);
    static const char* PhaseName(TouchPhase phase); // "Began", "Moved", ...
};

} // namespace th
