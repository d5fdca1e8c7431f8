/*
 * Tests the system-provided screens: alerts, action sheets, the share sheet and the image picker.
 * A common fixture puts a recording root screen in a window, and each test presents a controller
 * from it, calls settle so that transitions can finish, and then acts through simulate methods or
 * real touches. The checks concentrate on order, such as whether a handler runs before or after
 * dismissal, and on differences between phone and pad. Device idiom and source availability are
 * global settings that the tests restore.
 */
#include "support/ViewControllerTestSupport.h"
#include "support/ViewTestSupport.h"
#include "ui/ActivityViewController.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Device.h"
#include "ui/ImagePickerController.h"
#include "ui/PopoverPresentationController.h"
#include "ui/TextField.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

using namespace ui;
using namespace vctest;

struct SystemScreens : WindowFixture {
    // Initialised after the WindowFixture base, whose screen helper it uses, and before the
    // constructor body installs it in the window.
    std::shared_ptr<RecordingScreen> root = screen("Root");
    SystemScreens() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Showing the window has already logged events for the root. Clearing them lets take()
        // report just what a test causes.
        log->clear();
    }
};

using AlertControllerTest = SystemScreens;

TEST_F(AlertControllerTest, ATappedActionRunsItsHandlerAfterTheAlertIsDismissed) {
    auto alert = AlertController::create("Delete?", "This cannot be undone.", AlertController::Style::alert);
    std::vector<std::string> handled;
    alert->addAction(AlertAction::create("Cancel", AlertAction::Style::cancel));
    alert->addAction(AlertAction::create("Delete", AlertAction::Style::destructive, [&](AlertAction& action) {
        // Looks at the root while the handler runs, so the recorded text itself tells whether the
        // alert was still on screen.
        handled.push_back(*action.title() + (root->presentedViewController() ? " while shown" : " after dismissal"));
    }));
    root->present(alert, true);
    settle();
    EXPECT_TRUE(take().empty()) << "an alert does not cover its presenter";

    // The tap is accepted at once, but the handler waits for the dismissal. That is why handled is
    // still empty until settle has run.
    EXPECT_TRUE(alert->simulateTap("Delete"));
    EXPECT_TRUE(handled.empty());
    settle();
    EXPECT_EQ(handled, std::vector<std::string>{"Delete after dismissal"});
    EXPECT_EQ(alert->presentingViewController(), nullptr);

    auto disabled =
        AlertAction::create("Later", AlertAction::Style::default_, [&](AlertAction&) { handled.push_back("Later"); });
    disabled->setEnabled(false);
    // The dismissed alert is used again with a third action, so presenting the same controller
    // twice is covered as well.
    alert->addAction(disabled);
    root->present(alert, false);
    settle();
    // A disabled action and an unknown title are both refused and leave the alert up, so the next
    // tap still has something to dismiss.
    EXPECT_FALSE(alert->simulateTap("Later"));
    EXPECT_FALSE(alert->simulateTap("Missing"));
    // Index 0 is Cancel, the first action added. It has no handler, so handled keeps its one entry
    // from the first half.
    EXPECT_TRUE(alert->simulateTap(0)) << "an action without a handler still dismisses";
    settle();
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AlertControllerTest, AnActionsSymbolKeepsAGapBeforeItsTitleAndBothTakeTheWindowsTint) {
    const Color purple = Color::rgba(0.4, 0.1, 0.6, 1);
    window->setTintColor(purple);
    auto sheet = AlertController::create("Sort by", std::nullopt, AlertController::Style::actionSheet);
    auto up = AlertAction::create("price, lowest first", AlertAction::Style::default_);
    up->setImage(Image::systemNamed("arrow.up"));
    sheet->addAction(up);
    sheet->addAction(AlertAction::create("Cancel", AlertAction::Style::cancel));
    root->present(sheet, false);
    settle();
    // The frames read below are valid only after layout has run.
    window->layoutIfNeeded();
    auto button = sheet->buttonForAction(0);
    ASSERT_TRUE(button && button->imageView() && button->titleLabel());
    // Both frames are in the button's coordinates, so their edges can be subtracted directly.
    double gap = button->titleLabel()->frame().minX() - button->imageView()->frame().maxX();
    EXPECT_GE(gap, 8) << "symbol and title do not touch";
    double left = button->imageView()->frame().minX(), right = button->titleLabel()->frame().maxX();
    // The margins on both sides are equal when the left edge plus the right edge gives the width.
    // A pair from 60 to 140 in a button 200 wide adds up to 200.
    EXPECT_NEAR(left + right, button->bounds().width(), 2) << "the pair stays centred";
    EXPECT_EQ(button->titleColor(ControlState::normal), purple);
    EXPECT_EQ(button->imageView()->tintColor(), purple);
}

TEST_F(AlertControllerTest, OnlyAnAlertTakesTextFields) {
    auto alert = AlertController::create("Name", std::nullopt, AlertController::Style::alert);
    alert->addTextField([](TextField& field) { field.setPlaceholder("First name"); });
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "First name");

    auto sheet = AlertController::create("Sort", std::nullopt, AlertController::Style::actionSheet);
    // Collects diagnostics from here to the end of the test, so the one expected line comes from
    // the misuse below.
    uitest::CapturedDiagnostics diagnostics;
    // A text field on an action sheet is reported and dropped. It does not throw or stop the test.
    sheet->addTextField();
    EXPECT_TRUE(sheet->textFields().empty());
    EXPECT_EQ(diagnostics.lines.size(), 1u);
}

TEST_F(AlertControllerTest, AnActionSheetOnAPadIsAPopoverThatNeedsAnAnchor) {
    // Set before the sheet is created, because the sheet already has its popover controller right
    // after create. The scope guard restores the idiom at the end of the test.
    ScopedDeviceIdiom pad(UserInterfaceIdiom::pad);
    auto sheet = AlertController::create(std::nullopt, std::nullopt, AlertController::Style::actionSheet);
    ASSERT_NE(sheet->popoverPresentationController(), nullptr);
    uitest::CapturedDiagnostics diagnostics;
    // Without a source view or bar button item there is nothing to point at, so the presentation
    // is refused with one diagnostic and the root stays free.
    root->present(sheet, false);
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(diagnostics.lines.size(), 1u);

    // An anchor is all that was missing: the same sheet can now be presented.
    sheet->popoverPresentationController()->setBarButtonItem(BarButtonItem::system(BarButtonItem::SystemItem::add));
    root->present(sheet, false);
    settle();
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_EQ(AlertController::create("A", "B", AlertController::Style::alert)->popoverPresentationController(),
              nullptr);
}

namespace {

// Counts the delegate calls for a popover closed by a touch outside, which is the one sign of such
// a dismissal when no action runs.
struct DismissalCounter : PopoverPresentationControllerDelegate {
    int dismissed = 0;
    void popoverPresentationControllerDidDismissPopover(PopoverPresentationController&) override { ++dismissed; }
};

} // namespace

TEST_F(AlertControllerTest, ATouchBesideAPopoversCardsDismissesItWithoutAnAction) {
    // Presents a new sheet on the given device, taps one point and reports three things: whether
    // the sheet is gone, how often the delegate was told, and how many action handlers ran. The
    // point comes from a function because the card's frame is known only after layout.
    auto run = [&](UserInterfaceIdiom idiom, Point (*where)(AlertController&)) {
        ScopedDeviceIdiom device(idiom);
        auto sheet = AlertController::create("Open in", std::nullopt, AlertController::Style::actionSheet);
        int handled = 0;
        sheet->addAction(AlertAction::create("Viewer", AlertAction::Style::default_, [&](AlertAction&) { ++handled; }));
        sheet->addAction(AlertAction::create("Cancel", AlertAction::Style::cancel, [&](AlertAction&) { ++handled; }));
        auto counter = std::make_shared<DismissalCounter>();
        // On a phone the sheet has no popover controller, so the anchor and the delegate are
        // skipped and the counter stays at 0.
        if (auto popover = sheet->popoverPresentationController()) {
            popover->setSourceView(root->view());
            popover->setDelegate(counter);
        }
        root->present(sheet, false);
        settle();
        window->layoutIfNeeded();
        TouchDelivery touches{window};
        touches.tap(where(*sheet));
        settle();
        // Taken before the cleanup below, which dismisses a sheet that stayed up and would
        // otherwise change the outcome.
        std::tuple outcome{root->presentedViewController() == nullptr, counter->dismissed, handled};
        root->dismiss(false);
        settle();
        return outcome;
    };
    auto beside = [](AlertController&) { return Point{5, 5}; };
    auto onTheTitle = [](AlertController& sheet) {
        auto card = sheet.view()->subviews().front();
        // Four points below the card's top edge, in the middle: on the card, but not on an action.
        return Point{card->frame().midX(), card->frame().minY() + 4};
    };
    // Touching outside closes the popover and tells the delegate once. The Cancel action's handler
    // does not run, so handled is 0.
    EXPECT_EQ(run(UserInterfaceIdiom::pad, beside), std::tuple(true, 1, 0));
    EXPECT_EQ(run(UserInterfaceIdiom::pad, onTheTitle), std::tuple(false, 0, 0));
    EXPECT_EQ(run(UserInterfaceIdiom::phone, beside), std::tuple(false, 0, 0)) << "a sheet that is no popover stays";
}

using ActivityViewControllerTest = SystemScreens;

TEST_F(ActivityViewControllerTest, TheCompletionHearsTheOutcomeOnceTheSheetIsGone) {
    auto share = std::make_shared<ActivityViewController>(std::vector<std::any>{std::string("hello")});
    std::vector<std::string> outcomes;
    share->setCompletionWithItemsHandler([&](const std::optional<std::string>& type, bool completed,
                                             const std::vector<std::any>&, const std::optional<fnd::Error>&) {
        // Adds "(shown)" if the sheet is still presented when the handler runs. The expected plain
        // "mail done" therefore proves the order as well as the outcome.
        outcomes.push_back(type.value_or("none") + (completed ? " done" : " cancelled") +
                           (root->presentedViewController() ? " (shown)" : ""));
    });
    EXPECT_EQ(std::any_cast<std::string>(share->activityItems().at(0)), "hello");
    root->present(share, true);
    settle();
    share->simulateCompletion("mail", true);
    settle();
    EXPECT_EQ(outcomes, std::vector<std::string>{"mail done"});
}

namespace {

class PickerDelegate : public ImagePickerControllerDelegate {
public:
    void imagePickerControllerDidFinishPicking(ImagePickerController& picker, const ImagePickerInfo& info) override {
        picked = info;
        // The picker stays up after a pick until the delegate dismisses it, so this call is what
        // frees the root.
        picker.dismiss(true);
    }
    // Empty until a pick arrives, which lets the test tell no call from a call with empty info.
    std::optional<ImagePickerInfo> picked;
};

} // namespace

using ImagePickerControllerTest = SystemScreens;

TEST_F(ImagePickerControllerTest, HandsOverTheScriptedImageAndCancelDismissesByDefault) {
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::photoLibrary));
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::camera));
    ImagePickerController::setSourceTypeAvailable(ImagePickerController::SourceType::photoLibrary, false);
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::photoLibrary));
    // Availability is static and outlives the test, so the photo library is switched on again.
    ImagePickerController::setSourceTypeAvailable(ImagePickerController::SourceType::photoLibrary, true);

    auto delegate = std::make_shared<PickerDelegate>();
    auto picker = std::make_shared<ImagePickerController>();
    picker->setPickerDelegate(delegate);
    EXPECT_FALSE(picker->allowsEditing());
    root->present(picker, true);
    settle();
    // 4 wide, 3 high and 4 bytes per pixel make 48 bytes; the row stride passed below is 4 × 4 =
    // 16.
    std::vector<std::uint8_t> pixels(4 * 3 * 4, 255);
    auto image = Image::create(*Bitmap::fromRGBA(4, 3, pixels.data(), 4 * 4));
    picker->simulatePick(image);
    // The delegate hears of the pick during simulatePick itself. Only the dismissal it starts
    // needs settle.
    ASSERT_TRUE(delegate->picked);
    EXPECT_EQ(delegate->picked->originalImage, image);
    EXPECT_EQ(delegate->picked->editedImage, nullptr) << "editing is off";
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);

    root->present(picker, false);
    settle();
    // PickerDelegate does not override the cancel callback, so this exercises the interface's
    // default behaviour.
    picker->simulateCancel();
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr) << "the default cancel dismisses the picker";
}
