#pragma once

#include "Workflow/CoreStepType.h"

namespace brivant {

// The step class of a built-in type.
BuildableStep coreStepClass(CoreStepType type);

// Gives the engine the built-in step classes and the unsupported step's instruction screen. Called by the composition
// root at start-up; calling it again changes nothing.
void registerCoreStepTypes();

} // namespace brivant
