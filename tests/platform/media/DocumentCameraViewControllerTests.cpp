/*
 * Tests the document camera screen in two ways: by rendering its view and reading pixels, and by
 * simulating how a scan ends and looking at what the delegate was told. The rendering tests use
 * the capture fixture for a clean device registry, then add scripted cameras whose pictures are
 * flat greys, so that a single pixel tells which picture is shown. The delegate test needs no
 * camera, as the controller's simulate calls stand for the user. ScanDelegate keeps what it
 * receives for the test to compare afterwards.
 */
#include "MediaTestSupport.h"

#include "foundation/Exception.h"
#include "media/DocumentCameraViewController.h"
#include "support/CodeImages.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "ui/TraitCollection.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

using namespace media;

namespace {

// Records the order of the calls as well as their arguments, so that one comparison at the end of
// a test covers missing, extra and misplaced calls.
class ScanDelegate : public DocumentCameraViewControllerDelegate {
public:
    void documentCameraViewControllerDidFinishWithScan(DocumentCameraViewController& controller,
                                                       const std::shared_ptr<DocumentCameraScan>& s) override {
        calls.push_back("scan");
        from = &controller;
        scan = s;
    }
    void documentCameraViewControllerDidCancel(DocumentCameraViewController& controller) override {
        calls.push_back("cancel");
        from = &controller;
    }
    void documentCameraViewControllerDidFailWithError(DocumentCameraViewController& controller,
                                                      const fnd::Error& e) override {
        calls.push_back("fail");
        from = &controller;
        error = e;
    }
    std::vector<std::string> calls;
    // Kept to compare addresses and not dereferenced, so it need not own the controller.
    const DocumentCameraViewController* from = nullptr;
    std::shared_ptr<DocumentCameraScan> scan;
    fnd::Error error;
};

// The camera's view alone, 240 by 400: the picture above a 120 high strip of controls.
std::shared_ptr<ui::Image> renderCamera(DocumentCameraViewController& camera) {
    // The pixel positions in the tests depend on this size: 400 less the 120 strip leaves 240 by
    // 280 for the picture, centred on (120, 140), and the strip's middle lies at y = 280 + 60 =
    // 340.
    camera.view()->setFrame({0, 0, 240, 400});
    return ui::renderToImage(*camera.view());
}

ui::Bitmap::Pixel grey(std::uint8_t level) {
    return {level, level, level, 255};
}

using DocumentCameraScreen = mediatest::CaptureTest;

} // namespace

TEST_F(DocumentCameraScreen, ShowsTheBackCamerasNextPictureUprightAndFittedOrBlack) {
    auto camera = std::make_shared<DocumentCameraViewController>();
    const ui::Bitmap::Pixel black = grey(0);
    auto none = renderCamera(*camera);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->bitmap().pixel(120, 140), black) << "no camera, no picture";
    EXPECT_EQ(none->bitmap().pixel(120, 340), grey(255)) << "the shutter";

    CaptureDeviceDescription front;
    front.position = CaptureDevicePosition::front;
    // Registered first and in a grey of its own, so that taking the first camera instead of the
    // back one would show up as 60.
    addCamera(FrameSource::images({testsupport::blankImage(80, 60, 60)}, 30), front);
    auto first = testsupport::blankImage(60, 80, 200), second = testsupport::blankImage(60, 80, 120);
    auto source = FrameSource::images({first, second}, 30);
    addCamera(source);

    auto shown = renderCamera(*camera);
    ASSERT_TRUE(shown);
    // A portrait picture of the scene, 60 by 80: 210 by 280 between black bars.
    EXPECT_EQ(shown->bitmap().pixel(120, 140), grey(200)) << "the back camera's first picture";
    // The scale is the smaller of 240 / 60 = 4 and 280 / 80 = 3.5, which makes the picture 210
    // wide and leaves bars of 15 on each side. So x = 20 is in the picture, while 10 and 230 are
    // in the bars.
    EXPECT_EQ(shown->bitmap().pixel(20, 140), grey(200));
    EXPECT_EQ(shown->bitmap().pixel(10, 140), black);
    EXPECT_EQ(shown->bitmap().pixel(230, 140), black);
    EXPECT_EQ(shown->bitmap().pixel(120, 285), black) << "the controls' strip";
    // The two pictures take turns: frame 4 is the first again (4 % 2 = 0) and the frame after it
    // is the second, whose grey of 120 the next render expects.
    EXPECT_EQ(source->frameImage(4)->bitmap().pixel(0, 0), grey(200)) << "looking did not start the script";
    EXPECT_EQ(renderCamera(*camera)->bitmap().pixel(120, 140), grey(120)) << "the picture after the last frame";
}

TEST_F(DocumentCameraScreen, LooksLikeItsReferences) {
    addCamera(FrameSource::pattern({64, 48}, 30));
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        auto traits = ui::TraitCollection::current();
        traits.userInterfaceStyle = style;
        // The style holds for this scope, so the controller is both created and rendered inside
        // it, and the earlier traits return before the next round.
        ui::ScopedTraitCollection scoped(traits);
        auto camera = std::make_shared<DocumentCameraViewController>();
        auto image = renderCamera(*camera);
        ASSERT_TRUE(image);
        testsupport::expectMatchesReference(*image, testsupport::sourcePath("tests/platform/media/reference"),
                                            style == ui::UserInterfaceStyle::light ? "document-camera-light"
                                                                                   : "document-camera-dark");
    }
}

TEST(DocumentCameraViewController, TellsItsDelegateHowScanningEnded) {
    auto camera = std::make_shared<DocumentCameraViewController>();
    auto delegate = std::make_shared<ScanDelegate>();
    // The test's own pointer keeps the delegate alive, since the controller does not.
    camera->setDelegate(delegate);
    auto first = testsupport::blankImage(40, 60, 250), second = testsupport::blankImage(60, 40, 10);

    camera->simulateScan({first, second});
    // Read straight after the call with no waiting, so the delegate has to be told synchronously.
    ASSERT_TRUE(delegate->scan);
    EXPECT_EQ(delegate->from, camera.get());
    EXPECT_EQ(delegate->scan->pageCount(), 2u);
    EXPECT_EQ(delegate->scan->imageOfPage(0), first);
    EXPECT_EQ(delegate->scan->imageOfPage(1), second);
    // Two pages have the indices 0 and 1, so 2 is the first one out of range. A try block is used
    // because the exception's name is checked as well as the throw.
    try {
        delegate->scan->imageOfPage(2);
        ADD_FAILURE() << "a page beyond the scan was given";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), fnd::ExceptionName::range);
    }

    camera->simulateCancel();
    camera->simulateFailure(fnd::Error("VNErrorDomain", 9));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"scan", "cancel", "fail"}));
    EXPECT_EQ(delegate->error.code(), 9);

    // The delegate is held weakly.
    delegate.reset();
    EXPECT_FALSE(camera->delegate());
    // With the delegate gone this has nobody to tell and must simply return.
    camera->simulateCancel();
}
