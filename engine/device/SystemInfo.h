#pragma once
#include <functional>
#include <string>

namespace th {

// What the platform tells about the machine and the installed application,
// as the publisher's analytics report it. Read once and kept; main thread.
struct SystemFacts {
    std::string deviceModel; // "Linux x86_64" on a desktop
    std::string osVersion;   // the kernel's name and release
    int memoryMb = 0;        // physical memory
    int processorCount = 0;  // logical processors
    int processorFrequencyMhz = 0;
    std::string processorType; // the model name of the first processor
    std::string appVersion;    // the application's version
    std::string packageId;     // the application's package identifier
    std::string installerName; // who installed it ("" when nobody says)
};

class SystemInfo {
public:
    static const SystemFacts& Facts();

    // The device's advertising identifier, asked asynchronously of the
    // platform. `answer` runs later on the main thread, from Pump, with ""
    // when the platform has none or the player limits tracking.
    static void RequestAdvertisingId(std::function<void(const std::string&)> answer);
    // Delivers the answers that are due; the frame loop calls it.
    static void Pump();
    // What the desktop platform answers (it has no advertising identifier:
    // ""). Tests and a phone port set another.
    static void SetAdvertisingIdForTests(std::string id);
};

} // namespace th
