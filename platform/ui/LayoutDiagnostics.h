#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ui {

// Where layout diagnostics go (constraints that cannot be satisfied or activated, visual formats that do not parse):
// one line each, to standard error unless a handler is installed. Tests install one to read them.
using LayoutDiagnosticHandler = std::function<void(const std::string& line)>;

// Installs a handler (an empty one restores standard error) and returns the one it replaces.
LayoutDiagnosticHandler setLayoutDiagnosticHandler(LayoutDiagnosticHandler handler);
void reportLayoutDiagnostic(const std::string& line);

// Layout passes that ran out of rounds without settling, counted since the process started: each is reported once per
// view, so a host that lays out again and again reads this rather than the diagnostics to tell it keeps failing.
std::size_t unsettledLayoutPasses();
void noteUnsettledLayoutPass();

} // namespace ui
