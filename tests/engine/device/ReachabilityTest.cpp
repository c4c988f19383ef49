/*
 * Tests reachability from the rule up to the device-wide flag. InterfaceTally decides from
 * interface flags and addresses whether there is a route; a source's Query gives one such answer;
 * ReachabilityMonitor owns a source, asks it once while being constructed and then lets a worker
 * thread ask again on a refresh, a reported change or the end of its period. Device keeps the
 * answer behind static calls, with an override that wins over it. Answers from the worker arrive
 * later, so tests wait for them with Eventually.
 */
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/Reachability.h"
#include "support/CountingAllocator.h"

namespace th {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until `done` holds; a worker answers within milliseconds.
template <class F> bool Eventually(F done) {
    // The deadline uses the steady clock, so setting the system time cannot stretch or cut it. The
    // condition is tested before the deadline, so one that already holds returns without sleeping,
    // and one that never holds fails the test instead of hanging it.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// One address as the tally receives it: bytes in network order, 4 for AF_INET and 16 for AF_INET6.
// Only the bare pointer is passed on, without a length, so the family must match the number of
// bytes.
struct Addr {
    int index;
    int family;
    std::vector<unsigned char> bytes;
};
std::vector<unsigned char> V4(int a, int b, int c, int d) {
    return {static_cast<unsigned char>(a), static_cast<unsigned char>(b), static_cast<unsigned char>(c),
            static_cast<unsigned char>(d)};
}
// Fills the front from head, the final byte from last and leaves zeros between: V6({0xfe, 0x80},
// 1) sets bytes 0 and 1, leaves thirteen zeros and puts 1 in byte 15. The head must not exceed 16
// entries, since the copy is unchecked.
std::vector<unsigned char> V6(std::initializer_list<int> head, int last) {
    std::vector<unsigned char> b(16, 0);
    int i = 0;
    for (int h : head)
        b[i++] = static_cast<unsigned char>(h);
    b[15] = static_cast<unsigned char>(last);
    return b;
}

TEST(InterfaceTally, AnInterfaceUpWithARoutableAddressIsANetworkRoute) {
    // Both flags are needed for a route; two rows below drop one each and expect false.
    constexpr unsigned kUp = IFF_UP | IFF_RUNNING;
    struct Case {
        const char* what;
        std::vector<std::pair<int, unsigned>> links;
        std::vector<Addr> addresses;
        bool reachable;
    };
    const std::vector<Case> cases = {
        {"nothing at all", {}, {}, false},
        {"loopback only", {{1, kUp | IFF_LOOPBACK}}, {{1, AF_INET, V4(127, 0, 0, 1)}}, false},
        {"a routable address on loopback", {{1, kUp | IFF_LOOPBACK}}, {{1, AF_INET, V4(10, 1, 2, 3)}}, false},
        {"ethernet with an IPv4 address", {{1, kUp | IFF_LOOPBACK}, {2, kUp}}, {{2, AF_INET, V4(192, 0, 2, 2)}}, true},
        {"the address listed before its link", {{2, kUp}}, {{2, AF_INET, V4(10, 0, 0, 7)}}, true},
        {"a global IPv6 address", {{3, kUp}}, {{3, AF_INET6, V6({0x20, 0x01, 0x0d, 0xb8}, 1)}}, true},
        {"up but not running (no carrier)", {{2, IFF_UP}}, {{2, AF_INET, V4(192, 0, 2, 2)}}, false},
        {"administratively down", {{2, IFF_RUNNING}}, {{2, AF_INET, V4(192, 0, 2, 2)}}, false},
        {"up with no address", {{2, kUp}}, {}, false},
        {"only a link-local IPv6 address", {{2, kUp}}, {{2, AF_INET6, V6({0xfe, 0x80}, 1)}}, false},
        {"only a self-assigned IPv4 address", {{2, kUp}}, {{2, AF_INET, V4(169, 254, 3, 4)}}, false},
        {"the address is on another, down interface", {{2, kUp}, {3, 0}}, {{3, AF_INET, V4(192, 0, 2, 9)}}, false},
        {"an unknown family is ignored", {{2, kUp}}, {{2, 17, V4(192, 0, 2, 2)}}, false},
        {"unspecified addresses", {{2, kUp}}, {{2, AF_INET, V4(0, 0, 0, 0)}, {2, AF_INET6, V6({}, 0)}}, false},
        {"the IPv6 loopback address", {{2, kUp}}, {{2, AF_INET6, V6({}, 1)}}, false},
    };
    InterfaceTally tally;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One tally serves all the cases, so Clear must forget the links and addresses of the case
        // before.
        tally.Clear();
        // Addresses go in before links, so the tally has to keep an address until its interface's
        // flags are known and match the two by index. With link 2 up but bare, and the only
        // address on link 3 with flags 0, the answer must be false.
        for (const Addr& a : c.addresses)
            tally.AddAddress(a.index, a.family, a.bytes.data());
        for (const auto& [index, flags] : c.links)
            tally.AddLink(index, flags);
        EXPECT_EQ(tally.Reachable(), c.reachable);
    }
}

// A source of the test's own: its answer is set by the test, and a write to
// its event descriptor reports a change.
class FakeSource : public ReachabilitySource {
public:
    // State the test shares with the worker's thread, hence the atomics. The source holds only a
    // reference, so each test declares this before its monitor: the monitor is then destroyed
    // first, and the descriptor closes after the worker has gone.
    struct Shared {
        std::atomic<bool> answer{true};
        std::atomic<int> queries{0};
        std::atomic<int> drains{0};
        int changes = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ~Shared() { close(changes); }
        // Adds 1 to the eventfd counter, which keeps the descriptor readable until it is drained.
        // Returns void because a fatal gtest assertion needs that.
        void Change() const {
            const std::uint64_t one = 1;
            ASSERT_EQ(write(changes, &one, sizeof one), static_cast<ssize_t>(sizeof one));
        }
    };
    FakeSource(Shared& shared, bool withChanges) : shared_(shared), withChanges_(withChanges) {}
    bool Query() override {
        ++shared_.queries;
        return shared_.answer.load();
    }
    // Without changes it gives -1, which leaves the monitor with its period and refreshes.
    int ChangeDescriptor() const override { return withChanges_ ? shared_.changes : -1; }
    // One read takes the whole counter and resets it to zero, so several changes may be drained at
    // once. The descriptor is non-blocking: a read with nothing pending fails the assertion
    // instead of blocking the worker.
    void DrainChanges() override {
        std::uint64_t n = 0;
        ASSERT_EQ(read(shared_.changes, &n, sizeof n), static_cast<ssize_t>(sizeof n));
        ++shared_.drains;
    }

private:
    Shared& shared_;
    bool withChanges_;
};

TEST(ReachabilityMonitor, TheFirstAnswerIsThereAtOnceAndTheWorkerFollowsTheSystem) {
    FakeSource::Shared shared;
    shared.answer = false;
    // A period far beyond the test: only a refresh or a change asks again.
    ReachabilityMonitor monitor(std::make_unique<FakeSource>(shared, true), 1h);
    ASSERT_TRUE(monitor.running());
    EXPECT_FALSE(monitor.reachable()) << "asked before the constructor returned";
    EXPECT_EQ(monitor.answers(), 1u);

    // The new answer is stored before the refresh; the other way round the worker could read the
    // old one and then sleep for the hour.
    shared.answer = true;
    monitor.Refresh();
    EXPECT_TRUE(Eventually([&] { return monitor.reachable(); })) << "a refresh asks again";

    shared.answer = false;
    shared.Change();
    EXPECT_TRUE(Eventually([&] { return !monitor.reachable(); })) << "a reported change asks again";
    EXPECT_EQ(shared.drains.load(), 1) << "the change was read, so it does not wake the worker forever";
    // A descriptor left readable would make the worker ask again and again, and the count would
    // grow during the pause.
    const int queries = shared.queries.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(shared.queries.load(), queries) << "no change, no refresh: the worker sleeps";
}

TEST(ReachabilityMonitor, AsksAgainEachPeriodWithoutAChangeDescriptor) {
    FakeSource::Shared shared;
    ReachabilityMonitor monitor(std::make_unique<FakeSource>(shared, false), 2ms);
    EXPECT_TRUE(monitor.reachable());
    shared.answer = false;
    EXPECT_TRUE(Eventually([&] { return !monitor.reachable(); }));
    // More than 5 answers means the constructor's one and at least five from the worker, with no
    // refresh to cause them.
    EXPECT_TRUE(Eventually([&] { return monitor.answers() > 5; }));
}

TEST(ReachabilityMonitor, StopsAtOnceWhateverItsPeriod) {
    // Each worker sleeps for an hour unless destruction wakes it; a stop
    // that did not would hang this test.
    FakeSource::Shared shared;
    // The first four rounds already cover each pairing: with and without a change descriptor, with
    // and without a pending refresh.
    for (int i = 0; i < 20; ++i) {
        ReachabilityMonitor monitor(std::make_unique<FakeSource>(shared, i % 2 == 0), 1h);
        if (i % 3 == 0) monitor.Refresh(); // stopping while a refresh is pending
    }
    // Each constructor asks once, which gives 20. A pending refresh may or may not be answered
    // before the stop, so only the lower bound is fixed.
    EXPECT_GE(shared.queries.load(), 20);
}

// The worker leaves the process's signals to the main thread: an interrupt
// must reach the game's handler, not wake a poll.
TEST(ReachabilityMonitor, TheWorkerBlocksTheProcesssSignals) {
    FakeSource::Shared shared;
    ReachabilityMonitor monitor(std::make_unique<FakeSource>(shared, false), 1h);
    std::string blocked;
    // Linux lists one directory per thread here; comm holds the thread's name and status its
    // blocked signals as a hexadecimal mask.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "reachability") continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigBlk:", 0) == 0) blocked = line.substr(7);
    }
    ASSERT_FALSE(blocked.empty()) << "no thread named reachability";
    // The text still begins with the tab after the label, which stoull skips. Signal n is bit n -
    // 1, so SIGINT, number 2, is mask 0x2.
    const unsigned long long mask = std::stoull(blocked, nullptr, 16);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        EXPECT_TRUE(mask & (1ull << (signal - 1))) << "signal " << signal;
    sigset_t mine;
    // With a null new set the call changes nothing and only reads the current mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &mine);
    EXPECT_FALSE(sigismember(&mine, SIGINT)) << "the creating thread's mask is restored";
}

// The machine's own listing over netlink agrees with the C library's, read
// by the same rule, and asking it allocates nothing once its buffers exist.
TEST(InterfaceSource, AgreesWithTheCLibraryAndAllocatesNothing) {
    InterfaceTally tally;
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    // The list has an entry per address, so the same link can be added several times with the same
    // index. An entry may also have no address at all, hence the null checks.
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        const int index = static_cast<int>(if_nametoindex(i->ifa_name));
        tally.AddLink(index, i->ifa_flags);
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
            tally.AddAddress(
                index, AF_INET,
                reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr));
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET6)
            tally.AddAddress(
                index, AF_INET6,
                reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr));
    }
    freeifaddrs(list);

    auto source = MakeInterfaceSource();
    // The first query stays outside the count, since it may still create the buffers.
    EXPECT_EQ(source->Query(), tally.Reachable());
    test::AllocationCounter allocations;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(source->Query(), tally.Reachable());
    EXPECT_EQ(allocations.count(), 0u);
}

TEST(InterfaceSource, AWorkerAskingAllTheTimeAllocatesNothing) {
    ReachabilityMonitor monitor(MakeInterfaceSource(), 1ms);
    // Lets the worker get past its first queries before counting starts.
    ASSERT_TRUE(Eventually([&] { return monitor.answers() > 3; }));
    test::AllocationCounter allocations; // counts the worker's thread too
    const auto before = monitor.answers();
    ASSERT_TRUE(Eventually([&] { return monitor.answers() > before + 20; }));
    EXPECT_EQ(allocations.count(), 0u);
}

// The threads of this process.
int Threads() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST(Device, ReadingReachabilityIsAFlagAndForcingItStillWorks) {
    auto source = MakeInterfaceSource();
    // A separate source gives the expected answer, independent of the state Device keeps.
    const bool machine = source->Query();

    Device::SetReachabilityOverride(false);
    EXPECT_FALSE(Device::IsReachable());
    Device::SetReachabilityOverride(true);
    EXPECT_TRUE(Device::IsReachable());

    Device::SetReachabilityOverride(std::nullopt);
    EXPECT_EQ(Device::IsReachable(), machine) << "the machine's answer once nothing is forced";
    {
        // The question just above has the worker running already, so starting its thread is not
        // counted.
        test::AllocationCounter allocations;
        for (int i = 0; i < 50; ++i) {
            Device::RefreshReachability();
            EXPECT_EQ(Device::IsReachable(), machine);
            // The pause gives the worker time to answer, so its allocations would fall inside the
            // count.
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(allocations.count(), 0u) << "the reads, and the worker answering the refreshes";
    }
    // Stopping joins the worker's thread; the next question starts one again.
    const int withWorker = Threads();
    Device::StopReachability();
    EXPECT_EQ(Threads(), withWorker - 1);
    EXPECT_EQ(Device::IsReachable(), machine);
    EXPECT_EQ(Threads(), withWorker);
    Device::StopReachability();
    Device::SetReachabilityOverride(false);
    EXPECT_FALSE(Device::IsReachable());
    // The worker was stopped and the answer forced before this question, so the thread count must
    // stay one lower.
    EXPECT_EQ(Threads(), withWorker - 1) << "a forced answer starts no worker";
    Device::SetReachabilityOverride(std::nullopt);
}

} // namespace
} // namespace th
