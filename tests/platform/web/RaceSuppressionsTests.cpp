// The thread checker's waivers name only libraries whose own threads it cannot follow: a race of the program's own
// code is still reported, even on a thread a waived library started.

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)

#include <glib.h>

#include <cstdlib>
#include <sys/wait.h>

namespace {

int counted = 0;

TEST(RaceSuppressionsDeathTest, AProgramsRaceOnAThreadOfAWaivedLibraryFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto failed = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(
        {
            GThread* racer = g_thread_new(
                "racer",
                [](gpointer) -> gpointer {
                    ++counted;
                    return nullptr;
                },
                nullptr);
            ++counted;
            g_thread_join(racer);
            std::exit(0);
        },
        failed, "ThreadSanitizer: data race");
}

} // namespace

#endif
