#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace fnd {

enum class LogLevel { debug, info, error };

// The diagnostics log of the step framework: lines are written only while the log is enabled (it starts
// enabled). The default sink prints to standard error the levels from BRIVANT_LOG_LEVEL ("debug", "info",
// "error"; info when unset); tests install their own sink to capture every line.
class DiagnosticsLog {
public:
    using Sink = std::function<void(LogLevel level, std::string_view message)>;

    static bool isEnabled();
    static void setEnabled(bool enabled);
    // Installs a sink (an empty one restores the default) and returns the one it replaces.
    static Sink setSink(Sink sink);

    static void write(LogLevel level, std::string_view message);

    // The message is formatted only while the log is enabled; the format is checked at compile time.
    template <class... Args> static void debug(fmt::format_string<Args...> format, Args&&... args) {
        log(LogLevel::debug, format, std::forward<Args>(args)...);
    }
    template <class... Args> static void info(fmt::format_string<Args...> format, Args&&... args) {
        log(LogLevel::info, format, std::forward<Args>(args)...);
    }
    template <class... Args> static void error(fmt::format_string<Args...> format, Args&&... args) {
        log(LogLevel::error, format, std::forward<Args>(args)...);
    }

private:
    template <class... Args> static void log(LogLevel level, fmt::format_string<Args...> format, Args&&... args) {
        if (isEnabled()) {
            write(level, fmt::format(format, std::forward<Args>(args)...));
        }
    }
};

} // namespace fnd
