/*
 * Drives the signature step's screen through a test harness, from finger touches on the pad to the
 * stored result. Helpers turn the pad's frame into window points and send touches there, or build
 * signature results from ready-made strokes for the restore test. The tests then check how the
 * buttons follow the pad, what the result holds, how saved strokes return on appearance, and how
 * the page looks against reference images. The harness must start a fixture or be given a root
 * screen before touches are sent, and it is settled around them so that layout and pending work
 * are done before anything is read.
 */
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Screens/PLQSignatureStepViewController.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "Session/SignatureResult.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/FileManager.h"
#include "ui/Accessibility.h"
#include "ui/BezierPathValue.h"
#include "ui/Control.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/TouchDelivery.h"
#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using pollaris::PLQResult;
using pollaris::PLQSignatureResultFromView;
using pollaris::PLQSignatureStep;
using pollaris::PLQSignatureStepViewController;
using pollaris::PLQStepResult;

namespace {

std::shared_ptr<PLQSignatureStepViewController> signatureTop(screenstest::StepScreenHarness& harness) {
    return harness.top<PLQSignatureStepViewController>();
}

// A tap in the middle of the pad: a dot.
void signOn(screenstest::StepScreenHarness& harness, const PLQSignatureStepViewController& screen) {
    harness.settle();
    auto pad = screen.signatureView();
    // Converting to a null view gives window coordinates, which is what touches sent to the
    // harness window need.
    auto frame = pad->convertTo(pad->bounds(), nullptr);
    ui::TouchDelivery touches(harness.window);
    touches.tap({frame.midX(), frame.midY()});
    harness.settle();
}

// A finger drawn in a wave across the middle of the pad, one move a frame.
void strokeOn(screenstest::StepScreenHarness& harness, const PLQSignatureStepViewController& screen) {
    harness.settle();
    auto pad = screen.signatureView();
    auto frame = pad->convertTo(pad->bounds(), nullptr);
    ui::TouchDelivery touches(harness.window);
    auto touch = touches.touchDown({frame.minX() + frame.width() * 0.1, frame.midY()});
    // The touch goes down at a tenth of the width. Step 1 moves to 0.2 of the width and 0.2 of the
    // height below the middle, step 2 to 0.3 and as far above it, and step 8 ends at 0.9, so the
    // stroke stays inside the pad.
    for (int step = 1; step <= 8; ++step) {
        // The clock moves before each point, so successive moves carry different times, 16 ms
        // apart.
        harness.clock.advance(std::chrono::milliseconds(16));
        double wave = (step % 2 == 0 ? -1 : 1) * frame.height() * 0.2;
        touches.touchMove(touch, {frame.minX() + frame.width() * (0.1 + 0.1 * step), frame.midY() + wave});
    }
    touches.touchUp(touch);
    harness.settle();
}

std::shared_ptr<brivant::SignatureResult> signatureOf(const std::vector<std::shared_ptr<ui::BezierPath>>& strokes) {
    auto array = fnd::Array::make();
    for (const auto& path : strokes) {
        array->addObject(fnd::box(path));
    }
    // One opaque black pixel, four bytes to the row. The restore test looks at the strokes and not
    // at this image.
    auto image = ui::Image::create(*ui::Bitmap::fromRGBA(1, 1, std::vector<std::uint8_t>{0, 0, 0, 255}.data(), 4));
    return brivant::SignatureResult::create(*image, *array, *fnd::FileManager::shared());
}

std::shared_ptr<ui::BezierPath> line(double x) {
    auto path = ui::BezierPath::create();
    path->moveTo({x, 10});
    path->addLineTo({x + 50, 60});
    return path;
}

} // namespace

TEST(PLQSignatureStepViewController, ContinueAndClearFollowThePadAndContinueStoresAnOpaqueJPEG) {
    screenstest::StepScreenHarness harness;
    ASSERT_TRUE(harness.startFixture("signature-required"));
    auto screen = signatureTop(harness);
    ASSERT_NE(screen, nullptr);
    auto footer = screen->navigationFooterView();
    auto clear = screen->signingView()->wrapperView()->clearButton();
    EXPECT_EQ(footer, screen->signingView()->navigationFooterView());
    EXPECT_FALSE(footer->continueButton()->isEnabled());
    EXPECT_DOUBLE_EQ(clear->alpha(), 0);
    // Passes when the tap is refused, or when it lands but finishes nothing. The next check rules
    // out a finish in either case.
    EXPECT_FALSE(harness.tapContinue() && harness.finishReason()) << "a required step waits for a signature";
    EXPECT_FALSE(harness.finishReason().has_value());

    signOn(harness, *screen);
    EXPECT_TRUE(screen->signatureView()->signatureExists()) << "a single tap is a dot";
    EXPECT_TRUE(footer->continueButton()->isEnabled());
    EXPECT_DOUBLE_EQ(clear->alpha(), 1);

    // Emptied first, so that the last notification read below can come from nothing earlier than
    // the tap on the clear button.
    ui::accessibility::clearPostedNotifications();
    ASSERT_TRUE(ui::simulateTap(*clear));
    EXPECT_DOUBLE_EQ(clear->alpha(), 0) << "hidden at once";
    EXPECT_FALSE(footer->continueButton()->isEnabled());
    ASSERT_FALSE(ui::accessibility::postedNotifications().empty());
    const auto& moved = ui::accessibility::postedNotifications().back();
    EXPECT_EQ(moved.notification, ui::AccessibilityNotification::layoutChanged);
    // The notification holds its element weakly, so it is locked before comparing. Focus is sent
    // to the pad, since the button just tapped has been hidden.
    EXPECT_EQ(moved.element.lock(), screen->signatureView());

    // Signing again after a clear shows that the pad still takes strokes and that Continue comes
    // back.
    signOn(harness, *screen);
    ASSERT_TRUE(harness.tapContinue());
    ASSERT_TRUE(harness.finishReason().has_value());
    // The stored result is looked up under the step's identifier, and the cast fails if something
    // other than a signature was stored there.
    auto signature = std::dynamic_pointer_cast<brivant::SignatureResult>(harness.session()->provider("sign"));
    ASSERT_NE(signature, nullptr);
    std::filesystem::path file = signature->fileURL().path();
    ASSERT_TRUE(std::filesystem::exists(file));
    auto image = ui::Image::fromFile(file);
    ASSERT_NE(image, nullptr);
    auto bitmap = image->bitmap();
    // One pixel with all three channels under 200 is enough to prove that ink was drawn, while the
    // alpha check must hold for the whole image. The limits are loose because JPEG is lossy: the
    // white corner may come back slightly off 255, so above 240 is accepted.
    bool dark = false;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            auto p = bitmap.pixel(x, y);
            ASSERT_EQ(p.alpha, 255) << "opaque";
            dark = dark || (p.red < 200 && p.green < 200 && p.blue < 200);
        }
    }
    EXPECT_TRUE(dark) << "dark strokes";
    auto corner = bitmap.pixel(0, 0);
    EXPECT_GT(corner.red, 240);
    EXPECT_GT(corner.green, 240);
    EXPECT_GT(corner.blue, 240);
}

TEST(PLQSignatureStepViewController, EveryResultReadWhileSignedWritesANewJPEG) {
    screenstest::StepScreenHarness harness;
    ASSERT_TRUE(harness.startFixture("signature-required"));
    auto screen = signatureTop(harness);
    EXPECT_TRUE(screen->result()->results().empty()) << "nothing without a drawing";
    EXPECT_FALSE(harness.tapContinue());
    signOn(harness, *screen);
    ASSERT_TRUE(screen->signatureView()->signatureExists());
    ASSERT_NE(PLQSignatureResultFromView(*screen->signatureView(), *fnd::FileManager::shared()), nullptr);
    // Reading the result is not a plain getter here: two reads with no change to the pad give two
    // signatures with different file URLs. Code that needs one stable file must keep the result it
    // read.
    auto first = std::dynamic_pointer_cast<brivant::SignatureResult>(screen->result()->results().at(0));
    auto second = std::dynamic_pointer_cast<brivant::SignatureResult>(screen->result()->results().at(0));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(screen->result()->results().size(), 1u);
    EXPECT_NE(first->fileURL(), second->fileURL());
}

TEST(PLQSignatureStepViewController, TheFirstSignatureOfTheResultComesBackAtEveryAppearance) {
    screenstest::StepScreenHarness harness;
    // The saved result holds a non-signature first, then signatures of two strokes and of one.
    // Expecting 2 strokes tells the right choice from the last signature (1) and from both joined
    // (3).
    auto plq = PLQSignatureStep::create("sign");
    auto saved = PLQStepResult::create(
        "sign", {PLQResult::create("other"), signatureOf({line(10), line(40)}), signatureOf({line(90)})});
    auto screen = pollaris::PLQStepViewController::make<PLQSignatureStepViewController>(plq, saved);
    // The saved strokes are already picked out when the screen is made, before its view has
    // appeared.
    ASSERT_TRUE(screen->originalPath().has_value());
    EXPECT_EQ(screen->originalPath()->size(), 2u) << "the first of two";
    harness.showRoot(ui::NavigationController::create(screen));
    harness.settle();
    EXPECT_EQ(screen->signatureView()->signaturePath().size(), 2u);
    EXPECT_TRUE(screen->navigationFooterView()->continueButton()->isEnabled());

    // Calling the appearance method directly repeats the restore without navigating. The count
    // must be 2 again: 0 would mean the strokes were used up the first time.
    screen->signatureView()->clear();
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->signatureView()->signaturePath().size(), 2u) << "the restored strokes again";
}

TEST(PLQSignatureStepViewController, AnOptionalStepSkipsWithAnEmptyPad) {
    screenstest::StepScreenHarness harness;
    ASSERT_TRUE(harness.startFixture("signature-optional"));
    auto screen = signatureTop(harness);
    ASSERT_NE(screen, nullptr);
    // Being optional does not enable Continue on an empty pad; the way past the step is Skip,
    // which completes the workflow.
    EXPECT_FALSE(screen->navigationFooterView()->continueButton()->isEnabled());
    ASSERT_TRUE(harness.tapSkip());
    ASSERT_TRUE(harness.finishReason().has_value());
    EXPECT_EQ(harness.finishReason()->kind(), brivant::WorkflowFinishReason::Kind::completed);
}

TEST(PLQSignatureStepViewController, RendersWithAStrokeAsTheReference) {
    screenstest::StepScreenHarness harness;
    ASSERT_TRUE(harness.startFixture("signature-required"));
    EXPECT_FALSE(harness.tapContinue());
    strokeOn(harness, *signatureTop(harness));
    EXPECT_FALSE(signatureTop(harness)->signatureView()->signaturePath().empty());
    harness.expectMatchesLightAndDarkReferences("signature");
}

// A tablet's window asks for a pad wider than the column beside the sidebar: the pad fits the column, borders whole.
TEST(PLQSignatureStepViewController, ThePadFitsTheColumnBesideATabletSidebar) {
    // Set before the harness is made, so that the window and screens are built under the tablet
    // idiom; the scoped object puts the former idiom back at the end of the test.
    ui::ScopedDeviceIdiom idiom(ui::UserInterfaceIdiom::pad);
    testsupport::WorkflowHarness::Options options;
    options.windowSize = {768, 1024};
    options.besideSidebar = true;
    screenstest::StepScreenHarness harness(options);
    // Capturing starts before the fixture does, so broken constraints reported during the first
    // layout are caught too.
    uitest::CapturedDiagnostics diagnostics;
    ASSERT_TRUE(harness.startFixture("signature-required"));
    harness.settle();
    harness.window->layoutIfNeeded();
    EXPECT_EQ(diagnostics.lines, std::vector<std::string>{}) << "no constraint of the page is broken";
    auto screen = signatureTop(harness);
    auto pad = screen->signatureView();
    auto wrapper = pad->superview();
    ASSERT_TRUE(wrapper);
    auto column = wrapper->convertTo(wrapper->bounds(), nullptr);
    auto frame = pad->convertTo(pad->bounds(), nullptr);
    // This is the condition the test rests on: if the column were as wide as the requested pad,
    // the edge checks below would pass without the pad having to shrink.
    EXPECT_LT(column.width(), pollaris::PLQWidthForSignatureView(harness.window)) << "the column is the narrower";
    EXPECT_GE(frame.minX(), column.minX());
    EXPECT_LE(frame.maxX(), column.maxX());
    // A lower bound as well, since a pad collapsed to almost nothing would also lie within the
    // column.
    EXPECT_GT(frame.width(), column.width() * 0.8) << "the pad still spans its column";
    // The same screen is switched between styles and compared with one image for each, the style
    // name ending the file name, as in "signature-768-beside-sidebar-light".
    for (auto [style, look] :
         {std::pair{ui::UserInterfaceStyle::light, "light"}, std::pair{ui::UserInterfaceStyle::dark, "dark"}}) {
        harness.setInterfaceStyle(style);
        harness.expectMatchesReference(screenstest::referenceDirectory(),
                                       std::string("signature-768-beside-sidebar-") + look);
    }
}
