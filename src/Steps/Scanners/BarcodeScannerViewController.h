#pragma once

#include "media/CaptureMetadataOutput.h"
#include "media/CaptureSession.h"
#include "media/CaptureVideoPreviewLayer.h"
#include "media/MetadataObject.h"
#include "ui/BezierPath.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/ViewController.h"

#include "foundation/ClassBuilder.h"

#include <memory>
#include <string>
#include <vector>

namespace brivant {

// A live camera picture with a viewfinder and an instruction panel that reports the first code it reads. What the
// codes mean is a subclass's business: it names the code types, the instruction and what a read code does. Scanning
// stops at each code and resumes the next time the screen is about to appear. Main thread only.
class BarcodeScannerViewController : public fnd::Subclass<BarcodeScannerViewController, ui::ViewController>,
                                     public media::MetadataOutputObjectsDelegate {
public:
    static void describe(fnd::ClassBuilder<BarcodeScannerViewController>& builder) {
        builder.name("BarcodeScannerViewController");
    }

    BarcodeScannerViewController();

    const std::shared_ptr<media::CaptureSession>& captureSession() const { return captureSession_; }
    // None until the camera is set up.
    const std::shared_ptr<media::CaptureVideoPreviewLayer>& previewLayer() const { return previewLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& maskLayer() const { return maskLayer_; }
    // Takes the previous viewfinder off the screen and puts this one on top of the view's layer.
    void setMaskLayer(std::shared_ptr<ui::ShapeLayer> layer);

    // Empty here; setting it changes nothing.
    virtual std::string instructionsText() const { return {}; }
    virtual void setInstructionsText(const std::string& text) { (void)text; }
    // None here; setting them changes nothing.
    virtual std::vector<media::MetadataObjectType> supportedBarcodes() const { return {}; }
    virtual void setSupportedBarcodes(const std::vector<media::MetadataObjectType>& types) { (void)types; }
    // The preview turned as the window scene's interface is.
    virtual void updateVideoOrientation();
    // Camera, preview, instruction panel and viewfinder; without a usable camera the screen stays empty and says so.
    virtual void setupCaptureSession();
    // The text of a read code; nothing here.
    virtual void found(const std::string& code) { (void)code; }

    // The four corner marks of a square centred in the bounds, 160 points narrower than their shorter side and at
    // most 400 points wide.
    static std::shared_ptr<ui::BezierPath> viewfinderPath(const ui::Rect& bounds);
    static std::shared_ptr<ui::ShapeLayer> viewfinderLayer(const ui::Rect& bounds);

    // Asks for the camera; set up once access is granted, an alert when refused.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Follows a new size of the view with the preview and a new viewfinder.
    void viewWillLayoutSubviews() override;
    void viewWillTransition(ui::Size size, ui::TransitionCoordinator& coordinator) override;

    // Stops scanning; the first object, when it is a code with text, goes to found(), else scanning goes on.
    void metadataOutputDidOutput(media::CaptureMetadataOutput& output,
                                 const std::vector<std::shared_ptr<media::MetadataObject>>& objects,
                                 const std::shared_ptr<media::CaptureConnection>& connection) override;

    // The instruction panel and its label, once set up.
    const std::shared_ptr<ui::View>& instructionPanel() const { return instructionPanel_; }
    const std::shared_ptr<ui::Label>& instructionLabel() const { return instructionLabel_; }

private:
    void addInstructionPanel();

    std::shared_ptr<media::CaptureSession> captureSession_;
    std::shared_ptr<media::CaptureVideoPreviewLayer> previewLayer_;
    std::shared_ptr<ui::ShapeLayer> maskLayer_;
    std::shared_ptr<ui::View> instructionPanel_;
    std::shared_ptr<ui::Label> instructionLabel_;
};

} // namespace brivant
