#pragma once
#include <optional>

namespace th {

// Facts about the device the game runs on. Main thread only.
class Device {
public:
    // Whether the machine has a network route: some interface other than
    // loopback is up and running with an address that reaches past its own
    // link. A worker keeps the answer fresh (the kernel's interface events,
    // and a listing a second), so this only reads a flag: cheap every frame,
    // and it allocates nothing. The first call starts the worker.
    static bool IsReachable();
    // Forces the answer (the runner's --offline / --online); nullopt asks the
    // machine again. A forced answer starts no worker.
    static void SetReachabilityOverride(std::optional<bool> reachable);
    // Asks the machine again now, off the frame (after a resume, say); the
    // flag follows once the worker has the answer.
    static void RefreshReachability();
    // Stops and joins the worker; the next IsReachable starts a new one.
    // Process exit does this too.
    static void StopReachability();
};

} // namespace th
