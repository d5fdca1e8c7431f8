#pragma once

#include <cstddef>

namespace dispatch {

// Work of the global and serial queues queued or running, not yet returned: what a host waits for before it calls
// the app idle.
std::size_t backgroundWorkCount();

} // namespace dispatch
