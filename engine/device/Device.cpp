#include "engine/device/Device.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <chrono>

namespace th {
namespace {
std::optional<bool> g_override;
bool g_cached = false;
std::chrono::steady_clock::time_point g_checkedAt{};
bool g_everChecked = false;

bool QueryInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        const unsigned flags = i->ifa_flags;
        found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return found;
}
} // namespace

bool Device::IsReachable() {
    if (g_override) return *g_override;
    const auto now = std::chrono::steady_clock::now();
    if (!g_everChecked || now - g_checkedAt > std::chrono::seconds(1)) {
        g_cached = QueryInterfaces();
        g_checkedAt = now;
        g_everChecked = true;
    }
    return g_cached;
}

void Device::SetReachabilityOverride(std::optional<bool> reachable) {
    g_override = reachable;
}

} // namespace th
