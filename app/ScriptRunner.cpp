/*
 * Plays a parsed script against the application by handing events to Input and stepping frames.
 * Run passes the commands one by one to Execute and turns the Flow that comes back into an exit
 * code; only Next carries on. Frames is the one place that steps the application, and it reports a
 * signal or a scene that quit, so gestures spanning several frames can break off between them.
 * fingers_ holds the ids that raw touch commands have down, and tap, drag and pinch choose their
 * ids around them.
 */
#include "app/ScriptRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Dump.h"
#include "engine/data/Reflect.h"
#include "engine/input/Input.h"
#include "engine/input/ScreenshotProvider.h"
#include "engine/input/WidgetLocator.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Prefs.h"

namespace th {
namespace {

// One record a line on stdout, flushed at once so a reader on the pipe has
// it even when a later `crash` ends the process without flushing.
void PrintLine(const Json& j) {
    // An indent of -1 keeps the record on one line, and the replace handler turns invalid UTF-8
    // into a replacement character where the default would throw.
    const std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

} // namespace

Json PrefsJson() {
    Json out = Json::object();
    for (const Prefs::Entry& e : Prefs::All()) {
        switch (e.kind) {
        case Prefs::Kind::Int:
            out[e.key] = e.intValue;
            break;
        case Prefs::Kind::Float:
            out[e.key] = detail::FloatJson(e.floatValue);
            break; // 0.1f prints as 0.1
        case Prefs::Kind::String:
            out[e.key] = e.stringValue;
            break;
        }
    }
    return out;
}

// Each way out calls app_.Quit exactly once: here for an ending, a failure or a stop, and in
// Execute for the quit command, which is why Flow::Quit returns directly. Crash never comes back.
int ScriptRunner::Run(const Script& script) {
    for (const ScriptCommand& c : script.commands) {
        std::string error;
        const Flow flow = Execute(c, error);
        if (flow == Flow::Next) continue;
        const std::string where = script.file + ":" + std::to_string(c.line) + ": ";
        if (flow == Flow::Failed) {
            Log::Error(where + error);
            app_.Quit();
            return kExitFailure;
        }
        if (flow == Flow::Quit) return kExitOk;
        // Stop: a signal, or the scene quit on its own.
        if (const int signal = Application::interruptSignal()) {
            Log::Warning(where + "interrupted by signal " + std::to_string(signal) + "; closing");
            app_.Quit();
            return kExitSignalBase + signal;
        }
        Log::Info(where + "the scene quit; the rest of the script is skipped");
        app_.Quit();
        return kExitOk;
    }
    app_.Quit();
    return kExitOk;
}

// The test runs before each frame and again after the last, so a quit during the final frame is
// not lost. With a count of 0 no frame runs, but a pending stop is still reported.
bool ScriptRunner::Frames(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
        if (Application::interruptSignal() || app_.sceneQuit()) return false;
        app_.Frame();
    }
    return !Application::interruptSignal() && !app_.sceneQuit();
}

// Rounds up, so 0.11 s at 60 fps, 6.6 frames, runs 7. The small subtraction absorbs rounding
// error: 0.07 s at 100 fps comes out as 7.000000000000001 and would otherwise give 8.
std::uint64_t ScriptRunner::FramesFor(double seconds) const {
    // Capped far beyond any real run, so an absurd duration cannot overflow the cast.
    const double frames = std::clamp(std::ceil(seconds * app_.options().fps - 1e-6), 0.0, 1e18);
    return static_cast<std::uint64_t>(frames);
}

bool ScriptRunner::IsDown(int finger) const {
    return std::find(fingers_.begin(), fingers_.end(), finger) != fingers_.end();
}

// With 0 and 2 held this returns 1. The id is not reserved: tap, drag and pinch do not enter
// theirs in fingers_, so a second call gives the same answer.
int ScriptRunner::FreeFinger() const {
    int f = 0;
    while (IsDown(f))
        ++f;
    return f;
}

void ScriptRunner::Release(int finger) {
    std::erase(fingers_, finger);
}

// The frame between the two events lets the scene see the finger down before it lifts. Click ends
// here too.
ScriptRunner::Flow ScriptRunner::Tap(float x, float y) {
    const int f = FreeFinger();
    Input::TouchDown(f, {x, y});
    if (!Frames(1)) return Flow::Stop;
    Input::TouchUp(f);
    return Frames(1) ? Flow::Next : Flow::Stop;
}

// Raw touch, key and wheel commands run no frame, so several in a row reach the scene together at
// the next one. Two "touch down" lines followed by "frames 1" put both fingers down in the same
// frame.
ScriptRunner::Flow ScriptRunner::Execute(const ScriptCommand& c, std::string& error) {
    using Op = ScriptCommand::Op;
    auto fail = [&](std::string message) {
        error = std::move(message);
        return Flow::Failed;
    };
    auto frames = [&](std::uint64_t n) { return Frames(n) ? Flow::Next : Flow::Stop; };
    const auto n = [&](int i) { return static_cast<float>(c.number[i]); };
    if (!app_.hasScene()) return fail("the application has no scene");
    // Fetched for each command, so no reference to a scene is carried over a restart.
    Scene& scene = app_.scene();

    switch (c.op) {
    case Op::Frames:
        return frames(c.count);
    case Op::Wait:
        return frames(FramesFor(c.number[0]));

    case Op::TouchDown:
        // The list must change together with what Input is told, since the checks on later touch
        // commands and the choice of free ids rest on it.
        if (IsDown(c.finger)) return fail("touch down: finger " + std::to_string(c.finger) + " is already down");
        fingers_.push_back(c.finger);
        Input::TouchDown(c.finger, {n(0), n(1)});
        return Flow::Next;
    case Op::TouchMove:
        if (!IsDown(c.finger)) return fail("touch move: finger " + std::to_string(c.finger) + " is not down");
        Input::TouchMove(c.finger, {n(0), n(1)});
        return Flow::Next;
    case Op::TouchUp:
        if (!IsDown(c.finger)) return fail("touch up: finger " + std::to_string(c.finger) + " is not down");
        Release(c.finger);
        Input::TouchUp(c.finger);
        return Flow::Next;

    case Op::Tap:
        return Tap(n(0), n(1));

    case Op::Drag: {
        // Down and a frame; one move a frame over the duration, the last at
        // the end point; up and a frame.
        const int f = FreeFinger();
        const glm::vec2 from{n(0), n(1)}, to{n(2), n(3)};
        Input::TouchDown(f, from);
        if (!Frames(1)) return Flow::Stop;
        // At least one step, so a drag of 0 seconds still moves to its end point.
        const std::uint64_t steps = std::max<std::uint64_t>(1, FramesFor(c.number[4]));
        for (std::uint64_t i = 1; i <= steps; ++i) {
            // Computed from i instead of summed up, so no error builds up and the last step has t
            // exactly 1. With 6 steps from x 100 to 400 the moves go to 150, 200 and on to 400.
            const float t = static_cast<float>(static_cast<double>(i) / static_cast<double>(steps));
            Input::TouchMove(f, from + (to - from) * t);
            if (!Frames(1)) return Flow::Stop;
        }
        Input::TouchUp(f);
        return frames(1);
    }

    case Op::Pinch: {
        // Two fingers on a horizontal line through the centre, their distance
        // going from D1 to D2 the same way a drag moves.
        const int a = FreeFinger();
        // The search starts above a, because a is not in fingers_ and would be found again. With
        // finger 1 held, a is 0 and b is 2.
        int b = a + 1;
        while (IsDown(b))
            ++b;
        const glm::vec2 centre{n(0), n(1)};
        const float d1 = n(2), d2 = n(3);
        // Sends both events before any frame runs, so the scene never sees one finger moved
        // without the other. A distance of 200 around x 500 puts a at 400 and b at 600.
        auto place = [&](float d, bool down) {
            const glm::vec2 half{d * 0.5f, 0};
            if (down) {
                Input::TouchDown(a, centre - half);
                Input::TouchDown(b, centre + half);
            } else {
                Input::TouchMove(a, centre - half);
                Input::TouchMove(b, centre + half);
            }
        };
        place(d1, true);
        if (!Frames(1)) return Flow::Stop;
        const std::uint64_t steps = std::max<std::uint64_t>(1, FramesFor(c.number[4]));
        for (std::uint64_t i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(static_cast<double>(i) / static_cast<double>(steps));
            place(d1 + (d2 - d1) * t, false);
            if (!Frames(1)) return Flow::Stop;
        }
        Input::TouchUp(a);
        Input::TouchUp(b);
        return frames(1);
    }

    case Op::KeyPress:
        Input::KeyDown(c.key);
        if (!Frames(1)) return Flow::Stop;
        Input::KeyUp(c.key);
        return frames(1);

    case Op::KeyDown:
        Input::KeyDown(c.key);
        return Flow::Next;
    case Op::KeyUp:
        Input::KeyUp(c.key);
        return Flow::Next;
    case Op::Scroll:
        Input::Scroll({n(0), n(1)}, n(2));
        return Flow::Next;
    case Op::Mouse:
        Input::SetMousePresent(c.count == 1);
        return Flow::Next;

    case Op::Click: {
        if (!WidgetLocator::Available()) return fail("click: no widget toolkit in this build");
        SceneObject* o = scene.Find(c.path);
        if (!o) return fail("click: no object " + Quoted(c.path));
        std::string whyNot;
        // The point is looked up once, so the release uses it even if the widget has moved during
        // the frame between.
        const std::optional<glm::vec2> at = WidgetLocator::Find(*o, whyNot);
        if (!at) return fail("click: " + Quoted(c.path) + " is not shown" + (whyNot.empty() ? "" : ": " + whyNot));
        return Tap(at->x, at->y);
    }

    case Op::Call: {
        SceneObject* o = scene.Find(c.path);
        if (!o) return fail("call: no object " + Quoted(c.path));
        const TypeInfo* type = TypeRegistry::Find(c.type);
        if (!type || type->kind() != TypeInfo::Kind::Component) {
            return fail("call: no component type " + Quoted(c.type));
        }
        Component* target = nullptr;
        // Takes the first component that matches the type and is not marked for destruction; with
        // several of one type, the later ones cannot be reached by a script.
        for (const auto& comp : o->components()) {
            if (!comp->destroyRequested() && type->fromObject && type->fromObject(comp.get())) {
                target = comp.get();
                break;
            }
        }
        if (!target) return fail("call: " + Quoted(c.path) + " has no " + c.type + " component");
        const TypeInfo::Operation* op = type->FindOperation(c.operation);
        if (!op) return fail("call: " + c.type + " has no operation " + Quoted(c.operation));
        (*op)(*target);
        // The operation may have quit the scene without a frame running, so this is checked here
        // before the next command starts.
        return app_.sceneQuit() ? Flow::Stop : Flow::Next;
    }

    case Op::Pause:
        if (app_.paused()) return fail("pause: already paused");
        app_.Pause(true);
        return Flow::Next;
    case Op::Resume:
        if (!app_.paused()) return fail("resume: not paused");
        app_.Pause(false);
        return Flow::Next;

    case Op::Quit:
        app_.Quit();
        return Flow::Quit;

    case Op::Crash:
        // As if the system killed the process: no quit handlers, no flushing,
        // no destructors. Whatever the store has committed stays.
        std::fprintf(stderr, "crash: ending the process now (exit %d)\n", kExitCrash);
        std::_Exit(kExitCrash);

    case Op::Restart: {
        // Fingers held before the restart are forgotten, so a script must put them down again
        // before it moves or lifts them.
        fingers_.clear();
        std::string why;
        if (!app_.Restart(why)) return fail("restart: " + why);
        return Flow::Next;
    }

    case Op::Dump:
        if (c.path.empty()) {
            PrintLine(DumpScene(scene));
        } else {
            SceneObject* o = scene.Find(c.path);
            if (!o) return fail("dump: no object " + Quoted(c.path));
            PrintLine(DumpObject(*o));
        }
        return Flow::Next;

    case Op::Prefs:
        PrintLine(PrefsJson());
        return Flow::Next;

    case Op::Screenshot: {
        std::string why;
        if (!ScreenshotProvider::Take(c.path, why)) return fail("screenshot: " + why);
        return Flow::Next;
    }
    }
    return fail("unhandled command");
}

} // namespace th
