#include "engine/device/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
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

// ------------------------------------------------------- the interface source

namespace {

// Only where no netlink socket exists: the C library's listing, which
// allocates (on the worker, never in a frame).
bool QueryIfaddrs() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    InterfaceTally tally;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        const int index = static_cast<int>(if_nametoindex(i->ifa_name));
        tally.AddLink(index, i->ifa_flags);
        if (!i->ifa_addr) continue;
        if (i->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            tally.AddAddress(index, AF_INET, reinterpret_cast<const unsigned char*>(&in->sin_addr));
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            tally.AddAddress(index, AF_INET6, reinterpret_cast<const unsigned char*>(&in6->sin6_addr));
        }
    }
    freeifaddrs(list);
    return tally.Reachable();
}

class InterfaceSource final : public ReachabilitySource {
public:
    InterfaceSource() {
        query_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (query_ >= 0) {
            // A kernel that never answers must not hold the worker (and the
            // game's exit) forever.
            timeval timeout{1, 0};
            setsockopt(query_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            sockaddr_nl local{};
            local.nl_family = AF_NETLINK;
            if (bind(query_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) Close(query_);
        }
        if (query_ < 0) Log::Warning("Reachability: no netlink socket; listing the interfaces with getifaddrs");

        events_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (events_ >= 0) {
            sockaddr_nl groups{};
            groups.nl_family = AF_NETLINK;
            groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
            if (bind(events_, reinterpret_cast<sockaddr*>(&groups), sizeof groups) != 0) Close(events_);
        }
    }
    ~InterfaceSource() override {
        Close(query_);
        Close(events_);
    }

    bool Query() override {
        if (query_ < 0) return QueryIfaddrs();
        tally_.Clear();
        // A listing cut short keeps the last answer rather than guessing.
        if (!Dump(RTM_GETLINK) || !Dump(RTM_GETADDR)) return last_;
        last_ = tally_.Reachable();
        return last_;
    }

    int ChangeDescriptor() const override { return events_; }

    void DrainChanges() override {
        // What changed does not matter: the next Query lists everything.
        // An overrun (ENOBUFS) only means more changes than were kept.
        for (int i = 0; i < 64; ++i) {
            const ssize_t n = recv(events_, buffer_, sizeof buffer_, MSG_DONTWAIT);
            if (n < 0 && errno != ENOBUFS && errno != EINTR) return;
        }
    }

private:
    static void Close(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    // One dump request; its answers land in buffer_ and are tallied.
    bool Dump(std::uint16_t type) {
        struct {
            nlmsghdr header;
            rtgenmsg body;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = type;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = ++sequence_;
        request.body.rtgen_family = AF_UNSPEC;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (sendto(query_, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
            return false;
        for (;;) {
            sockaddr_nl from{};
            iovec io{buffer_, sizeof buffer_};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            const ssize_t n = recvmsg(query_, &message, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (message.msg_flags & MSG_TRUNC) return false;
            // Only the kernel answers on this socket.
            if (from.nl_pid != 0) continue;
            int left = static_cast<int>(n);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer_); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_seq != sequence_) continue; // the tail of an earlier, abandoned dump
                if (h->nlmsg_type == NLMSG_DONE) return true;
                if (h->nlmsg_type == NLMSG_ERROR) return false;
                if (h->nlmsg_type == RTM_NEWLINK && h->nlmsg_len >= NLMSG_LENGTH(sizeof(ifinfomsg))) {
                    const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
                    tally_.AddLink(link->ifi_index, link->ifi_flags);
                } else if (h->nlmsg_type == RTM_NEWADDR && h->nlmsg_len >= NLMSG_LENGTH(sizeof(ifaddrmsg))) {
                    TallyAddress(h);
                }
            }
        }
    }

    void TallyAddress(nlmsghdr* h) {
        auto* address = static_cast<ifaddrmsg*>(NLMSG_DATA(h));
        const unsigned size = address->ifa_family == AF_INET ? 4 : address->ifa_family == AF_INET6 ? 16 : 0;
        if (size == 0) return;
        int left = static_cast<int>(IFA_PAYLOAD(h));
        for (rtattr* a = IFA_RTA(address); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
            if ((a->rta_type == IFA_ADDRESS || a->rta_type == IFA_LOCAL) && RTA_PAYLOAD(a) >= size) {
                tally_.AddAddress(static_cast<int>(address->ifa_index), address->ifa_family,
                                  static_cast<const unsigned char*>(RTA_DATA(a)));
            }
        }
    }

    int query_ = -1;
    int events_ = -1;
    std::uint32_t sequence_ = 0;
    bool last_ = false;
    InterfaceTally tally_;
    alignas(nlmsghdr) unsigned char buffer_[32768];
};

} // namespace

std::unique_ptr<ReachabilitySource> MakeInterfaceSource() {
    return std::make_unique<InterfaceSource>();
}

// ------------------------------------------------------- ReachabilityMonitor

ReachabilityMonitor::ReachabilityMonitor(std::unique_ptr<ReachabilitySource> source, std::chrono::milliseconds period)
    : source_(std::move(source)),
      periodMs_(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(period.count(), 1, INT_MAX))) {
    Publish(source_->Query());
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        Log::Warning(std::string("Reachability: no worker (eventfd: ") + std::strerror(errno) +
                     "); the first answer stays");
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
        Log::Warning(std::string("Reachability: no worker (") + e.what() + "); the first answer stays");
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
    if (wake_ < 0) return;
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
