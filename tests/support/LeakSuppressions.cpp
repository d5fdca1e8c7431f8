#include "web/LeakSuppressions.h"

// Defined for the test programs only: a host program may define its own.
extern "C" const char* __lsan_default_suppressions() {
    return web::processLifetimeLeakSuppressions;
}
