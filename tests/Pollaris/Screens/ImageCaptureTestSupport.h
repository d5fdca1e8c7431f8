#pragma once

// Capture screens in the step screen harness over a scripted camera.

#include "Pollaris/Screens/StepScreenHarness.h"
#include "dispatch/MainLoop.h"
#include "media/CaptureDevice.h"
#include "media/CaptureInput.h"
#include "media/CaptureSession.h"
#include "media/FrameSource.h"
#include "ui/Bitmap.h"
#include "ui/Image.h"
#include "ui/ImagePickerController.h"
#include "ui/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace screenstest {

// The text of a capture page's error header is there to be read: it has lines, and it starts below the runner's
// navigation bar, inside the window.
inline void expectErrorTextBelowTheBar(testsupport::WorkflowHarness& harness, const ui::Label& text) {
    harness.window->layoutIfNeeded();
    const ui::Rect shown = text.convertTo(text.bounds(), harness.window);
    auto& bar = harness.runner->navigationBar();
    const ui::Rect barFrame = bar.convertTo(bar.bounds(), harness.window);
    EXPECT_GT(shown.height(), 0);
    EXPECT_GE(shown.minY(), barFrame.maxY()) << "not under the bar";
    EXPECT_LE(shown.maxY(), harness.window->bounds().height());
}

// A picture of the scene as one holding the phone upright sees it: a sky over a field with a dark square in the
// middle, so that both the turn and the placement show.
inline std::shared_ptr<ui::Image> scriptedScene(int width = 480, int height = 640) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    const int side = std::min(width, height) / 6;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = &rgba[(std::size_t(y) * width + x) * 4];
            const bool square = std::abs(x - width / 2) < side && std::abs(y - height / 2) < side;
            const bool sky = y < height / 2;
            p[0] = square ? 40 : sky ? 120 : 70;
            p[1] = square ? 40 : sky ? 170 : 150;
            p[2] = square ? 40 : sky ? 230 : 60;
            p[3] = 255;
        }
    }
    return ui::Image::create(*ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4));
}

// A fresh camera registry with the library available while it lives.
class ScopedCameras {
public:
    ScopedCameras() { reset(); }
    ~ScopedCameras() { reset(); }
    ScopedCameras(const ScopedCameras&) = delete;
    ScopedCameras& operator=(const ScopedCameras&) = delete;

    // The back camera showing the scripted scene.
    std::shared_ptr<media::CaptureDevice> addCamera(media::CaptureDeviceDescription description = {}) {
        if (!description.frameSource) {
            description.frameSource = media::FrameSource::images({scriptedScene()}, 30);
        }
        return media::CaptureDeviceRegistry::add(std::move(description));
    }

private:
    static void reset() {
        media::CaptureDeviceRegistry::reset();
        ui::ImagePickerController::setSourceTypeAvailable(ui::ImagePickerController::SourceType::photoLibrary, true);
    }
};

// A capture session over a new back camera (a moving pattern unless given frames), stopped when it goes.
struct SessionOver {
    explicit SessionOver(ScopedCameras& cameras,
                         std::shared_ptr<media::FrameSource> frames = media::FrameSource::pattern({640, 480}, 30)) {
        media::CaptureDeviceDescription camera;
        camera.frameSource = std::move(frames);
        auto input = media::CaptureDeviceInput::create(cameras.addCamera(camera));
        EXPECT_TRUE(input.has_value());
        session->addInput(*input);
    }
    ~SessionOver() { session->stopRunning(); }
    SessionOver(const SessionOver&) = delete;
    SessionOver& operator=(const SessionOver&) = delete;
    std::shared_ptr<media::CaptureSession> session = media::CaptureSession::create();
};

inline bool waitFor(const std::function<bool()>& condition) {
    return dispatch::runMainUntil(condition, dispatch::Seconds(20));
}

// Waits until the work queued so far on a screen's session queue has run, with what it sent to the main queue.
template <class Screen> bool waitForSessionQueue(const Screen& screen) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    screen.onSessionQueue([done](const auto&) { *done = true; });
    const bool ran = waitFor([&] { return done->load(); });
    dispatch::drainMain();
    return ran;
}

// A capture screen in the step screen harness over a fresh camera registry; a table's next case renews both.
template <class Screen> class CaptureScreenFixture : public ::testing::Test {
protected:
    ~CaptureScreenFixture() override { close(); }

    // Takes the screen off the window and lets its session queue finish.
    void close() {
        harness->window->setRootViewController(nullptr);
        dispatch::drainMain();
        if (screen) {
            waitForSessionQueue(*screen);
        }
        screen.reset();
    }
    // A new harness (and so a new output directory) and a fresh camera registry, for the next case of a table.
    void fresh() {
        close();
        harness.reset();
        cameras.emplace();
        harness = std::make_unique<StepScreenHarness>();
    }

    std::optional<ScopedCameras> cameras{std::in_place};
    std::unique_ptr<StepScreenHarness> harness = std::make_unique<StepScreenHarness>();
    std::shared_ptr<Screen> screen;
};

} // namespace screenstest
