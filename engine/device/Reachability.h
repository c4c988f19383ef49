#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace th {

// Where the answer to "does the device have a network route?" comes from.
// It is asked on the monitor's worker thread, never in a frame.
class ReachabilitySource {
public:
    virtual ~ReachabilitySource() = default;
    // Asks the system now. Must not allocate: the worker runs while frames
    // that promise no allocation are counted.
    virtual bool Query() = 0;
    // A descriptor that turns readable when the answer may have changed, or
    // -1 when the source has none (then only the period asks again).
    virtual int ChangeDescriptor() const { return -1; }
    // Reads what made the change descriptor readable.
    virtual void DrainChanges() {}
};

// The machine's network interfaces, read over a netlink routing socket into
// a fixed buffer, with the kernel's link and address events as the change
// descriptor. Where no netlink socket can be opened it falls back to
// getifaddrs (which allocates, on the worker).
std::unique_ptr<ReachabilitySource> MakeInterfaceSource();

// The rule that turns one listing of the interfaces into an answer: some
// interface other than loopback is up and running and has an address that
// reaches past its own link (not 127/8, 169.254/16, ::1 or fe80::/10).
// Links and addresses may come in either order; nothing here allocates.
class InterfaceTally {
public:
    void Clear() { links_ = addressed_ = 0; }
    void AddLink(int index, unsigned flags);
    // `address` holds 4 bytes for AF_INET, 16 for AF_INET6; other families are ignored.
    void AddAddress(int index, int family, const unsigned char* address);
    bool Reachable() const;

private:
    // More interfaces than this are not looked at.
    static constexpr int kMax = 256;
    int up_[kMax] = {};
    int withAddress_[kMax] = {};
    int links_ = 0;
    int addressed_ = 0;
};

// Keeps the answer of a source fresh on a worker thread and publishes it in
// one atomic flag, so reading it each frame costs a load. The worker asks
// once a `period`, at once when the source reports a change, and on
// Refresh. The first answer is asked on the constructing thread, so it is
// right from the first read. Destruction stops and joins the worker at once.
class ReachabilityMonitor {
public:
    ReachabilityMonitor(std::unique_ptr<ReachabilitySource> source, std::chrono::milliseconds period);
    ~ReachabilityMonitor();
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    bool reachable() const { return reachable_.load(std::memory_order_acquire); }
    // Asks the worker to ask again now; returns at once. Without a worker
    // the source is asked on the calling thread.
    void Refresh();
    // How many answers have been published (the first one included).
    std::uint64_t answers() const { return answers_.load(std::memory_order_acquire); }
    // False when no worker could be started: the first answer then stays.
    bool running() const { return worker_.joinable(); }

private:
    void Run();
    void Publish(bool reachable);

    std::unique_ptr<ReachabilitySource> source_;
    int periodMs_;
    int wake_ = -1;
    std::atomic<bool> reachable_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> started_{false};
    std::atomic<std::uint64_t> answers_{0};
    std::thread worker_;
};

} // namespace th
