/*
 * Sends each diagnostic line to one process-wide handler, or to standard error when none is
 * installed, and counts unsettled layout passes atomically.
 */
#include "ui/LayoutDiagnostics.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace ui {

namespace {

// Built on first use, so a report made during another file's static initialisation still finds it.
LayoutDiagnosticHandler& handler() {
    static LayoutDiagnosticHandler installed;
    return installed;
}

std::atomic<std::size_t> unsettled{0};

} // namespace

LayoutDiagnosticHandler setLayoutDiagnosticHandler(LayoutDiagnosticHandler replacement) {
    return std::exchange(handler(), std::move(replacement));
}

void reportLayoutDiagnostic(const std::string& line) {
    if (handler()) {
        handler()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

std::size_t unsettledLayoutPasses() {
    return unsettled.load();
}

void noteUnsettledLayoutPass() {
    ++unsettled;
}

} // namespace ui
