/*
 * Passes log lines to one replaceable sink shared by the whole process. write drops a line while
 * the log is disabled, otherwise masks it and calls the sink under a mutex that setSink also
 * takes, so a sink is never swapped in the middle of a line.
 */
#include "foundation/DiagnosticsLog.h"

#include "foundation/SecretValues.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace fnd {

namespace {

std::atomic<bool> enabled{true};

// Made on first use, so that logging during static initialization finds it ready.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::error:
        return "error";
    }
    return "";
}

// The environment is read once, when the default sink gets its first line; an unknown setting
// counts as info.
LogLevel printedLevel() {
    static const LogLevel level = [] {
        const char* setting = std::getenv("BRIVANT_LOG_LEVEL");
        std::string_view text = setting ? setting : "";
        return text == "debug" ? LogLevel::debug : text == "error" ? LogLevel::error : LogLevel::info;
    }();
    return level;
}

void printToStandardError(LogLevel level, std::string_view message) {
    if (level >= printedLevel()) {
        std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(message.size()), message.data());
    }
}

DiagnosticsLog::Sink& currentSink() {
    static DiagnosticsLog::Sink sink = printToStandardError;
    return sink;
}

} // namespace

bool DiagnosticsLog::isEnabled() {
    return enabled.load(std::memory_order_relaxed);
}

void DiagnosticsLog::setEnabled(bool value) {
    enabled.store(value, std::memory_order_relaxed);
}

DiagnosticsLog::Sink DiagnosticsLog::setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    return std::exchange(currentSink(), sink ? std::move(sink) : Sink(printToStandardError));
}

void DiagnosticsLog::write(LogLevel level, std::string_view message) {
    if (!isEnabled()) {
        return;
    }
    // A line may quote a request body or a result: what was typed into a secure field never reaches a sink.
    auto line = SecretValues::masked(message);
    // Held while the sink runs, which keeps lines from different threads apart. A sink must not
    // call write or setSink itself, since the mutex is not recursive.
    std::lock_guard lock(sinkMutex());
    currentSink()(level, line);
}

} // namespace fnd
