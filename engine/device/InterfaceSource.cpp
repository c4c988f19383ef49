// The desktop's reachability source: the machine's network interfaces
// (the web build has its own in engine/platform/web).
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

// ------------------------------------------------------- the interface source

namespace {

// Only where no netlink socket exists: the C library's listing, which
// allocates (on the worker, never in a frame).
bool QueryIfaddrs() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    // getifaddrs repeats an interface for each of its addresses; the tally ignores an index it
    // already holds.
    InterfaceTally tally;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        const int index = static_cast<int>(if_nametoindex(i->ifa_name));
        tally.AddLink(index, i->ifa_flags);
        // An interface without an address has a null ifa_addr. Its link is already tallied, but
        // without an address it cannot make the answer true.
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

// Lists links and addresses over one netlink socket and hears change events on another, so events
// never mix with the answers to a request. Dump and DrainChanges share buffer_, and the tally is
// reused between queries, so calls must not overlap.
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
            // Binding with nl_pid left at 0 lets the kernel choose a unique port id. If it fails,
            // Close leaves query_ at -1, which is what sends Query to getifaddrs.
            if (bind(query_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) Close(query_);
        }
        if (query_ < 0) Log::Warning("Reachability: no netlink socket; listing the interfaces with getifaddrs");

        events_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (events_ >= 0) {
            sockaddr_nl groups{};
            groups.nl_family = AF_NETLINK;
            // Links going up or down and IPv4 or IPv6 addresses coming or going are the two halves
            // of the tally's rule. If this bind fails, ChangeDescriptor returns -1 and only the
            // monitor's period and refreshes ask again.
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
        // Both dumps add to the same tally, so it is emptied once before the pair and not between
        // them.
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
            // An empty socket gives EAGAIN, which ends the drain. The bound of 64 reads keeps a
            // steady stream of events from holding the worker; whatever is left keeps the
            // descriptor readable, so the next poll wakes at once.
            const ssize_t n = recv(events_, buffer_, sizeof buffer_, MSG_DONTWAIT);
            if (n < 0 && errno != ENOBUFS && errno != EINTR) return;
        }
    }

private:
    // Takes the descriptor by reference so the member itself becomes -1. The destructor can then
    // call it again after a failed bind without closing a number that may have been reused.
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
        // The size includes the struct's padding: a 16-byte header and a 1-byte body come to 20
        // bytes.
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = type;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        // Each dump gets its own number, so the address dump cannot take in leftovers of a link
        // dump that timed out.
        request.header.nlmsg_seq = ++sequence_;
        // No particular family: one address dump brings both IPv4 and IPv6.
        request.body.rtgen_family = AF_UNSPEC;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (sendto(query_, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
            return false;
        // A dump may span several datagrams, so reading goes on until NLMSG_DONE. The one-second
        // timeout applies to each receive, not to the whole dump, and ends it with false.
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
            // The datagram was larger than buffer_ and its end is lost, so the listing is
            // incomplete and the caller falls back to the last answer.
            if (message.msg_flags & MSG_TRUNC) return false;
            // Only the kernel answers on this socket.
            if (from.nl_pid != 0) continue;
            // Signed because NLMSG_NEXT subtracts each message's aligned length, which can take it
            // below zero after the last one; NLMSG_OK then ends the walk.
            int left = static_cast<int>(n);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer_); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_seq != sequence_) continue; // the tail of an earlier, abandoned dump
                if (h->nlmsg_type == NLMSG_DONE) return true;
                if (h->nlmsg_type == NLMSG_ERROR) return false;
                // The length is checked before the body is read as an ifinfomsg, so a short
                // message is skipped.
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
        // The address length in bytes for the two families the tally knows; 0 marks any other
        // family, which is skipped.
        const unsigned size = address->ifa_family == AF_INET ? 4 : address->ifa_family == AF_INET6 ? 16 : 0;
        if (size == 0) return;
        int left = static_cast<int>(IFA_PAYLOAD(h));
        for (rtattr* a = IFA_RTA(address); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
            // On a point-to-point link IFA_ADDRESS is the peer and IFA_LOCAL the interface's own
            // address, so either may count. When both do, the index is still stored once. The
            // payload check guarantees the 4 or 16 bytes AddAddress reads.
            if ((a->rta_type == IFA_ADDRESS || a->rta_type == IFA_LOCAL) && RTA_PAYLOAD(a) >= size) {
                tally_.AddAddress(static_cast<int>(address->ifa_index), address->ifa_family,
                                  static_cast<const unsigned char*>(RTA_DATA(a)));
            }
        }
    }

    int query_ = -1;
    int events_ = -1;
    std::uint32_t sequence_ = 0;
    // Stays false until a first listing completes, so a failed first query answers "not
    // reachable".
    bool last_ = false;
    InterfaceTally tally_;
    // Aligned because the received bytes are read in place as nlmsghdr.
    alignas(nlmsghdr) unsigned char buffer_[32768];
};

} // namespace

std::unique_ptr<ReachabilitySource> MakeInterfaceSource() {
    return std::make_unique<InterfaceSource>();
}

} // namespace th
