#pragma once
#include <functional>
#include <string>

namespace th {

// Writes the last drawn frame to a PNG file (the runner's `screenshot`). The
// renderer registers the capture when it owns a drawing surface; it sits here,
// beside the widget lookup, because automation drives both and neither may
// depend on the application.
class ScreenshotProvider {
public:
    // True when `file` was written; false with the reason in `error`.
    using Capture = std::function<bool(const std::string& file, std::string& error)>;

    static void Set(Capture capture);
    static bool Available();
    // Without a registered capture: false, "no drawing in this build".
    static bool Take(const std::string& file, std::string& error);
};

} // namespace th
