// A monitor whose worker cannot start (as in the browser build, which has no
// threads and no eventfd) still answers a refresh, asking on the caller.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "engine/device/Reachability.h"

namespace th {
namespace {

struct Answer {
    std::atomic<bool> reachable{false};
    std::atomic<int> queries{0};
};

class ScriptedSource final : public ReachabilitySource {
public:
    explicit ScriptedSource(Answer& answer) : answer_(answer) {}
    bool Query() override {
        ++answer_.queries;
        return answer_.reachable.load();
    }

private:
    Answer& answer_;
};

// While alive, no new file descriptor can be opened: the monitor's eventfd
// fails as on a system without one.
class NoNewDescriptors {
public:
    NoNewDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int next = dup(0);
        if (next >= 0) close(next);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(next >= 0 ? next : 0);
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoNewDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST(ReachabilityMonitor, WithoutAWorkerARefreshAsksTheSourceOnTheCaller) {
    Answer answer;
    auto source = std::make_unique<ScriptedSource>(answer);
    // Asked once before the limit, as the monitor asks it: the undefined-
    // behaviour sanitizer checks a virtual object's type the first time
    // through a pipe, which the limit would refuse (and it would call the
    // object invalid).
    static_cast<ReachabilitySource&>(*source).Query();
    answer.queries = 0;
    std::unique_ptr<ReachabilityMonitor> monitor;
    {
        NoNewDescriptors limit;
        monitor = std::make_unique<ReachabilityMonitor>(std::move(source), std::chrono::hours(1));
    }
    ASSERT_FALSE(monitor->running()) << "the eventfd should have failed";
    EXPECT_FALSE(monitor->reachable());
    EXPECT_EQ(answer.queries.load(), 1);

    answer.reachable = true;
    monitor->Refresh();
    EXPECT_TRUE(monitor->reachable()) << "the refresh is answered before it returns";
    EXPECT_EQ(monitor->answers(), 2u);

    answer.reachable = false;
    monitor->Refresh();
    EXPECT_FALSE(monitor->reachable());

    monitor.reset();
    EXPECT_EQ(answer.queries.load(), 3) << "stopping asks nothing more";
}

} // namespace
} // namespace th
