/*
 * Tests a barcode scanning screen against a simulated camera, window and clock, from the drawn
 * viewfinder to the codes reported. A test registers a frame source as the camera, sets the wanted
 * types on the scanner, shows it, then checks layers, alerts, the capture session and the
 * collected codes. The order matters: types, instructions and camera permission have to be in
 * place before the screen is shown, because showing it sets up the session. Frames can be swapped
 * later, since the fixture keeps the source that the camera reads from. The error texts and codes
 * are checked at the end without a screen.
 */
#include "ScannerTestSupport.h"

#include "Configuration/Localizations.h"
#include "Configuration/Theme.h"
#include "Steps/Scanners/BarcodeScannerError.h"
#include "ui/Label.h"
#include "ui/VisualEffectView.h"

#include <algorithm>

using brivant::BarcodeScannerError;
using brivant::BarcodeScannerViewController;
using media::MetadataObjectType;
using scannertest::TestScanner;
using Element = ui::BezierPath::Element;

namespace {

// GoogleTest builds a new fixture for each test, so codes, images and layers don't carry over. The
// frame source starts with a blank picture, which holds no code, so a scan finds something after a
// test puts in a code picture. The scanner is created here but not shown, which leaves room to
// configure it first.
struct BarcodeScanner : scannertest::ScannerFixture {
    std::shared_ptr<media::FrameSource> frames = media::FrameSource::images({testsupport::blankImage(320, 240)}, 10);
    std::shared_ptr<TestScanner> scanner = std::make_shared<TestScanner>();

    // Where a layer lies among the sublayers of the screen's view layer.
    std::ptrdiff_t layerIndex(const std::shared_ptr<ui::Layer>& layer) const {
        // Sublayers are drawn in list order, so a higher index lies nearer the viewer. A layer
        // that isn't in the list gives -1.
        const auto& sublayers = scanner->view()->layer()->sublayers();
        auto found = std::ranges::find(sublayers, layer);
        return found == sublayers.end() ? -1 : found - sublayers.begin();
    }

    // Checks the error alert that is showing and answers it, so a test can call this again for a
    // second failure. The ASSERT lines leave just this helper when they fail; the calling test
    // carries on with its next line.
    void expectAlert(BarcodeScannerError error) {
        auto alert = presentedAlert();
        ASSERT_TRUE(alert) << brivant::errorDescription(error);
        EXPECT_EQ(alert->title(), brivant::localizations::alert::errorTitle());
        EXPECT_EQ(alert->message(), brivant::errorDescription(error));
        // One action means the user can do nothing but acknowledge the error.
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_TRUE(alert->simulateTap(brivant::localizations::alert::okTitle()));
        settle();
    }
};

// These three helpers build path elements in the form that elements() returns, so a whole path can
// be compared in one step, including the order of drawing.
Element markMove(double x, double y) {
    return {Element::Type::moveTo, {ui::Point{x, y}}};
}
Element markLine(double x, double y) {
    return {Element::Type::lineTo, {ui::Point{x, y}}};
}
// The points go in as first control, second control, end. The start of the curve isn't stored,
// because it is where the previous element ended.
Element markCurve(ui::Point control1, ui::Point control2, ui::Point end) {
    return {Element::Type::curveTo, {control1, control2, end}};
}

} // namespace

// The side is the width less 160, here 375 - 160 = 215, and the top is (812 - 215) / 2 = 298.5. A
// corner mark takes four elements: move, line of 8, curve across 24, line of 8, so it reaches 32
// along both sides. The first one starts at 298.5 + 32 = 330.5 on the left side, and the marks
// follow clockwise from the top left. In the curves the first control repeats the start point and
// the second is the square's corner.
TEST_F(BarcodeScanner, ViewfinderMarksTheCornersOfACentredSquare) {
    // 375 x 812: side 215 from (80, 298.5), so the far corner is (295, 513.5).
    const std::vector<Element> phone{
        markMove(80, 330.5),
        markLine(80, 322.5),
        markCurve({80, 322.5}, {80, 298.5}, {104, 298.5}),
        markLine(112, 298.5),
        markMove(263, 298.5),
        markLine(271, 298.5),
        markCurve({271, 298.5}, {295, 298.5}, {295, 322.5}),
        markLine(295, 330.5),
        markMove(295, 481.5),
        markLine(295, 489.5),
        markCurve({295, 489.5}, {295, 513.5}, {271, 513.5}),
        markLine(263, 513.5),
        markMove(112, 513.5),
        markLine(104, 513.5),
        markCurve({104, 513.5}, {80, 513.5}, {80, 489.5}),
        markLine(80, 481.5),
    };
    EXPECT_EQ(BarcodeScannerViewController::viewfinderPath(ui::Rect(0, 0, 375, 812))->elements(), phone);

    // 1024 x 1366: the side is capped at 400.
    auto pad = BarcodeScannerViewController::viewfinderPath(ui::Rect(0, 0, 1024, 1366));
    // Uncapped, the side would be 1024 - 160 = 864. With 400 the origin is (1024 - 400) / 2 = 312
    // and (1366 - 400) / 2 = 483.
    EXPECT_EQ(pad->bounds(), ui::Rect(312, 483, 400, 400));
    ASSERT_EQ(pad->elements().size(), 16u);
    // The marks keep their size when the square grows: 483 + 32 = 515.
    EXPECT_EQ(pad->elements().front(), markMove(312, 515));
    // Index 6 is the third element of the second mark, the curve at the top right: it runs from
    // 712 - 24 = 688 to 483 + 24 = 507.
    EXPECT_EQ(pad->elements()[6], markCurve({688, 483}, {712, 483}, {712, 507}));

    auto layer = BarcodeScannerViewController::viewfinderLayer(ui::Rect(0, 0, 375, 812));
    EXPECT_EQ(layer->path()->elements(), phone);
    EXPECT_EQ(layer->strokeColor(), ui::Color::white());
    // Without a fill the layer draws just the strokes, and the camera picture stays visible inside
    // the frame.
    EXPECT_EQ(layer->fillColor(), std::nullopt);
    EXPECT_EQ(layer->lineWidth(), 6);
    EXPECT_EQ(layer->lineCap(), ui::LineCap::round);
}

// Covers the stacking order from back to front, preview, panel, viewfinder, and then what a new
// window size changes. The text is long on purpose, so that the panel meets its width limit and
// has to wrap.
TEST_F(BarcodeScanner, SetUpLayersPreviewPanelAndViewfinderAndFollowsTheBounds) {
    addCamera(frames);
    scanner->instructions = "Hold the parcel label inside the frame until it is read; this may take a few seconds "
                            "when the light is poor.";
    scanner->types = {MetadataObjectType::ean13Code, MetadataObjectType::code128Code};
    showScanner(scanner);
    ASSERT_FALSE(presentedAlert());
    ASSERT_TRUE(scanner->previewLayer());
    EXPECT_EQ(scanner->view()->backgroundColor(), brivant::Theme::current()->primaryBackgroundColor());
    EXPECT_TRUE(scanner->captureSession()->isRunning());
    // The camera reads both types, so the output has to carry the full list in the order given.
    EXPECT_EQ(metadataOutput(*scanner)->metadataObjectTypes(), *scanner->types);
    EXPECT_EQ(metadataOutput(*scanner)->metadataObjectsDelegate(), scanner);

    const auto& preview = scanner->previewLayer();
    EXPECT_EQ(preview->videoGravity(), media::LayerVideoGravity::resizeAspectFill);
    EXPECT_EQ(preview->frame(), ui::Rect(0, 0, 375, 812));
    auto panel = std::dynamic_pointer_cast<ui::VisualEffectView>(scanner->instructionPanel());
    ASSERT_TRUE(panel);
    EXPECT_LT(layerIndex(preview), layerIndex(panel->layer()));
    EXPECT_LT(layerIndex(panel->layer()), layerIndex(scanner->maskLayer()));
    // The last index means nothing is drawn over the viewfinder.
    EXPECT_EQ(layerIndex(scanner->maskLayer()), std::ptrdiff_t(scanner->view()->layer()->sublayers().size()) - 1);

    EXPECT_EQ(panel->effect(), ui::BlurEffect{ui::BlurEffect::Style::systemMaterial});
    EXPECT_EQ(panel->layer()->cornerRadius(), 10);
    EXPECT_TRUE(panel->clipsToBounds());
    const auto& label = scanner->instructionLabel();
    EXPECT_EQ(label->text(), scanner->instructions);
    EXPECT_EQ(label->font(), ui::Font::systemFont(15, ui::FontWeight::semibold));
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->textAlignment(), ui::TextAlignment::center);

    // A long text: the panel stays 32 inside the safe area's sides, centred, 32 below its top.
    window->layoutIfNeeded();
    auto frame = panel->convertTo(panel->bounds(), window);
    // The sides are limits, not fixed positions: the panel may be narrower than 375 - 64 = 311 but
    // must stay centred.
    EXPECT_GE(frame.minX(), 32);
    EXPECT_LE(frame.maxX(), 375 - 32);
    EXPECT_DOUBLE_EQ(frame.midX(), 187.5);
    // 47 is the safe area's top inset in this window and 32 the margin below it.
    EXPECT_EQ(frame.minY(), 47 + 32);
    // 24 is the label's padding of 12 above and below. A panel taller than that plus one line must
    // hold at least two lines.
    EXPECT_GT(frame.height(), 24 + ui::Font::systemFont(15).lineHeight()) << "the text wraps";
    auto inside = label->convertTo(label->bounds(), std::static_pointer_cast<ui::View>(panel));
    // The label fills the panel apart from 12 on each side, so the panel's size follows from the
    // text.
    EXPECT_EQ(inside, ui::Rect(12, 12, frame.width() - 24, frame.height() - 24));

    // A pad-sized window: the preview follows and a new viewfinder replaces the old one.
    auto phoneMask = scanner->maskLayer();
    window->setFrame(ui::Rect(0, 0, 1024, 1366));
    window->layoutIfNeeded();
    EXPECT_EQ(preview->frame(), ui::Rect(0, 0, 1024, 1366));
    // phoneMask still holds the old layer, so a new layer can't reuse its address and the
    // comparison is reliable.
    ASSERT_NE(scanner->maskLayer(), phoneMask);
    // The old viewfinder has to leave the layer tree, or both frames would be drawn at once.
    EXPECT_EQ(phoneMask->superlayer(), nullptr);
    EXPECT_EQ(scanner->maskLayer()->path()->bounds(), ui::Rect(312, 483, 400, 400));
    // The replacement must go on top again, not merely into the list.
    EXPECT_EQ(layerIndex(scanner->maskLayer()), std::ptrdiff_t(scanner->view()->layer()->sublayers().size()) - 1);
    frame = panel->convertTo(panel->bounds(), window);
    EXPECT_DOUBLE_EQ(frame.midX(), 512);
    EXPECT_EQ(frame.minY(), 47 + 32);

    // A layout at the same size keeps the viewfinder.
    auto padMask = scanner->maskLayer();
    // The size is unchanged, so the layout has to be requested for the pass to run.
    scanner->view()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(scanner->maskLayer(), padMask);
}

// The camera itself is present and usable, so the refusal is the sole reason for the alert. The
// status starts as not determined, which makes the screen ask, and the prepared answer is no.
// Setup then stops before it adds an input or a layer.
TEST_F(BarcodeScanner, RefusedCameraShowsTheAlertAndNoPicture) {
    addCamera(frames);
    media::CaptureDeviceRegistry::setAuthorizationStatus(media::MediaType::video,
                                                         media::AuthorizationStatus::notDetermined);
    media::CaptureDeviceRegistry::setAccessRequestAnswer(media::MediaType::video, false);
    scanner->types = {MetadataObjectType::qrCode};
    showScanner(scanner);
    expectAlert(BarcodeScannerError::cameraPermissionDenied);
    EXPECT_FALSE(scanner->previewLayer());
    EXPECT_FALSE(scanner->instructionPanel());
    EXPECT_FALSE(scanner->maskLayer());
    EXPECT_TRUE(scanner->view()->layer()->sublayers().empty());
    EXPECT_TRUE(scanner->captureSession()->inputs().empty());
}

TEST_F(BarcodeScanner, WithoutAUsableCameraTheUserIsTold) {
    // No camera at all.
    scanner->types = {MetadataObjectType::qrCode};
    showScanner(scanner);
    expectAlert(BarcodeScannerError::videoRecordingUnsupported);
    EXPECT_FALSE(scanner->previewLayer());
    EXPECT_TRUE(scanner->view()->layer()->sublayers().empty());

    // A camera whose input cannot be made: the access was taken back meanwhile.
    addCamera(frames);
    media::CaptureDeviceRegistry::setAuthorizationStatus(media::MediaType::video, media::AuthorizationStatus::denied);
    // Setup is called directly, past the permission question. The denied status therefore shows up
    // as an input that can't be made and gives videoRecordingUnsupported, not
    // cameraPermissionDenied.
    scanner->setupCaptureSession();
    settle();
    expectAlert(BarcodeScannerError::videoRecordingUnsupported);
    EXPECT_FALSE(scanner->previewLayer());
    EXPECT_TRUE(scanner->captureSession()->inputs().empty());
}

// The camera reads EAN-13 but not QR. The missing type raises an alert, yet scanning goes on with
// what remains: the output gets the one supported type and the session runs.
TEST_F(BarcodeScanner, TypesTheCameraCannotReadAreLeftOutAndReported) {
    media::CaptureDeviceDescription description;
    description.metadataObjectTypes = std::vector{MetadataObjectType::ean13Code};
    addCamera(frames, description);
    scanner->types = {MetadataObjectType::qrCode, MetadataObjectType::ean13Code};
    showScanner(scanner);
    expectAlert(BarcodeScannerError::requiredBarcodesUnsupported);
    EXPECT_EQ(metadataOutput(*scanner)->metadataObjectTypes(), std::vector{MetadataObjectType::ean13Code});
    EXPECT_TRUE(scanner->previewLayer());
    EXPECT_TRUE(scanner->captureSession()->isRunning());
}

// Starts in landscape, so the first check shows that the orientation is taken when the screen
// appears and isn't just a portrait default.
TEST_F(BarcodeScanner, PreviewTurnsWithTheInterfaceAlsoDuringARotation) {
    addCamera(frames);
    scene->setInterfaceOrientation(ui::InterfaceOrientation::landscapeLeft);
    window->setFrame(ui::Rect(0, 0, 812, 375));
    showScanner(scanner);
    const auto& connection = scanner->previewLayer()->connection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->videoOrientation(), media::CaptureVideoOrientation::landscapeLeft);

    // Neighbouring cases expect different results, so a call that did nothing would fail. The
    // unknown orientation falls back to portrait and stands after upside down for that reason. The
    // last case is landscape, which makes the later turn to portrait a real change.
    const std::pair<ui::InterfaceOrientation, media::CaptureVideoOrientation> cases[] = {
        {ui::InterfaceOrientation::portrait, media::CaptureVideoOrientation::portrait},
        {ui::InterfaceOrientation::landscapeRight, media::CaptureVideoOrientation::landscapeRight},
        {ui::InterfaceOrientation::portraitUpsideDown, media::CaptureVideoOrientation::portraitUpsideDown},
        {ui::InterfaceOrientation::unknown, media::CaptureVideoOrientation::portrait},
        {ui::InterfaceOrientation::landscapeLeft, media::CaptureVideoOrientation::landscapeLeft},
    };
    for (const auto& [interface, capture] : cases) {
        scene->setInterfaceOrientation(interface);
        scanner->updateVideoOrientation();
        EXPECT_EQ(connection->videoOrientation(), capture) << int(interface);
    }

    // A rotation: the new orientation is taken alongside the size change.
    scene->setInterfaceOrientation(ui::InterfaceOrientation::portrait);
    // Nothing calls updateVideoOrientation here; the size change alone has to bring the new
    // orientation to the preview.
    window->setFrame(ui::Rect(0, 0, 375, 812));
    EXPECT_EQ(connection->videoOrientation(), media::CaptureVideoOrientation::portrait);

    // Out of its window the screen keeps what it had.
    window->setRootViewController(nullptr);
    scene->setInterfaceOrientation(ui::InterfaceOrientation::landscapeRight);
    // Without a window there is no interface orientation to read, so the call leaves portrait in
    // place although the scene has turned.
    scanner->updateVideoOrientation();
    EXPECT_EQ(connection->videoOrientation(), media::CaptureVideoOrientation::portrait);
}

// Feeds objects straight to the delegate method, with no frames involved. The ignored cases come
// first because an accepted code stops the session.
TEST_F(BarcodeScanner, OnlyAFirstObjectThatIsACodeWithTextIsReported) {
    addCamera(frames);
    scanner->types = {MetadataObjectType::qrCode};
    showScanner(scanner);
    auto output = metadataOutput(*scanner);
    auto connection = output->connectionWithMediaType(media::MediaType::video);
    using Objects = std::vector<std::shared_ptr<media::MetadataObject>>;
    auto code = [](std::optional<std::string> text) {
        return std::make_shared<media::MetadataMachineReadableCodeObject>(
            MetadataObjectType::qrCode, ui::Rect(0.2, 0.2, 0.5, 0.5), dispatch::Clock::TimePoint{}, std::move(text),
            std::vector<ui::Point>{});
    };
    // The last two cases put a readable code second. It must not be reported: an unusable first
    // object ends the search, and the scanner doesn't look further down the list.
    const std::pair<const char*, Objects> ignored[] = {
        {"nothing", {}},
        {"not a code",
         {std::make_shared<media::MetadataObject>(MetadataObjectType::qrCode, ui::Rect(),
                                                  dispatch::Clock::TimePoint{})}},
        {"no text", {code(std::nullopt), code("behind")}},
        {"empty text", {code(""), code("behind")}},
    };
    for (const auto& [name, objects] : ignored) {
        scanner->metadataOutputDidOutput(*output, objects, connection);
        // An ignored delivery must leave the session running, or the user could no longer scan.
        EXPECT_TRUE(scanner->captureSession()->isRunning()) << name;
    }
    EXPECT_TRUE(scanner->codes.empty());

    // With two good codes the first is reported and the second dropped, and the session stops.
    scanner->metadataOutputDidOutput(*output, {code("first"), code("second")}, connection);
    EXPECT_EQ(scanner->codes, std::vector<std::string>{"first"});
    EXPECT_FALSE(scanner->captureSession()->isRunning());
}

TEST_F(BarcodeScanner, ACodeStopsScanningUntilTheScreenAppearsAgain) {
    addCamera(frames);
    scanner->types = {MetadataObjectType::qrCode};
    showScanner(scanner);
    // The code comes into view after the screen is already scanning, as it would in use.
    frames->setImages({media::codePicture(media::MetadataObjectType::qrCode, "parcel-1", 320, 240)});
    scanUntilStopped(*scanner);
    EXPECT_EQ(scanner->codes, std::vector<std::string>{"parcel-1"});
    ASSERT_FALSE(scanner->captureSession()->isRunning());
    // The code picture is still in front of the camera during these two seconds, so a session that
    // kept running would have the chance to report it again.
    clock.advance(dispatch::Seconds(2));
    dispatch::drainMain();
    EXPECT_EQ(scanner->codes.size(), 1u) << "reported once; the picture stays frozen";
    EXPECT_FALSE(scanner->captureSession()->isRunning());

    // Another screen over it, then back: scanning resumes on the way back and reads the code again.
    auto cover = std::make_shared<ui::ViewController>();
    cover->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    scanner->present(cover, false);
    settle();
    // Being covered must not restart the stopped session; that is left to the return.
    EXPECT_FALSE(scanner->captureSession()->isRunning());
    cover->dismiss(false);
    settle();
    scanUntilStopped(*scanner);
    // The same text is reported a second time, so earlier results don't suppress a code once the
    // screen has appeared again.
    EXPECT_EQ(scanner->codes, (std::vector<std::string>{"parcel-1", "parcel-1"}));
}

// No code is read here, so the stop and restart come from leaving and re-entering the window
// alone. The fixture keeps the scanner alive while another controller is the root, and the same
// object is then shown again.
TEST_F(BarcodeScanner, RunsOnlyWhileVisible) {
    addCamera(frames);
    showScanner(scanner);
    ASSERT_TRUE(scanner->captureSession()->isRunning());
    window->setRootViewController(std::make_shared<ui::ViewController>());
    settle();
    EXPECT_FALSE(scanner->captureSession()->isRunning());
    window->setRootViewController(scanner);
    settle();
    EXPECT_TRUE(scanner->captureSession()->isRunning());
}

// Neither types nor instructions are set. The screen still comes up without an alert and its
// session runs, but no type is requested, so a readable code in view goes unread.
TEST_F(BarcodeScanner, BaseScreenAloneReadsNothing) {
    addCamera(frames);
    frames->setImages({media::codePicture(media::MetadataObjectType::qrCode, "unseen", 320, 240)});
    showScanner(scanner);
    EXPECT_FALSE(presentedAlert());
    // Accepts a label with no text as well as one with an empty text.
    EXPECT_EQ(scanner->instructionLabel()->text().value_or(""), "");
    EXPECT_TRUE(metadataOutput(*scanner)->metadataObjectTypes().empty());
    // Moves the clock on by half a second in five steps, running the main queue after each so that
    // due work is carried out.
    for (int i = 0; i < 5; ++i) {
        clock.advance(dispatch::Seconds(0.1));
        dispatch::drainMain();
    }
    // Zero frames shows that the output doesn't even examine the pictures when no types are
    // requested, rather than examining them and finding nothing.
    EXPECT_EQ(metadataOutput(*scanner)->framesRead(), 0u);
    EXPECT_TRUE(scanner->codes.empty());
    EXPECT_TRUE(scanner->captureSession()->isRunning());
}

// The table must keep the order of the error codes, because the expected code is counted along
// with it: 0, 1, 2. A new error needs a row at the place that matches its code.
TEST(BarcodeScannerErrors, EachCaseHasItsTextDomainAndCode) {
    const std::pair<BarcodeScannerError, const char*> cases[] = {
        {BarcodeScannerError::videoRecordingUnsupported, "barcodeScanner.videoRecordingUnsupportedError"},
        {BarcodeScannerError::requiredBarcodesUnsupported, "barcodeScanner.requiredBarcodesUnsupportedError"},
        {BarcodeScannerError::cameraPermissionDenied, "barcodeScanner.cameraPermissionDeniedError"},
    };
    long position = 0;
    for (const auto& [error, key] : cases) {
        EXPECT_EQ(brivant::errorDescription(error), brivant::localizedString(key));
        // If the lookup gave back the key itself for a missing text, the comparison above would
        // still pass; this one would fail.
        EXPECT_NE(brivant::errorDescription(error), key) << "the table has a text for " << key;
        auto bridged = brivant::toError(error);
        EXPECT_EQ(bridged.domain(), "BrivantCore.BarcodeScannerError");
        EXPECT_EQ(bridged.code(), position++);
        EXPECT_EQ(bridged.localizedDescription(), brivant::errorDescription(error));
    }
}
