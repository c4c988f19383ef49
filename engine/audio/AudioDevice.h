#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace th {

class AudioClip;
class AudioSource;

// How a source was asked to play.
enum class AudioPlayKind : std::uint8_t { Play, OneShot };

// The process's audio output on OpenAL Soft. It opens on first use (the
// first source that plays); a machine without an output device runs silent
// after one log line, and everything above it behaves the same, so the game
// never depends on hearing. Headless runs and tests select OpenAL Soft's
// "null" driver through ALSOFT_DRIVERS=null; its "wave" driver writes what is
// played to a file.
class AudioDevice {
public:
    // Opens the device if it is not open yet; true when sound reaches one.
    static bool Open();
    // Closes the device and every voice; clips upload again on the next open.
    static void Close();
    static bool IsOpen();
    // The device was tried and none opened (the game runs silent).
    static bool IsSilent();
    // Changes each time a device opens, so buffers of a closed one are known stale.
    static std::uint64_t Generation();
    // The name OpenAL gives the open device ("" when none).
    static std::string DeviceName();
    // The output to ask for at the next open; empty (the default) lets OpenAL
    // choose. Takes effect after Close.
    static void SetOutputName(std::string name);

    // Every play request, newest last, kept in a fixed ring (oldest dropped):
    // what tests and tools read to know what was played, device or not.
    struct PlayRecord {
        const AudioClip* clip = nullptr;
        const AudioSource* source = nullptr;
        AudioPlayKind kind = AudioPlayKind::Play;
        float volume = 1;
        float pitch = 1;
        bool loop = false;
    };
    static constexpr std::size_t kPlayLogCapacity = 256;
    static std::size_t PlayCount(); // requests since the last clear (not capped)
    // The i-th most recent record still kept (0 = the last one).
    static const PlayRecord* RecentPlay(std::size_t i);
    // Plays of `clip` among the kept records.
    static std::size_t PlaysOf(const AudioClip* clip);
    static void ClearPlayLog();
    static void RecordPlay(const PlayRecord& record);
};

} // namespace th
