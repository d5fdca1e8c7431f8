/*
 * Lets a test check the order of view controller callbacks without waiting in real time. Screens
 * made by one harness append to the same log, so calls of different screens appear in the order
 * they happened. A test acts on the window, calls settle to run queued work and animations to
 * their end, then calls take to read the log and start the next step with an empty one.
 */
#pragma once

#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vctest {

using Log = std::vector<std::string>;

// Writes every lifecycle and containment call it gets into a shared log, as "<name>.<call>".
template <class Base = ui::ViewController> class Recorder : public Base {
public:
    Recorder(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}

    void viewDidLoad() override { note("viewDidLoad"); }
    // The note follows the base call, so anything the base class writes to the same log comes
    // before it.
    void viewWillAppear(bool animated) override {
        Base::viewWillAppear(animated);
        note(animated ? "willAppear(animated)" : "willAppear");
    }
    void viewDidAppear(bool animated) override {
        Base::viewDidAppear(animated);
        note("didAppear");
    }
    void viewWillDisappear(bool animated) override {
        Base::viewWillDisappear(animated);
        note(animated ? "willDisappear(animated)" : "willDisappear");
    }
    void viewDidDisappear(bool animated) override {
        Base::viewDidDisappear(animated);
        note("didDisappear");
    }
    void willMove(const std::shared_ptr<ui::ViewController>& parent) override {
        note(parent ? "willMove(parent)" : "willMove(nil)");
    }
    void didMove(const std::shared_ptr<ui::ViewController>& parent) override {
        note(parent ? "didMove(parent)" : "didMove(nil)");
    }

    void note(const std::string& call) { log_->push_back(name_ + "." + call); }

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

using Screen = Recorder<>;

// A window on a manual clock, with a log for the screens of a test.
struct WindowHarness {
    // Declared before the override that refers to it: members are destroyed in reverse order, so
    // the clock outlives its use.
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<ui::Window> window = ui::Window::create(ui::Rect(0, 0, 390, 844));

    WindowHarness() = default;
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;
    // Runs what is still queued while the clock, the log and the window exist.
    ~WindowHarness() { dispatch::drainMain(); }

    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, log); }

    // Ends every transition: main-queue turns and the clock past any animation.
    void settle() {
        dispatch::drainMain();
        clock.advance(std::chrono::seconds(1));
        // The second drain runs what the advancing clock has queued, such as completions.
        dispatch::drainMain();
    }

    Log take() {
        Log taken = std::move(*log);
        // A moved-from vector has no guaranteed content, hence the clear. The Log object itself
        // stays, so existing screens keep writing to it.
        log->clear();
        return taken;
    }
};

struct WindowFixture : ::testing::Test, WindowHarness {};

} // namespace vctest
