#pragma once
#include <optional>

namespace th {

// Facts about the device the game runs on.
class Device {
public:
    // Whether the machine has a network route: some interface other than
    // loopback is up with an address. Cheap enough to ask every frame (the
    // answer is cached for a second).
    static bool IsReachable();
    // Forces the answer (the runner's --offline / --online); nullopt asks the machine again.
    static void SetReachabilityOverride(std::optional<bool> reachable);
};

} // namespace th
