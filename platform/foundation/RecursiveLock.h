#pragma once

#include <mutex>
#include <string>

namespace fnd {

// A lock the holding thread may take again; named for diagnostics. Usable with std::lock_guard.
class RecursiveLock {
public:
    explicit RecursiveLock(std::string name = {}) : name_(std::move(name)) {}

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }
    const std::string& name() const { return name_; }

private:
    std::recursive_mutex mutex_;
    std::string name_;
};

} // namespace fnd
