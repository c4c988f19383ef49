#include "engine/device/Reachability.h"

#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"

namespace th {

// ------------------------------------------------------------ InterfaceTally

namespace {
bool Contains(const int* list, int count, int value) {
    return std::find(list, list + count, value) != list + count;
}

bool ReachesPastItsLink(int family, const unsigned char* a) {
    if (family == AF_INET) {
        if (a[0] == 127 || (a[0] == 169 && a[1] == 254)) return false;
        return a[0] || a[1] || a[2] || a[3];
    }
    if (family == AF_INET6) {
        if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return false; // fe80::/10
        static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        static constexpr unsigned char kAny[16] = {};
        return std::memcmp(a, kLoopback, 16) != 0 && std::memcmp(a, kAny, 16) != 0;
    }
    return false;
}
} // namespace

void InterfaceTally::AddLink(int index, unsigned flags) {
    const bool up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    if (up && links_ < kMax && !Contains(up_, links_, index)) up_[links_++] = index;
}

void InterfaceTally::AddAddress(int index, int family, const unsigned char* address) {
    if (!address || !ReachesPastItsLink(family, address)) return;
    if (addressed_ < kMax && !Contains(withAddress_, addressed_, index)) withAddress_[addressed_++] = index;
}

bool InterfaceTally::Reachable() const {
    for (int i = 0; i < links_; ++i)
        if (Contains(withAddress_, addressed_, up_[i])) return true;
    return false;
}

// ------------------------------------------------------- ReachabilityMonitor

ReachabilityMonitor::ReachabilityMonitor(std::unique_ptr<ReachabilitySource> source, std::chrono::milliseconds period)
    : source_(std::move(source)),
      periodMs_(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(period.count(), 1, INT_MAX))) {
    Publish(source_->Query());
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        Log::Warning(std::string("Reachability: no worker (eventfd: ") + std::strerror(errno) +
                     "); a refresh asks on the caller");
        return;
    }
    // The process's signals (an interrupt, a termination) are the main
    // thread's to hear: the worker starts with them blocked.
    sigset_t quiet, previous;
    sigemptyset(&quiet);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGCHLD})
        sigaddset(&quiet, signal);
    pthread_sigmask(SIG_BLOCK, &quiet, &previous);
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        Log::Warning(std::string("Reachability: no worker (") + e.what() + "); a refresh asks on the caller");
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!worker_.joinable()) return;
    // The new thread's own start-up (the runtime's bookkeeping, a sanitizer's)
    // is over before this returns, so none of it lands in a later frame.
    started_.wait(false, std::memory_order_acquire);
}

ReachabilityMonitor::~ReachabilityMonitor() {
    stop_.store(true, std::memory_order_release);
    Refresh();
    if (worker_.joinable()) worker_.join();
    if (wake_ >= 0) close(wake_);
}

void ReachabilityMonitor::Refresh() {
    // No worker (a platform without threads or eventfd, like the browser):
    // the source is asked here, so a refresh still brings the news.
    if (!worker_.joinable()) {
        if (!stop_.load(std::memory_order_acquire)) Publish(source_->Query());
        return;
    }
    const std::uint64_t one = 1;
    // The counter only fails when it is full, and then a wake is pending anyway.
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void ReachabilityMonitor::Publish(bool reachable) {
    reachable_.store(reachable, std::memory_order_release);
    answers_.fetch_add(1, std::memory_order_acq_rel);
}

void ReachabilityMonitor::Run() {
    pthread_setname_np(pthread_self(), "reachability"); // as thread listings show it
    started_.store(true, std::memory_order_release);
    started_.notify_one();
    pollfd fds[2] = {{wake_, POLLIN, 0}, {source_->ChangeDescriptor(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    while (!stop_.load(std::memory_order_acquire)) {
        const int ready = poll(fds, count, periodMs_);
        if (stop_.load(std::memory_order_acquire)) break;
        if (ready < 0) {
            if (errno == EINTR) continue;
            // Not expected; pause rather than spin, briefly enough for a stop.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(periodMs_, 100)));
        } else if (ready > 0) {
            if (fds[0].revents & POLLIN) {
                std::uint64_t wakes = 0;
                [[maybe_unused]] const ssize_t read_ = read(wake_, &wakes, sizeof wakes);
            }
            if (count == 2 && fds[1].revents) {
                if (fds[1].revents & (POLLHUP | POLLNVAL))
                    fds[1].fd = -1; // gone: the period still asks
                else
                    source_->DrainChanges();
            }
        }
        Publish(source_->Query());
    }
}

} // namespace th
