#pragma once

namespace pollaris {

// Gives the workflow engine what it makes of Pollaris: the step adapter its Pollaris steps run in, and the delegate
// bridge its runners give every step screen. Called by the composition root at start-up; again changes nothing.
void PLQRegisterWithWorkflowEngine();

} // namespace pollaris
