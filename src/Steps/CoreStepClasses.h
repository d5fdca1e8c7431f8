#pragma once

#include "Workflow/CoreStepType.h"

namespace brivant {

// The step class of a built-in type.
BuildableStep coreStepClass(CoreStepType type);

} // namespace brivant
