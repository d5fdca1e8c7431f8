// Linked into every test program of the framework: it starts as an app does, with the built-in step types and the
// Pollaris screens registered with the engine.
#include "Shell/AppConfigurationDependencies.h"

namespace {
[[maybe_unused]] const bool registered = (brivant::AppConfigurationDependencies::registerBuiltIns(), true);
} // namespace
