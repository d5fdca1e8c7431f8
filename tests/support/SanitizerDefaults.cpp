// Defined for the test and fuzz programs only: a host program may define its own.

#include "web/LeakSuppressions.h"
#include "web/RaceSuppressions.h"

extern "C" const char* __lsan_default_suppressions() {
#if defined(BRIVANT_WAIVE_WEB_ENGINE_LEAKS)
    return web::processLifetimeLeakSuppressions;
#else
    return web::fontCacheLeakSuppressions;
#endif
}

extern "C" const char* __tsan_default_suppressions() {
    return web::textStackRaceSuppressions;
}

extern "C" const char* __tsan_default_options() {
#if defined(BRIVANT_WAIVE_WEB_ENGINE_LEAKS)
    return web::webEngineThreadCheckerOptions;
#else
    return "";
#endif
}
