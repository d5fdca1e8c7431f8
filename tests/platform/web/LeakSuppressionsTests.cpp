// The leak checker's waivers name only libraries the program never calls: a leak of the program's own through a
// library it does call fails the program, even the one that shows web pages and so waives the most.

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)

#include <cairo.h>

#include <cstdlib>
#include <sys/wait.h>

namespace {

// Made and dropped in a frame of its own, so that no stack slot the checker reads still points at it.
[[gnu::noinline]] void dropAnImageSurface() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* context = cairo_create(surface);
    cairo_paint(context);
    cairo_destroy(context);
}

TEST(LeakSuppressionsDeathTest, AProgramsLeakThroughCairoFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto failed = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; };
    // The stack ends in the library that allocated: cairo has no frame pointers to lead back to the caller.
    EXPECT_EXIT(
        {
            dropAnImageSurface();
            std::exit(0);
        },
        failed, "Direct leak of [0-9]+ byte.*libcairo");
}

} // namespace

#endif
