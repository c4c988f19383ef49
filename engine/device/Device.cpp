#include "engine/device/Device.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "engine/device/Reachability.h"

namespace th {
namespace {
// -1: ask the machine; 0 or 1: the forced answer.
std::atomic<int> g_override{-1};

// The worker lives from the first unforced question to StopReachability or
// the end of the process, whichever comes first.
struct Watch {
    std::unique_ptr<ReachabilityMonitor> monitor;
    bool over = false; // the process is ending: no new worker
    bool last = false;
    ~Watch() {
        monitor.reset();
        over = true;
    }
};
Watch g_watch;

ReachabilityMonitor* Monitor() {
    if (!g_watch.monitor && !g_watch.over)
        g_watch.monitor = std::make_unique<ReachabilityMonitor>(MakeInterfaceSource(), std::chrono::seconds(1));
    return g_watch.monitor.get();
}
} // namespace

bool Device::IsReachable() {
    const int forced = g_override.load(std::memory_order_relaxed);
    if (forced >= 0) return forced == 1;
    if (ReachabilityMonitor* m = Monitor()) g_watch.last = m->reachable();
    return g_watch.last;
}

void Device::SetReachabilityOverride(std::optional<bool> reachable) {
    g_override.store(reachable ? (*reachable ? 1 : 0) : -1, std::memory_order_relaxed);
    if (!reachable) RefreshReachability();
}

void Device::RefreshReachability() {
    if (g_watch.monitor) g_watch.monitor->Refresh();
}

void Device::StopReachability() {
    g_watch.monitor.reset();
}

} // namespace th
