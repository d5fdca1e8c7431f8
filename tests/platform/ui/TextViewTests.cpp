/*
 * Types into a text view through the keyboard simulation and compares what its delegate and its
 * observers hear with an ordered log. The recorder is the delegate: it writes each call it
 * receives into one list and answers the change question from a flag that the test flips between
 * keystrokes. The other tests measure the view directly, by caret rectangles and intrinsic height,
 * and need the view in its 200 by 100 frame.
 */
#include "ui/TextView.h"
#include "ui/TypingSimulation.h"

#include "support/ViewTestSupport.h"

#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

struct TextViewRecorder : ui::TextViewDelegate {
    Log log;
    bool change = true;
    Callback implementedCallbacks() const override {
        // The view goes by this mask, not by which methods are overridden:
        // textViewShouldBeginEditing is left out, so a call to it fails the test.
        return Callback::didBeginEditing | Callback::shouldChangeText | Callback::didChange | Callback::didEndEditing;
    }
    bool textViewShouldBeginEditing(ui::TextView&) override {
        ADD_FAILURE() << "not implemented, so never called";
        return false;
    }
    void textViewDidBeginEditing(ui::TextView&) override { log.push_back("did begin"); }
    bool textViewShouldChangeTextInRange(ui::TextView&, fnd::Range range, const std::string& text) override {
        log.push_back(fmt::format("change {},{} '{}'", range.location, range.length, text == "\n" ? "\\n" : text));
        return change;
    }
    void textViewDidChange(ui::TextView& view) override { log.push_back("did change to " + view.text()); }
    void textViewDidEndEditing(ui::TextView&) override { log.push_back("did end"); }
};

struct TextViewTest : ::testing::Test {
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 320, 480});
    std::shared_ptr<ui::TextView> view = ui::TextView::create({0, 0, 200, 100});
    std::shared_ptr<TextViewRecorder> delegate = std::make_shared<TextViewRecorder>();

    void SetUp() override {
        window->addSubview(view);
        view->setDelegate(delegate);
    }
    // Ends editing by force while view and delegate still exist, so a view left as first responder
    // lets go before the fixture is destroyed.
    void TearDown() override { window->endEditing(true); }
};

TEST_F(TextViewTest, TypingAsksTheDelegateAndReturnBreaksTheLine) {
    int posted = 0;
    // Observes this view alone; the block captures a local by reference, so the token must be
    // removed before the test returns.
    auto token = fnd::NotificationCenter::defaultCenter()->addObserver(
        ui::TextView::textDidChangeNotification, view.get(), [&](const fnd::Notification&) { ++posted; });

    ASSERT_TRUE(ui::typeText(*view, "hi"));
    // The refused '!' is asked about but not inserted: no "did change" follows, and the next
    // insertion is again at location 2.
    delegate->change = false;
    ui::typeText(*view, "!");
    delegate->change = true;
    ASSERT_TRUE(ui::pressReturn(*view));
    view->resignFirstResponder();
    fnd::NotificationCenter::defaultCenter()->removeObserver(token);

    EXPECT_EQ(delegate->log,
              (Log{"did begin", "change 0,0 'h'", "did change to h", "change 1,0 'i'", "did change to hi",
                   "change 2,0 '!'", "change 2,0 '\\n'", "did change to hi\n", "did end"}));
    // One post each for 'h', 'i' and the line break; the refused character posts none.
    EXPECT_EQ(posted, 3);
    EXPECT_EQ(view->text(), "hi\n");
}

TEST_F(TextViewTest, CaretFollowsWrappedLines) {
    view->setText("one two three four five six seven eight nine ten");
    ui::Rect first = view->caretRect(view->beginningOfDocument());
    ui::Rect last = view->caretRect(view->endOfDocument());
    EXPECT_EQ(first.origin, (ui::Point{5, 8})) << "inside the container inset and line padding";
    EXPECT_GT(last.origin.y, first.origin.y + first.size.height / 2) << "the text wraps in 190 points";
    // The frame is 200 wide with 5 points of padding at each side, so text ends by 195.
    EXPECT_LT(last.origin.x, 195);

    view->setText("line\n");
    EXPECT_EQ(view->caretRect(view->endOfDocument()).origin.x, 5) << "after a final break, on the next line";
    EXPECT_GT(view->caretRect(view->endOfDocument()).origin.y, first.origin.y);
}

TEST_F(TextViewTest, WithoutScrollingItsHeightFitsTheText) {
    view->setScrollEnabled(false);
    view->setText("short");
    double oneLine = view->intrinsicContentSize().height;
    // The 16 is the container inset of 8 points, above and below the line.
    EXPECT_NEAR(oneLine, view->font().lineHeight() + 16, 1.0);
    view->setText("one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    EXPECT_GT(view->intrinsicContentSize().height, oneLine + view->font().lineHeight() - 1);
    view->setScrollEnabled(true);
    EXPECT_EQ(view->intrinsicContentSize().height, ui::View::noIntrinsicMetric);
}

TEST_F(TextViewTest, ANonEditableViewTakesNoTyping) {
    view->setEditable(false);
    EXPECT_FALSE(ui::typeText(*view, "x"));
    EXPECT_EQ(view->text(), "");
    // Even "did begin" is missing, so editing never started.
    EXPECT_TRUE(delegate->log.empty());
}

} // namespace
