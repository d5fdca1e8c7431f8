/*
 * Keeps watchers in a list and lets the caller play the network: a report runs the callbacks
 * registered for that exact host, on the caller's thread. One mutex guards both the watcher list
 * and the any-address flags. Past reports are not remembered, so a later watcher hears only later
 * ones.
 */
#include "net/ScriptedReachabilitySource.h"

namespace net {

void ScriptedReachabilitySource::watch(const std::string& host, Callback onChange) {
    std::lock_guard lock(mutex_);
    watchers_.push_back({host, std::move(onChange)});
}

std::optional<ReachabilityFlags> ScriptedReachabilitySource::flagsForAnyAddress() {
    std::lock_guard lock(mutex_);
    return anyAddressFlags_;
}

void ScriptedReachabilitySource::setFlagsForAnyAddress(std::optional<ReachabilityFlags> flags) {
    std::lock_guard lock(mutex_);
    anyAddressFlags_ = flags;
}

void ScriptedReachabilitySource::report(const std::string& host, ReachabilityFlags flags) {
    // The copies stay valid even if a callback's own watch call reallocates the list.
    std::vector<Callback> callbacks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& watcher : watchers_) {
            if (watcher.host == host) {
                callbacks.push_back(watcher.onChange);
            }
        }
    }
    // Outside the lock: a callback may start another watcher.
    for (const auto& callback : callbacks) {
        callback(flags);
    }
}

std::vector<std::string> ScriptedReachabilitySource::watchedHosts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> hosts;
    for (const auto& watcher : watchers_) {
        hosts.push_back(watcher.host);
    }
    return hosts;
}

} // namespace net
