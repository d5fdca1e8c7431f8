/*
 * Swaps the process's log sink for one that stores lines under a mutex, and puts the old sink back
 * on destruction, so nested captures must end in reverse order.
 */
#pragma once

#include "foundation/DiagnosticsLog.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Captures every diagnostics-log line written while it lives, then restores the previous sink.
class LogCapture {
public:
    struct Line {
        fnd::LogLevel level;
        std::string message;
        bool operator==(const Line&) const = default;
    };

    LogCapture()
        : previous_(fnd::DiagnosticsLog::setSink([this](fnd::LogLevel level, std::string_view message) {
              std::lock_guard lock(mutex_);
              lines_.push_back({level, std::string(message)});
          })) {}
    ~LogCapture() { fnd::DiagnosticsLog::setSink(std::move(previous_)); }
    // The installed sink points at this object, so it must not be copied.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    // Declared last so that the mutex and the list exist before the sink is installed.
    fnd::DiagnosticsLog::Sink previous_;
};

} // namespace testsupport
