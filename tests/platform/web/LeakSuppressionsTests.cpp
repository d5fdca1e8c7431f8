// The leak checker's waivers name the library frames that keep memory for the process's life; a leak of the
// program's own that passes through those libraries is still a leak.

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)

#include <cairo.h>

#include <cstdlib>
#include <sys/wait.h>

namespace {

// Made and dropped in a frame of its own, so that no stack slot the checker reads still points at it.
[[gnu::noinline]] void dropAnImageSurfaceOfOurOwn() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* context = cairo_create(surface);
    cairo_paint(context);
    cairo_destroy(context);
}

TEST(LeakSuppressionsDeathTest, AProgramsLeakThroughCairoFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto failed = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(
        {
            dropAnImageSurfaceOfOurOwn();
            std::exit(0);
        },
        failed, "Direct leak.*dropAnImageSurfaceOfOurOwn");
}

} // namespace

#endif
