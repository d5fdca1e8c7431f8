#include "ui/View.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ui;

#ifndef NDEBUG
TEST(MainThreadDeathTest, AViewChangedOffTheMainThreadStopsNamingTheCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto view = View::create(Rect(0, 0, 10, 10));
    auto child = View::create();
    EXPECT_DEATH(std::thread([&] { view->setFrame(Rect(0, 0, 20, 20)); }).join(),
                 "View::setFrame.*off the main thread");
    EXPECT_DEATH(std::thread([&] { view->addSubview(child); }).join(), "View::addSubview.*off the main thread");
    view->addSubview(child);
    EXPECT_EQ(child->superview(), view) << "on the main thread it goes on";
}
#endif
