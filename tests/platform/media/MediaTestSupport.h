#pragma once

#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "media/CaptureDevice.h"
#include "media/CaptureInput.h"
#include "media/CaptureSession.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mediatest {

// A scene as one holding the phone upright sees it: red on the top half, blue below, so that where red ends up shows
// how a picture of it was turned.
inline std::shared_ptr<ui::Image> redTopScene(int width, int height) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* pixel = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            const bool top = y < height / 2;
            pixel[0] = top ? 255 : 0;
            pixel[1] = 0;
            pixel[2] = top ? 0 : 255;
            pixel[3] = 255;
        }
    }
    return ui::Image::create(*ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4));
}

inline bool isRed(ui::Bitmap::Pixel pixel) {
    return pixel.red > 200 && pixel.blue < 60;
}

// A fresh device registry and a manual dispatch clock for each test; frames come only when the test moves it.
class CaptureTest : public ::testing::Test {
protected:
    CaptureTest() { media::CaptureDeviceRegistry::reset(); }
    ~CaptureTest() override {
        for (const auto& session : sessions_) {
            session->stopRunning();
        }
        media::CaptureDeviceRegistry::reset();
    }

    std::shared_ptr<media::CaptureDevice> addCamera(std::shared_ptr<media::FrameSource> source,
                                                    media::CaptureDeviceDescription description = {}) {
        description.frameSource = std::move(source);
        return media::CaptureDeviceRegistry::add(std::move(description));
    }

    std::shared_ptr<media::CaptureDevice> addMicrophone() {
        media::CaptureDeviceDescription description;
        description.name = "Microphone";
        description.deviceType = media::CaptureDeviceType::builtInMicrophone;
        description.position = media::CaptureDevicePosition::unspecified;
        return media::CaptureDeviceRegistry::add(description);
    }

    // A session with inputs for the devices and the outputs; stopped when the test ends.
    std::shared_ptr<media::CaptureSession>
    makeSession(const std::vector<std::shared_ptr<media::CaptureDevice>>& devices,
                const std::vector<std::shared_ptr<media::CaptureOutput>>& outputs) {
        auto session = media::CaptureSession::create();
        session->beginConfiguration();
        for (const auto& device : devices) {
            auto input = media::CaptureDeviceInput::create(device);
            EXPECT_TRUE(input.has_value());
            if (input) {
                session->addInput(*input);
            }
        }
        for (const auto& output : outputs) {
            EXPECT_TRUE(session->canAddOutput(output));
            session->addOutput(output);
        }
        session->commitConfiguration();
        sessions_.push_back(session);
        return session;
    }

    // Runs the frames due in the next `seconds` on this (the main) thread.
    void advance(double seconds) { clock_.advance(dispatch::Seconds(seconds)); }

    bool waitFor(const std::function<bool()>& condition) {
        return dispatch::runMainUntil(condition, dispatch::Seconds(20));
    }

    dispatch::ManualClock clock_;
    dispatch::ClockOverride useClock_{clock_};

private:
    std::vector<std::shared_ptr<media::CaptureSession>> sessions_;
};

} // namespace mediatest
