/*
 * Holds one process-wide capture function and forwards each request to it; Set replaces it, and an
 * empty function counts as none.
 */
#include "engine/input/ScreenshotProvider.h"

#include <utility>

namespace th {
namespace {
// Function-local, so a Set during static set-up finds it built.
ScreenshotProvider::Capture& Slot() {
    static ScreenshotProvider::Capture capture;
    return capture;
}
} // namespace

void ScreenshotProvider::Set(Capture capture) {
    Slot() = std::move(capture);
}
bool ScreenshotProvider::Available() {
    return static_cast<bool>(Slot());
}

bool ScreenshotProvider::Take(const std::string& file, std::string& error) {
    if (!Slot()) {
        error = "no drawing in this build";
        return false;
    }
    return Slot()(file, error);
}

} // namespace th
