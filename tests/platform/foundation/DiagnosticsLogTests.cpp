/*
 * Shows that log calls fill their placeholders and reach the log with their level, and that a
 * switch drops them while it is off.
 */
#include "foundation/DiagnosticsLog.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using fnd::DiagnosticsLog;
using fnd::LogLevel;
using Line = testsupport::LogCapture::Line;

TEST(DiagnosticsLog, WritesOnlyWhileEnabled) {
    testsupport::LogCapture capture;
    ASSERT_TRUE(DiagnosticsLog::isEnabled()); // the starting state
    DiagnosticsLog::debug("{} start", "operation");
    // The switch is static and outlasts the test, so it is turned on again below.
    DiagnosticsLog::setEnabled(false);
    DiagnosticsLog::error("dropped {}", 1);
    DiagnosticsLog::setEnabled(true);
    DiagnosticsLog::error("Error loading URL from bookmark: {}", "gone");
    // Braces inside an argument are plain text and are not expanded again.
    DiagnosticsLog::info("{}", "100% {literal}");
    EXPECT_EQ(capture.lines(), (std::vector<Line>{{LogLevel::debug, "operation start"},
                                                  {LogLevel::error, "Error loading URL from bookmark: gone"},
                                                  {LogLevel::info, "100% {literal}"}}));
}
