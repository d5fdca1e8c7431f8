// Defined for the test programs only: a host program may define its own.

#if defined(BRIVANT_WAIVE_WEB_ENGINE_LEAKS)
#include "web/LeakSuppressions.h"
#endif

extern "C" const char* __lsan_default_suppressions() {
#if defined(BRIVANT_WAIVE_WEB_ENGINE_LEAKS)
    return web::processLifetimeLeakSuppressions;
#else
    return "";
#endif
}

// The text stack (pango, fontconfig, GLib) is not instrumented and synchronises through futexes the thread checker
// cannot see, so what its own threads touch through the checker's hooks would read as races of ours. Our code keeps
// full checking.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
