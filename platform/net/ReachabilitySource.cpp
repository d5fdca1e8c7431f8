#include "net/ReachabilitySource.h"

#include "net/SystemReachabilitySource.h"

#include <mutex>

namespace net {
namespace {
std::mutex reachabilityMutex;
std::shared_ptr<ReachabilitySource> replacement;
} // namespace

std::shared_ptr<ReachabilitySource> ReachabilitySource::shared() {
    {
        std::lock_guard lock(reachabilityMutex);
        if (replacement) {
            return replacement;
        }
    }
    // One system source for the whole process: its watchers report until the process ends.
    static const std::shared_ptr<ReachabilitySource> system = std::make_shared<SystemReachabilitySource>();
    return system;
}

void ReachabilitySource::setShared(std::shared_ptr<ReachabilitySource> source) {
    std::lock_guard lock(reachabilityMutex);
    replacement = std::move(source);
}

} // namespace net
