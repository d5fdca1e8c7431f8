#include "ui/LayoutDiagnostics.h"

#include <cstdio>
#include <utility>

namespace ui {

namespace {

LayoutDiagnosticHandler& handler() {
    static LayoutDiagnosticHandler installed;
    return installed;
}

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

} // namespace ui
