#pragma once

#include "dispatch/Clock.h"

#include <cstddef>
#include <functional>

namespace dispatch {

// Serves the main queue on the calling thread, which becomes the main thread, until stopMainLoop().
void runMainLoop();

// Makes the running loop return after its current item; a stop requested while no loop runs ends the next one at once.
// Callable from any thread.
void stopMainLoop();

// Pumps the main queue on the calling thread (which becomes the main thread) until `predicate` holds or `timeout` of
// real time has passed. Returns whether the predicate holds.
bool runMainUntil(const std::function<bool()>& predicate, Seconds timeout);

// One turn: runs what was on the main queue when called (not what that work queues). Returns how many items ran.
std::size_t drainMain();

// Whether the calling thread is the one serving the main queue (the process's first thread until another pumps it).
bool isMainThread();

} // namespace dispatch
