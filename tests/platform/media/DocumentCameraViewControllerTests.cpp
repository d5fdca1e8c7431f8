#include "foundation/Exception.h"
#include "media/DocumentCameraViewController.h"
#include "support/CodeImages.h"

#include <gtest/gtest.h>

using namespace media;

namespace {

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
    const DocumentCameraViewController* from = nullptr;
    std::shared_ptr<DocumentCameraScan> scan;
    fnd::Error error;
};

} // namespace

TEST(DocumentCameraViewController, TellsItsDelegateHowScanningEnded) {
    auto camera = std::make_shared<DocumentCameraViewController>();
    auto delegate = std::make_shared<ScanDelegate>();
    camera->setDelegate(delegate);
    auto first = testsupport::blankImage(40, 60, 250), second = testsupport::blankImage(60, 40, 10);

    camera->simulateScan({first, second});
    ASSERT_TRUE(delegate->scan);
    EXPECT_EQ(delegate->from, camera.get());
    EXPECT_EQ(delegate->scan->pageCount(), 2u);
    EXPECT_EQ(delegate->scan->imageOfPage(0), first);
    EXPECT_EQ(delegate->scan->imageOfPage(1), second);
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
    camera->simulateCancel();
}
