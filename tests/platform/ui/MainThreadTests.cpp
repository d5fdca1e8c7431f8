/*
 * Checks that user interface calls entered from another thread end the program with a message
 * naming the call, and that the same calls go through on the main thread. The tests exist only in
 * builds without NDEBUG. Each death assertion runs its statement in a child process, so the
 * objects in the test itself stay unchanged.
 */
#include "ui/Accessibility.h"
#include "ui/AppearanceDefaults.h"
#include "ui/Application.h"
#include "ui/GestureRecognizers.h"
#include "ui/LayerAnimation.h"
#include "ui/SharedResponderActions.h"
#include "ui/View.h"
#include "ui/ViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace ui;

#ifndef NDEBUG
TEST(MainThreadDeathTest, AViewChangedOffTheMainThreadStopsNamingTheCall) {
    // This style runs the test program afresh for each death assertion instead of continuing in a
    // plain fork, which suits statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto view = View::create(Rect(0, 0, 10, 10));
    auto child = View::create();
    EXPECT_DEATH(std::thread([&] { view->setFrame(Rect(0, 0, 20, 20)); }).join(),
                 "View::setFrame.*off the main thread");
    EXPECT_DEATH(std::thread([&] { view->addSubview(child); }).join(), "View::addSubview.*off the main thread");
    // The attempt above died in the child process, so the view is still without a superview here.
    view->addSubview(child);
    EXPECT_EQ(child->superview(), view) << "on the main thread it goes on";
}

// Every class and function family whose header says main thread only checks it where it is entered, not only the
// view tree.
TEST(MainThreadDeathTest, EveryMainThreadOnlyFamilyChecksItsEntryPoints) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto controller = std::make_shared<ViewController>();
    auto tap = std::make_shared<TapGestureRecognizer>();
    // The name serves both as the start of the expected message and as the label on failure.
    struct Case {
        const char* call;
        std::function<void()> enter;
    };
    const Case cases[] = {
        {"ViewController::loadViewIfNeeded", [&] { controller->loadViewIfNeeded(); }},
        {"Application::shared", [] { (void)Application::shared(); }},
        {"GestureRecognizer::setEnabled", [&] { tap->setEnabled(false); }},
        {"Responder::currentFirstResponder", [] { (void)Responder::currentFirstResponder(); }},
        // Committed again, so that no later test of the program runs inside a transaction left open.
        {"Transaction::begin",
         [] {
             Transaction::begin();
             Transaction::commit();
         }},
        {"AppearanceDefaults::has", [] { (void)AppearanceDefaults::has(View::staticClass(), "backgroundColor"); }},
        {"accessibility::post", [] { accessibility::post(AccessibilityNotification::layoutChanged); }},
        {"setSharedResponderAction", [] { setSharedResponderAction("copy:", nullptr); }},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(std::thread(c.enter).join(), std::string(c.call) + ".*off the main thread") << c.call;
        // The same call on the main thread has to return, or the check would be rejecting every
        // caller.
        c.enter();
    }
}
#endif
