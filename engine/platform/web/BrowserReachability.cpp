// Reachability in the browser: the page's own answer (navigator.onLine),
// which the browser keeps current; asking it is cheap and allocates nothing.
#include <emscripten.h>

#include "engine/device/Reachability.h"

namespace th {
namespace {

class BrowserOnlineSource final : public ReachabilitySource {
public:
    bool Query() override {
        // clang-format off
        return EM_ASM_INT({ return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0; }) != 0;
        // clang-format on
    }
};

} // namespace

std::unique_ptr<ReachabilitySource> MakeInterfaceSource() {
    return std::make_unique<BrowserOnlineSource>();
}

} // namespace th
