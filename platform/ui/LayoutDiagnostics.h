#pragma once

#include <functional>
#include <string>

namespace ui {

// Where layout diagnostics go (constraints that cannot be satisfied or activated, visual formats that do not parse):
// one line each, to standard error unless a handler is installed. Tests install one to read them.
using LayoutDiagnosticHandler = std::function<void(const std::string& line)>;

// Installs a handler (an empty one restores standard error) and returns the one it replaces.
LayoutDiagnosticHandler setLayoutDiagnosticHandler(LayoutDiagnosticHandler handler);
void reportLayoutDiagnostic(const std::string& line);

} // namespace ui
