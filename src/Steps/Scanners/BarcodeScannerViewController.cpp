/*
 * Runs a camera session that looks for machine-readable codes and passes the text of a usable one
 * to found(). Loading the view asks for camera access; the answer is brought to the main queue and
 * leads to setupCaptureSession() or an alert. Set-up connects camera, metadata output and preview,
 * and from then on the output calls metadataOutputDidOutput() on the main queue. The capture
 * session is the shared state: set-up and appearing start it, disappearing and each delivery stop
 * it, and a delivery without usable text starts it again.
 */
#include "Steps/Scanners/BarcodeScannerViewController.h"

#include "Components/ViewControllerHelpers.h"
#include "Configuration/Theme.h"
#include "Steps/Scanners/BarcodeScannerError.h"
#include "dispatch/Queue.h"
#include "media/CaptureDevice.h"
#include "media/CaptureInput.h"
#include "ui/Font.h"
#include "ui/LayoutConstraint.h"
#include "ui/VisualEffectView.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include <algorithm>
#include <utility>

namespace brivant {

namespace {

// Distances from a corner of the viewfinder: an arm ends at 32 and the rounding begins at 24,
// which leaves 8 points of straight line on each arm.
constexpr double scannerMarkArm = 32;
constexpr double scannerMarkCurve = 24;

} // namespace

// The session exists from the start, so the appearance methods can use it before the camera is set
// up.
BarcodeScannerViewController::BarcodeScannerViewController() : captureSession_(media::CaptureSession::create()) {}

// The old layer is removed first, or viewfinders would pile up with each new size. A null layer
// just clears the viewfinder.
void BarcodeScannerViewController::setMaskLayer(std::shared_ptr<ui::ShapeLayer> layer) {
    if (maskLayer_) {
        maskLayer_->removeFromSuperlayer();
    }
    maskLayer_ = std::move(layer);
    if (maskLayer_) {
        view()->layer()->addSublayer(maskLayer_);
    }
}

void BarcodeScannerViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    view()->setBackgroundColor(Theme::current()->primaryBackgroundColor());
    // Held weakly, so an unanswered permission request does not keep a dismissed screen alive.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    media::CaptureDevice::requestAccess(media::MediaType::video, [weakSelf](bool granted) {
        // The answer may arrive on another queue, while set-up and alerts touch the interface and
        // belong on the main queue.
        dispatch::Queue::main().async([weakSelf, granted] {
            auto self = std::dynamic_pointer_cast<BarcodeScannerViewController>(weakSelf.lock());
            if (!self) {
                return;
            }
            if (granted) {
                self->setupCaptureSession();
            } else {
                show(*self, toError(BarcodeScannerError::cameraPermissionDenied));
            }
        });
    });
}

void BarcodeScannerViewController::setupCaptureSession() {
    auto device = media::CaptureDevice::defaultDevice(media::MediaType::video);
    // A missing device is turned into an error here, so the one test below covers both no camera
    // and a camera that cannot be opened.
    auto input = device ? media::CaptureDeviceInput::create(device) : std::unexpected(fnd::Error());
    if (!input) {
        show(*this, toError(BarcodeScannerError::videoRecordingUnsupported));
        return;
    }
    auto output = media::CaptureMetadataOutput::create();
    // Both are tested before either is added, so a refusal does not leave the session with an
    // input alone.
    if (!captureSession_->canAddInput(*input) || !captureSession_->canAddOutput(output)) {
        return;
    }
    // The output has to be in the session before its available types are read, as they depend on
    // the connected input.
    captureSession_->addInput(*input);
    captureSession_->addOutput(output);

    output->setMetadataObjectsDelegate(std::static_pointer_cast<BarcodeScannerViewController>(shared_from_this()),
                                       dispatch::Queue::main());
    // Types the output cannot read would make it raise: they are left out, and the user told.
    const auto available = output->availableMetadataObjectTypes();
    std::vector<media::MetadataObjectType> types;
    bool someUnsupported = false;
    // If a subclass asks for two types and the output offers one, that one is set and the alert
    // follows at the end. An empty list sets no types and raises no alert.
    for (auto type : supportedBarcodes()) {
        if (std::ranges::find(available, type) != available.end()) {
            types.push_back(type);
        } else {
            someUnsupported = true;
        }
    }
    output->setMetadataObjectTypes(std::move(types));

    const auto& root = view();
    // Layers stack in the order they are added: the picture first, then the panel, then the
    // viewfinder on top. The orientation is set after the preview exists because it goes through
    // the preview's connection.
    previewLayer_ = media::CaptureVideoPreviewLayer::create(captureSession_);
    previewLayer_->setFrame(root->layer()->bounds());
    previewLayer_->setVideoGravity(media::LayerVideoGravity::resizeAspectFill);
    root->layer()->addSublayer(previewLayer_);
    updateVideoOrientation();
    addInstructionPanel();
    setMaskLayer(viewfinderLayer(root->layer()->bounds()));
    captureSession_->startRunning();
    // The alert comes after the start, so scanning goes on with the types that are supported.
    if (someUnsupported) {
        show(*this, toError(BarcodeScannerError::requiredBarcodesUnsupported));
    }
}

void BarcodeScannerViewController::addInstructionPanel() {
    auto panel = std::make_shared<ui::VisualEffectView>(ui::BlurEffect{ui::BlurEffect::Style::systemMaterial});
    panel->layer()->setCornerRadius(10);
    // Without clipping, the blur would show beyond the rounded corners.
    panel->setClipsToBounds(true);
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto label = std::make_shared<ui::Label>();
    label->setText(instructionsText());
    label->setFont(ui::Font::systemFont(15, ui::FontWeight::semibold));
    // Zero means no limit, so a long instruction wraps and the panel grows with it.
    label->setNumberOfLines(0);
    label->setTextAlignment(ui::TextAlignment::center);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    panel->contentView()->addSubview(label);
    const auto& root = view();
    // The panel joins the view before the constraints are activated, since they tie it to the
    // view's safe area.
    root->addSubview(panel);

    const auto& safeArea = root->safeAreaLayoutGuide();
    // Asks the panel to reach the trailing margin, at low priority so that it can give way. The
    // required leading margin and the centring already cap the width: a safe area 390 wide allows
    // at most 326.
    auto trailing = panel->trailingAnchor().constraintGreaterThanOrEqualTo(safeArea->trailingAnchor(), -32);
    trailing->setPriority(ui::LayoutPriority::defaultLow);
    ui::LayoutConstraint::activate({
        label->leadingAnchor().constraintEqualTo(panel->leadingAnchor(), 12),
        label->trailingAnchor().constraintEqualTo(panel->trailingAnchor(), -12),
        label->topAnchor().constraintEqualTo(panel->topAnchor(), 12),
        label->bottomAnchor().constraintEqualTo(panel->bottomAnchor(), -12),
        panel->leadingAnchor().constraintGreaterThanOrEqualTo(safeArea->leadingAnchor(), 32),
        trailing,
        panel->topAnchor().constraintEqualTo(safeArea->topAnchor(), 32),
        panel->centerXAnchor().constraintEqualTo(safeArea->centerXAnchor()),
    });
    instructionPanel_ = std::move(panel);
    instructionLabel_ = std::move(label);
}

std::shared_ptr<ui::BezierPath> BarcodeScannerViewController::viewfinderPath(const ui::Rect& bounds) {
    const double width = bounds.width(), height = bounds.height();
    // Bounds of 390 by 844 give a side of 230 at x 80, y 307; bounds of 1024 by 1366 would give
    // 864 and are held to 400, at x 312, y 483.
    const double side = std::min(std::min(width, height) - 160, 400.0);
    const double x = (width - side) / 2, y = (height - side) / 2;
    auto path = ui::BezierPath::create();
    // Each mark: from the end of one arm to its curve's start, over the corner, to the end of the other arm.
    auto mark = [&](ui::Point corner, ui::Point first, ui::Point second) {
        // The directions are unit vectors pointing from the corner along the square's sides, so a
        // distance is in points.
        auto along = [&](ui::Point direction, double distance) {
            return ui::Point{corner.x + direction.x * distance, corner.y + direction.y * distance};
        };
        const auto curveStart = along(first, scannerMarkCurve);
        // With the corner at (80, 307), the first mark starts at (80, 339), runs to (80, 331),
        // curves to (104, 307) and ends at (112, 307).
        path->moveTo(along(first, scannerMarkArm));
        path->addLineTo(curveStart);
        path->addCurveTo(along(second, scannerMarkCurve), curveStart, corner);
        path->addLineTo(along(second, scannerMarkArm));
    };
    // Clockwise from the top left, with y growing downwards.
    mark({x, y}, {0, 1}, {1, 0});
    mark({x + side, y}, {-1, 0}, {0, 1});
    mark({x + side, y + side}, {0, -1}, {-1, 0});
    mark({x, y + side}, {1, 0}, {0, -1});
    return path;
}

std::shared_ptr<ui::ShapeLayer> BarcodeScannerViewController::viewfinderLayer(const ui::Rect& bounds) {
    auto layer = ui::ShapeLayer::create();
    layer->setFrame({0, 0, bounds.width(), bounds.height()});
    layer->setPath(viewfinderPath(bounds));
    layer->setStrokeColor(ui::Color::white());
    // No fill, so that only the strokes cover the camera picture.
    layer->setFillColor(std::nullopt);
    layer->setLineWidth(6);
    layer->setLineCap(ui::LineCap::round);
    return layer;
}

void BarcodeScannerViewController::updateVideoOrientation() {
    // Asks for the view without loading it; with no view, window or scene there is no orientation
    // to follow, and the connection keeps the one it has.
    const auto& root = viewIfLoaded();
    auto window = root ? std::dynamic_pointer_cast<ui::Window>(root->window()) : nullptr;
    auto scene = window ? window->windowScene() : nullptr;
    if (!scene) {
        return;
    }
    if (auto connection = previewLayer_ ? previewLayer_->connection() : nullptr) {
        connection->setVideoOrientation(media::captureVideoOrientation(scene->interfaceOrientation())
                                            .value_or(media::CaptureVideoOrientation::portrait));
    }
}

void BarcodeScannerViewController::viewWillLayoutSubviews() {
    Subclass::viewWillLayoutSubviews();
    const auto bounds = view()->layer()->bounds();
    // Comparing the frames keeps a layout pass of unchanged size from rebuilding the viewfinder.
    if (previewLayer_ && previewLayer_->frame() != bounds) {
        previewLayer_->setFrame(bounds);
        setMaskLayer(viewfinderLayer(bounds));
    }
}

void BarcodeScannerViewController::viewWillTransition(ui::Size size, ui::TransitionCoordinator& coordinator) {
    Subclass::viewWillTransition(size, coordinator);
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    // The update runs alongside the transition and not before it, so it reads the scene's
    // orientation at that point.
    coordinator.animateAlongsideTransition(
        [weakSelf] {
            if (auto self = std::dynamic_pointer_cast<BarcodeScannerViewController>(weakSelf.lock())) {
                self->updateVideoOrientation();
            }
        },
        {});
}

void BarcodeScannerViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    // Resumes a session stopped by a read code or by leaving the screen.
    if (!captureSession_->isRunning()) {
        captureSession_->startRunning();
    }
}

void BarcodeScannerViewController::viewWillDisappear(bool animated) {
    Subclass::viewWillDisappear(animated);
    if (captureSession_->isRunning()) {
        captureSession_->stopRunning();
    }
}

void BarcodeScannerViewController::metadataOutputDidOutput(
    media::CaptureMetadataOutput&, const std::vector<std::shared_ptr<media::MetadataObject>>& objects,
    const std::shared_ptr<media::CaptureConnection>&) {
    // Stopped before the object is examined, so that further deliveries do not follow while
    // found() acts on this one. After found() the session stays stopped until a subclass or the
    // next appearance starts it.
    captureSession_->stopRunning();
    // Only the first object counts: if it is not a readable code, the others are passed over and
    // scanning resumes.
    auto code = objects.empty() ? nullptr
                                : std::dynamic_pointer_cast<media::MetadataMachineReadableCodeObject>(objects.front());
    if (!code || !code->stringValue() || code->stringValue()->empty()) {
        captureSession_->startRunning();
        return;
    }
    found(*code->stringValue());
}

} // namespace brivant
