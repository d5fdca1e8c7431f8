#pragma once

#include "Steps/Scanners/BarcodeScannerViewController.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "media/CaptureDevice.h"
#include "media/CaptureMetadataOutput.h"
#include "media/FrameSource.h"
#include "support/CodeImages.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scannertest {

// The base screen with what a subclass may choose; what it is not given stays the base's.
class TestScanner : public brivant::BarcodeScannerViewController {
public:
    std::optional<std::string> instructions;
    std::optional<std::vector<media::MetadataObjectType>> types;
    std::vector<std::string> codes;

    std::string instructionsText() const override {
        return instructions ? *instructions : BarcodeScannerViewController::instructionsText();
    }
    std::vector<media::MetadataObjectType> supportedBarcodes() const override {
        return types ? *types : BarcodeScannerViewController::supportedBarcodes();
    }
    void found(const std::string& code) override { codes.push_back(code); }
};

// A phone-sized window in a scene, a fresh camera registry and the manual clock: frames come only when a test moves
// the clock.
class ScannerFixture : public ::testing::Test {
protected:
    explicit ScannerFixture(std::shared_ptr<ui::SceneDelegate> sceneDelegate = nullptr)
        : scene(ui::WindowScene::create(std::move(sceneDelegate))) {
        media::CaptureDeviceRegistry::reset();
        ui::Application::shared()->reset();
        window = ui::Window::create(scene);
        window->setFrame(ui::Rect(0, 0, 375, 812));
        window->setScreenSafeAreaInsets({47, 0, 34, 0});
    }
    ~ScannerFixture() override {
        if (auto scanner =
                std::dynamic_pointer_cast<brivant::BarcodeScannerViewController>(window->rootViewController())) {
            scanner->captureSession()->stopRunning();
        }
        window->setRootViewController(nullptr);
        dispatch::drainMain();
        media::CaptureDeviceRegistry::reset();
        ui::Application::shared()->reset();
    }

    std::shared_ptr<media::CaptureDevice> addCamera(std::shared_ptr<media::FrameSource> frames,
                                                    media::CaptureDeviceDescription description = {}) {
        description.frameSource = std::move(frames);
        return media::CaptureDeviceRegistry::add(std::move(description));
    }

    // Makes the screen the window's root and waits for the camera question's answer to be handled.
    void showScanner(const std::shared_ptr<brivant::BarcodeScannerViewController>& scanner) {
        window->setRootViewController(scanner);
        window->makeKeyAndVisible();
        ASSERT_TRUE(waitFor([&] { return scanner->previewLayer() || scanner->presentedViewController(); }));
        settle();
    }

    bool waitFor(const std::function<bool()>& condition) {
        return dispatch::runMainUntil(condition, dispatch::Seconds(20));
    }

    // Ends presentation transitions (and runs the frames due meanwhile).
    void settle() {
        dispatch::drainMain();
        clock.advance(std::chrono::seconds(1));
        dispatch::drainMain();
    }

    static std::shared_ptr<media::CaptureMetadataOutput>
    metadataOutput(const brivant::BarcodeScannerViewController& s) {
        for (const auto& output : s.captureSession()->outputs()) {
            if (auto metadata = std::dynamic_pointer_cast<media::CaptureMetadataOutput>(output)) {
                return metadata;
            }
        }
        return nullptr;
    }

    // Moves the clock on by one frame and waits until the output has read it (its codes are on the main queue by
    // then); then runs what it reported.
    void nextFrame(const brivant::BarcodeScannerViewController& scanner) {
        auto output = metadataOutput(scanner);
        ASSERT_TRUE(output);
        const auto before = output->framesRead();
        clock.advance(dispatch::Seconds(0.1));
        ASSERT_TRUE(waitFor([&] { return output->framesRead() > before; }));
        dispatch::drainMain();
    }

    // Frames until the scanner stops at a code, at most `frames` of them.
    void scanUntilStopped(const brivant::BarcodeScannerViewController& scanner, int frames = 10) {
        for (int i = 0; i < frames && scanner.captureSession()->isRunning(); ++i) {
            nextFrame(scanner);
        }
    }

    std::shared_ptr<ui::AlertController> presentedAlert() const {
        auto root = window->rootViewController();
        return root ? std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController()) : nullptr;
    }

    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<ui::WindowScene> scene;
    std::shared_ptr<ui::Window> window;
};

} // namespace scannertest
