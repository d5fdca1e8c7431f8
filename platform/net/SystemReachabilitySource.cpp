/*
 * Runs one thread that sleeps in poll on two descriptors: an eventfd that the public calls ring
 * and a netlink socket that the kernel rings on link, address and route changes. Callers only fill
 * lists under the mutex; the thread swaps them out, evaluates hosts without the lock and posts
 * results to the main queue. The evaluator is replaceable and runs on that thread, so a slow name
 * lookup delays other reports but not a caller of watch.
 */
#include "net/SystemReachabilitySource.h"

#include "dispatch/Queue.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace net {
namespace {
// Connecting a datagram socket only asks the kernel for a route.
bool routes(const sockaddr* address, socklen_t length) {
    int fd = ::socket(address->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool routed = ::connect(fd, address, length) == 0;
    ::close(fd);
    return routed;
}

int openNetlink() {
    // Nonblocking, because run reads until nothing is left; a blocking socket would hang the
    // thread on the read after the last message.
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        return -1;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // -1 leaves the source working without kernel events: hosts are then read again only
        // through networkMayHaveChanged.
        return -1;
    }
    return fd;
}
} // namespace

SystemReachabilitySource::SystemReachabilitySource(Evaluator evaluate)
    : evaluate_(std::move(evaluate)), netlink_(openNetlink()), wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without a way to wake the thread nothing could be watched: the source then stays silent.
    if (wakeup_ >= 0) {
        // Started in the body, when the mutex and lists declared after thread_ already exist.
        thread_ = std::thread([this] { run(); });
    }
}

SystemReachabilitySource::~SystemReachabilitySource() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    // The join comes before the closes, since the thread still polls both descriptors.
    if (thread_.joinable()) {
        thread_.join();
    }
    if (netlink_ >= 0) {
        ::close(netlink_);
    }
    if (wakeup_ >= 0) {
        ::close(wakeup_);
    }
}

void SystemReachabilitySource::watch(const std::string& host, Callback onChange) {
    {
        std::lock_guard lock(mutex_);
        added_.push_back({host, std::move(onChange), std::nullopt});
    }
    wake();
}

void SystemReachabilitySource::networkMayHaveChanged(std::function<void()> done) {
    {
        std::lock_guard lock(mutex_);
        recheck_ = true;
        if (done) {
            done_.push_back(std::move(done));
        }
    }
    wake();
}

void SystemReachabilitySource::wake() {
    // The eventfd adds writes up, so many wakes before the thread looks cost one pass.
    std::uint64_t one = 1;
    if (wakeup_ >= 0) {
        (void)::write(wakeup_, &one, sizeof one);
    }
}

void SystemReachabilitySource::run() {
    for (;;) {
        pollfd fds[2] = {{wakeup_, POLLIN, 0}, {netlink_, POLLIN, 0}};
        int count = netlink_ >= 0 ? 2 : 1;
        if (::poll(fds, count, -1) < 0 && errno != EINTR) {
            return;
        }
        // Drained before the lists are taken: a wake that comes later stays in the counter and
        // ends the next poll at once. The other way round, a watcher added between the two steps
        // could wait unnoticed.
        std::uint64_t drained = 0;
        (void)::read(wakeup_, &drained, sizeof drained);
        bool changed = false;
        if (netlink_ >= 0 && (fds[1].revents & POLLIN) != 0) {
            // Which change it was does not matter: every watched host is read again.
            char buffer[8192];
            while (::recv(netlink_, buffer, sizeof buffer, 0) > 0) {
                changed = true;
            }
        }

        std::vector<Watcher> added;
        std::vector<std::function<void()>> done;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            added.swap(added_);
            done.swap(done_);
            changed = changed || recheck_;
            recheck_ = false;
        }
        if (changed) {
            for (auto& watcher : watchers_) {
                ReachabilityFlags flags = evaluate_(watcher.host);
                // After a change from reachable to 0 one report goes out; a second reading of 0
                // equals last and stays silent.
                if (flags != watcher.last) {
                    watcher.last = flags;
                    dispatch::Queue::main().async([callback = watcher.onChange, flags] { callback(flags); });
                }
            }
        }
        // A new watcher's first reading is its baseline, never a report.
        for (auto& watcher : added) {
            watcher.last = evaluate_(watcher.host);
            watchers_.push_back(std::move(watcher));
        }
        for (auto& callback : done) {
            dispatch::Queue::main().async(std::move(callback));
        }
    }
}

std::optional<ReachabilityFlags> SystemReachabilitySource::flagsForAnyAddress() {
    // Documentation-only addresses: a route to them is a route to anywhere.
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(9);
    ::inet_pton(AF_INET, "192.0.2.1", &v4.sin_addr);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(9);
    ::inet_pton(AF_INET6, "2001:db8::1", &v6.sin6_addr);

    // routes answers false both for no route and for no socket; this probe tells them apart, so a
    // process out of descriptors gets nullopt instead of 0.
    int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return std::nullopt;
    }
    ::close(probe);
    bool routed =
        routes(reinterpret_cast<sockaddr*>(&v4), sizeof v4) || routes(reinterpret_cast<sockaddr*>(&v6), sizeof v6);
    return routed ? ReachabilityFlag::reachable : 0;
}

ReachabilityFlags SystemReachabilitySource::routeFlags(const std::string& host) {
    if (host.empty()) {
        return 0;
    }
    addrinfo hints{};
    // The family stays unspecified, so both IPv4 and IPv6 addresses are tried; naming one socket
    // type keeps an address from being listed once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), "9", &hints, &found) != 0) {
        return 0;
    }
    bool routed = false;
    for (addrinfo* entry = found; entry != nullptr && !routed; entry = entry->ai_next) {
        routed = routes(entry->ai_addr, entry->ai_addrlen);
    }
    ::freeaddrinfo(found);
    return routed ? ReachabilityFlag::reachable : 0;
}

} // namespace net
