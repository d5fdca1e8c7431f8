#pragma once

#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "media/CaptureDevice.h"
#include "media/CaptureInput.h"
#include "media/CaptureSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace mediatest {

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
