#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace th {

// What a replay needs to set up as the recorded run had it; the header of
// the recording names it.
struct RecordingSetup {
    std::uint32_t seed = 0;
    int fps = 60;
    int width = 0;
    int height = 0;
    std::string ads;              // "fill", "fail" or "none"
    bool reachable = true;        // what the game was told at the start
    std::string backend;          // empty: the configured one
    std::string locale;           // the system language's locale name, if one is set
    std::size_t storedValues = 0; // in the data folder when the recording began
};

// Writes a session as a runner script while it is played: the raw input as
// the game's input layer receives it (touches, with the mouse as a finger,
// keys, the wheel, the mouse appearing), the application's pauses, resumes
// and restarts, and between them the frames that ran. Replayed headless
// with the setup of its header, the script feeds the same events between
// the same frames, so the game sees the same input at the same frame.
//
// Lines go out as they come (buffered); a pause or a restart flushes, so a
// process killed after a pause keeps everything up to that pause. Per-frame
// work is a counter: nothing is written or allocated for a frame.
class Recorder final : public InputListener {
public:
    // Opens (truncates) `file` and writes the header; nullptr with the reason.
    static std::unique_ptr<Recorder> Open(const std::string& file, const RecordingSetup& setup, std::string& error);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The frame loop: one frame of the scene ran.
    void FrameRan() { ++pending_; }
    // The application went to the background (true) or came back.
    void Paused(bool paused);
    // Quit and launched again in this process.
    void Restarted();
    // The run is over: the frames since the last line, then the file is
    // closed. Harmless when already finished.
    void Finish();

    void OnTouchDown(int fingerId, glm::vec2 position) override;
    void OnTouchMove(int fingerId, glm::vec2 position) override;
    void OnTouchUp(int fingerId) override;
    void OnKey(Key key, bool down) override;
    void OnScroll(glm::vec2 position, float delta) override;
    void OnMousePresent(bool present) override;

    // Frames since the start, as of the last line written.
    std::uint64_t framesWritten() const { return frames_; }
    bool failed() const { return failed_; }

private:
    Recorder(std::FILE* file, std::string name);
    // Writes "frames N" for the frames run since the last line.
    void CatchUp();
    void Line(const char* text, std::size_t size);
    void Flush();
    void Fail();
    bool IsDown(int finger) const;

    std::FILE* file_ = nullptr;
    std::string name_;
    std::uint64_t frames_ = 0;  // frames before the last line
    std::uint64_t pending_ = 0; // frames since
    // Fingers down as the replay's runner will count them: a script may not
    // put a finger down twice, nor move or lift one that is up.
    std::vector<int> down_;
    bool failed_ = false;
    bool opened_ = false; // the header is written: failures go to the log
    std::string failure_;
};

// A float as the script reads it back to the same float: the shortest
// decimal that does ("0.1", "624"), more digits only where needed.
std::size_t FormatFloat(float value, char* out, std::size_t size);

// The header's replay command line for `setup` and the recording `file`.
std::string ReplayCommand(const RecordingSetup& setup, const std::string& file);

} // namespace th
