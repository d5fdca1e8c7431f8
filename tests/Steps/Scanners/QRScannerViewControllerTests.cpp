/*
 * Drives the QR scanner screen from camera picture to opened link, on a manual clock and inside a
 * small host bundle. A test shows the scanner, puts a drawn code before the camera and steps
 * frames until the capture session stops. What became of the text is then read from the
 * application's opened URLs and from the links the scene delegate noted, and moving the clock on
 * tells whether scanning resumes. The main bundle is shared by the whole process, so the fixture
 * puts the earlier one back when it ends.
 */
#include "ScannerTestSupport.h"

#include "Configuration/Localizations.h"
#include "Steps/Scanners/QRScannerViewController.h"
#include "foundation/Bundle.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"

#include <fstream>

using brivant::QRScannerViewController;

namespace {

// The app's scene delegate, noting the links it is handed.
class QRLinkRecorder : public ui::SceneDelegate {
public:
    void sceneOpenURLContexts(const std::shared_ptr<ui::Scene>&, const ui::OpenURLContexts& contexts) override {
        for (const auto& context : contexts) {
            links.push_back(context.url.absoluteString());
        }
    }
    std::vector<std::string> links;
};

// The QR scanner as the root of the app's key window, in a host app whose own links use "brivant-scan".
struct QRScannerEndToEnd : scannertest::ScannerFixture {
    QRScannerEndToEnd() : ScannerFixture(std::make_shared<QRLinkRecorder>()) {
        recorder = std::static_pointer_cast<QRLinkRecorder>(scene->delegate());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a bundle is made from the folder.
        std::ofstream(host.path() / "Info.json")
            << R"({"CFBundleIdentifier": "com.example.scanhost", "URLSchemes": ["brivant-scan"]})";
        // The members are initialized before this body runs, so initialMainBundle already holds
        // the bundle replaced here.
        fnd::Bundle::setMain(fnd::Bundle::create(host.path()));
        addCamera(frames);
    }
    ~QRScannerEndToEnd() override { fnd::Bundle::setMain(initialMainBundle); }

    // Puts a code in front of the camera and scans until the scanner stops at it.
    void scan(const std::string& text) {
        frames->setImages({media::codePicture(media::MetadataObjectType::qrCode, text, 320, 240)});
        // A failed ASSERT leaves this helper but not the test that called it. The session must be
        // running here, so a second scan needs the first one's pause to be over.
        ASSERT_TRUE(scanner->captureSession()->isRunning()) << text;
        scanUntilStopped(*scanner);
        ASSERT_FALSE(scanner->captureSession()->isRunning()) << "no code read in " << text;
        // Only blank frames from now on, so that a resumed scanner is seen running.
        frames->setImages({testsupport::blankImage(320, 240)});
        dispatch::drainMain();
    }

    void advance(double seconds) {
        clock.advance(dispatch::Seconds(seconds));
        // Moving the clock makes timed work due; draining the main queue then runs what has landed
        // there.
        dispatch::drainMain();
    }

    std::vector<std::string> opened() const {
        std::vector<std::string> texts;
        for (const auto& entry : ui::Application::shared()->openedURLs()) {
            texts.push_back(entry.url.absoluteString());
        }
        return texts;
    }

    testsupport::TempDirectory host;
    std::shared_ptr<fnd::Bundle> initialMainBundle = fnd::Bundle::main();
    std::shared_ptr<QRLinkRecorder> recorder;
    std::shared_ptr<media::FrameSource> frames = media::FrameSource::images({testsupport::blankImage(320, 240)}, 10);
    std::shared_ptr<QRScannerViewController> scanner = std::make_shared<QRScannerViewController>();
};

} // namespace

TEST_F(QRScannerEndToEnd, WebLinkIsOpenedAndThePictureStaysFrozen) {
    showScanner(scanner);
    EXPECT_EQ(scanner->instructionLabel()->text(), brivant::localizations::qrScanner::instructions());
    EXPECT_EQ(metadataOutput(*scanner)->metadataObjectTypes(), std::vector{media::MetadataObjectType::qrCode});
    scan("https://example.test/a");
    EXPECT_EQ(opened(), std::vector<std::string>{"https://example.test/a"});
    advance(3);
    EXPECT_FALSE(scanner->captureSession()->isRunning());
    EXPECT_EQ(opened().size(), 1u);
    EXPECT_TRUE(recorder->links.empty());
}

TEST_F(QRScannerEndToEnd, AppLinkReachesTheSceneDelegateAsAnOpenedURL) {
    showScanner(scanner);
    scan("brivant-scan://load?app_id=42&server_id=7");
    EXPECT_EQ(opened(), std::vector<std::string>{"brivant-scan://load?app_id=42&server_id=7"});
    EXPECT_EQ(recorder->links, std::vector<std::string>{"brivant-scan://load?app_id=42&server_id=7"});
}

TEST_F(QRScannerEndToEnd, OtherTextsOpenNothingAndScanningResumesAfterAMoment) {
    showScanner(scanner);
    // Each text fails in its own way: a scheme that is not opened, a scheme the host does not
    // declare, a bare path, or a web address without its colon. The session left running by one
    // round is what the next scan starts from.
    for (const char* text : {"tel:123", "javascript:alert(1)", "Just some words", "file:///etc/passwd",
                             "otherapp://load?app_id=42", "/load/app", "https//example.test"}) {
        SCOPED_TRACE(text);
        scan(text);
        // Checked on both sides of the limit: still stopped a tenth of a second before
        // resumeDelay, running once that tenth has passed.
        advance(QRScannerViewController::resumeDelay - 0.1);
        EXPECT_FALSE(scanner->captureSession()->isRunning());
        advance(0.1);
        EXPECT_TRUE(scanner->captureSession()->isRunning());
    }
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(recorder->links.empty());
}

TEST_F(QRScannerEndToEnd, LinkTheSystemCannotOpenResumesScanning) {
    ui::Application::shared()->setOpenURLAnswer([](const fnd::URL&) { return false; });
    showScanner(scanner);
    scan("HTTPS://example.test/nowhere");
    // The attempt is listed even though the answer was false, and the upper-case scheme still
    // counts as a web link.
    EXPECT_EQ(opened().size(), 1u);
    advance(QRScannerViewController::resumeDelay);
    EXPECT_TRUE(scanner->captureSession()->isRunning());
}

TEST_F(QRScannerEndToEnd, AScannerNoLongerShownDoesNotResume) {
    showScanner(scanner);
    scan("tel:123");
    // The fixture's own pointer keeps the scanner alive, so the pending resume meets a live screen
    // that is merely no longer shown.
    window->setRootViewController(std::make_shared<ui::ViewController>());
    advance(QRScannerViewController::resumeDelay);
    EXPECT_FALSE(scanner->captureSession()->isRunning());
}

TEST_F(QRScannerEndToEnd, OtherKindsOfCodeAreNotReported) {
    showScanner(scanner);
    // The text would be opened if it came from a QR code, so only the kind of code can be what
    // holds it back.
    frames->setImages({media::codePicture(media::MetadataObjectType::code128Code, "https://example.test/a", 320, 120)});
    for (int i = 0; i < 5; ++i) {
        nextFrame(*scanner);
    }
    EXPECT_TRUE(scanner->captureSession()->isRunning());
    EXPECT_TRUE(opened().empty());
}

TEST_F(QRScannerEndToEnd, ScannerOverTheCameraPicture) {
    // A Code 128 picture gives the camera something to show without stopping the scanner, as a QR
    // code would.
    frames->setImages({media::codePicture(media::MetadataObjectType::code128Code, "PARCEL-0042", 480, 270)});
    showScanner(scanner);
    nextFrame(*scanner);
    window->layoutIfNeeded();
    testsupport::expectMatchesReference(*window, testsupport::sourcePath("tests/Steps/reference"), "qr-scanner");
}
