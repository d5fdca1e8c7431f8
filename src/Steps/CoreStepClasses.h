#pragma once

#include "Workflow/CoreStepType.h"

#include <optional>

namespace brivant {

// The step class of a built-in type; none while this build has no class for it.
std::optional<BuildableStep> coreStepClass(CoreStepType type);

} // namespace brivant
