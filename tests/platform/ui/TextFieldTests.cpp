/*
 * Drives a text field in a test window through simulated typing, pasting, taps and key presses,
 * then compares what it reports with what is expected. Delegate callbacks, control events and
 * posted notifications can go into one shared log, so their order among each other is checked and
 * not just their presence. One delegate answers as its flags say; another refuses edits and writes
 * the text itself. Further tests cover positions in UTF-16 units, the clear button, the room left
 * for the text, keyboard notifications and a subclass with its own caret.
 */
#include "ui/KeyboardNotifications.h"
#include "ui/TextField.h"
#include "ui/TypingSimulation.h"

#include "support/ViewTestSupport.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UnicodeText.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <string>
#include <vector>

namespace {

using Callback = ui::TextFieldDelegate::Callback;
using Log = std::vector<std::string>;

// Logs every callback; answers as told.
struct TextFieldRecorder : ui::TextFieldDelegate {
    // Not owned, so the log must outlive the recorder. The tests pass the fixture's log, which
    // mixes delegate entries with events and notifications in the order they happen.
    Log* log;
    // Tests flip these between steps; each is read when its question is asked, so a change counts
    // from the next callback on.
    bool begin = true, end = true, change = true, clear = true, returns = true;
    explicit TextFieldRecorder(Log* log) : log(log) {}

    bool textFieldShouldBeginEditing(ui::TextField&) override { return note("should begin", begin); }
    void textFieldDidBeginEditing(ui::TextField&) override { log->push_back("did begin"); }
    bool textFieldShouldEndEditing(ui::TextField&) override { return note("should end", end); }
    void textFieldDidEndEditing(ui::TextField&) override { log->push_back("did end"); }
    bool textFieldShouldChangeCharactersInRange(ui::TextField&, fnd::Range range, const std::string& text) override {
        return note(fmt::format("change {},{} '{}'", range.location, range.length, text), change);
    }
    bool textFieldShouldClear(ui::TextField&) override { return note("should clear", clear); }
    bool textFieldShouldReturn(ui::TextField&) override { return note("should return", returns); }

private:
    // Logs before answering, so a refused question still leaves its entry.
    bool note(const std::string& what, bool answer) {
        log->push_back(what);
        return answer;
    }
};

// Keeps the amount as digits of cents and shows "12,34 €": it refuses every change, sets the text itself and puts
// the caret after the last digit, before the currency sign.
struct CurrencyDelegate : ui::TextFieldDelegate {
    // Kept apart from the fixture's log, which then holds only events and notifications while this
    // delegate is in use.
    Log changes;
    // Names the one callback overridden here. The field must see the others as not implemented and
    // use its default answers, which the currency test checks with should-return.
    Callback implementedCallbacks() const override { return Callback::shouldChangeCharacters; }

    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                const std::string& replacement) override {
        changes.push_back(fmt::format("{},{} '{}'", range.location, range.length, replacement));
        // The field has not changed yet when it asks, so the edit is first tried on a copy. If
        // that gives no value, the old text stands and is merely formatted again.
        std::string edited = fnd::replacingCharacters(field.text(), range, replacement).value_or(field.text());
        std::string digits;
        for (char c : edited) {
            // Leading zeros are padding from the last formatting and must go before new padding is
            // added. Typing 7 into "0,05 €" gives "0,057 €", whose digits reduce to "57". The
            // bytes of the euro sign are never ASCII digits, so a scan byte by byte is enough.
            if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) {
                digits += c;
            }
        }
        // With no digit left, or only zeros, the field becomes empty instead of showing "0,00 €".
        if (digits.empty()) {
            field.setText("");
            return false;
        }
        // Pads to three digits, one for the whole amount and two for the cents: "5" becomes "005"
        // and then "0,05 €". The size is tested first because the unsigned subtraction would wrap
        // for longer amounts.
        digits.insert(0, std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0'));
        field.setText(digits.substr(0, digits.size() - 2) + "," + digits.substr(digits.size() - 2) + " €");
        // Steps back over the space and the sign, one UTF-16 unit each. The text just set has at
        // least six units, so the position exists and can be dereferenced. In "0,05 €" the caret
        // lands at 4.
        auto caret = field.position(field.endOfDocument(), -2);
        field.setSelectedTextRange(field.textRange(*caret, *caret));
        // Accepting would let the field apply the raw edit on top of the text set above.
        return false;
    }
};

struct TextFieldTest : ::testing::Test {
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 320, 480});
    std::shared_ptr<ui::TextField> field = ui::TextField::create({10, 10, 200, 34});
    Log log;
    std::vector<fnd::NotificationCenter::Token> tokens;

    void SetUp() override { window->addSubview(field); }
    void TearDown() override {
        // Forced, so that editing ends even when a test's delegate refuses. It comes before the
        // observers are removed, while the log they write to still exists.
        window->endEditing(true);
        // The observers capture the fixture and sit in the shared default center, so they must be
        // gone before the fixture is destroyed.
        for (auto token : tokens) {
            fnd::NotificationCenter::defaultCenter()->removeObserver(token);
        }
    }

    void recordEventsAndNotifications() {
        // The deduced pairs hold each literal as a const char*, so names of different lengths
        // still share one type and fit in one list.
        for (auto [event, name] : {std::pair{ui::ControlEvents::editingDidBegin, "event begin"},
                                   std::pair{ui::ControlEvents::editingChanged, "event changed"},
                                   std::pair{ui::ControlEvents::editingDidEnd, "event end"},
                                   std::pair{ui::ControlEvents::editingDidEndOnExit, "event exit"}}) {
            // An owned copy for the closure, which captures it by value and runs long after this
            // loop.
            std::string label = name;
            field->addAction(ui::Action(label, [this, label] { log.push_back(label); }), event);
        }
        auto center = fnd::NotificationCenter::defaultCenter();
        for (auto [name, label] : {std::pair{ui::TextField::textDidBeginEditingNotification, "posted begin"},
                                   std::pair{ui::TextField::textDidChangeNotification, "posted change"},
                                   std::pair{ui::TextField::textDidEndEditingNotification, "posted end"}}) {
            std::string text = label;
            // Passing the field as the object limits the observer to notifications posted for it.
            tokens.push_back(center->addObserver(name, field.get(),
                                                 [this, text](const fnd::Notification&) { log.push_back(text); }));
        }
    }

    // Needs a selection, so call it only while the field is editing; after editing ends
    // selectedTextRange() is empty.
    std::size_t caret() const { return field->selectedTextRange().value().start.offset; }
};

TEST_F(TextFieldTest, TypingRunsTheDelegateEventsAndNotificationsInThePlatformsOrder) {
    auto delegate = std::make_shared<TextFieldRecorder>(&log);
    field->setDelegate(delegate);
    recordEventsAndNotifications();

    // The first keystroke also starts editing, which is why the begin entries come before the
    // first change.
    ASSERT_TRUE(ui::typeText(*field, "ab"));
    ASSERT_TRUE(ui::deleteBackward(*field));
    field->resignFirstResponder();
    // Each edit asks the delegate before its event and notification go out. Deleting asks for the
    // unit before the caret with an empty replacement: with the caret at 2 after "ab", the range
    // is 1,1.
    EXPECT_EQ(log, (Log{"should begin", "did begin", "event begin", "posted begin", //
                        "change 0,0 'a'", "event changed", "posted change",         //
                        "change 1,0 'b'", "event changed", "posted change",         //
                        "change 1,1 ''", "event changed", "posted change",          //
                        "should end", "did end", "event end", "posted end"}));
    EXPECT_EQ(field->text(), "a");
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(field->selectedTextRange());

    log.clear();
    field->setText("by code");
    EXPECT_TRUE(log.empty()) << "text set by code sends nothing";
}

TEST_F(TextFieldTest, RefusalsStopBeginningChangingAndEnding) {
    auto delegate = std::make_shared<TextFieldRecorder>(&log);
    field->setDelegate(delegate);
    // A refused start makes typeText report failure, and the field never enters editing.
    delegate->begin = false;
    EXPECT_FALSE(ui::typeText(*field, "x"));
    EXPECT_FALSE(field->isEditing());

    delegate->begin = true;
    delegate->change = false;
    // Succeeds although the delegate refuses the change, so the result does not tell whether text
    // was inserted; the text itself has to be checked.
    ASSERT_TRUE(ui::paste(*field, "pasted"));
    EXPECT_EQ(field->text(), "");
    delegate->change = true;
    ASSERT_TRUE(ui::paste(*field, "pasted"));
    EXPECT_EQ(field->text(), "pasted");
    EXPECT_EQ(caret(), 6u);

    delegate->end = false;
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isEditing());
    // The forced call overrides the same delegate answer that has just stopped
    // resignFirstResponder(), and did-end is still sent.
    EXPECT_TRUE(window->endEditing(true)) << "forced";
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(log.back(), "did end");
}

TEST_F(TextFieldTest, CurrencyStyleDelegateEditsTheTextAndPlacesTheCaret) {
    auto currency = std::make_shared<CurrencyDelegate>();
    field->setDelegate(currency);
    recordEventsAndNotifications();

    struct Step {
        std::string typed; // "<" deletes backwards
        std::string text;
    };
    // Digits enter from the right, as on a till. After "573", "x" adds no digit and the text is
    // rebuilt unchanged; deleting takes the 3, leaves "57" and shows "0,57 €".
    const Step steps[] = {{"5", "0,05 €"}, {"7", "0,57 €"}, {"3", "5,73 €"}, {"x", "5,73 €"}, {"<", "0,57 €"}};
    for (const auto& step : steps) {
        if (step.typed == "<") {
            ui::deleteBackward(*field);
        } else {
            ui::typeText(*field, step.typed);
        }
        EXPECT_EQ(field->text(), step.text) << step.typed;
        EXPECT_EQ(caret(), field->endOfDocument().offset - 2) << "before the sign, where the delegate put it";
    }
    // Each change was asked at the caret the delegate left, not at the end of the text.
    EXPECT_EQ(currency->changes, (Log{"0,0 '5'", "4,0 '7'", "4,0 '3'", "4,0 'x'", "3,1 ''"}));
    EXPECT_EQ(log, (Log{"event begin", "posted begin"})) << "refused changes send no change events";
    EXPECT_FALSE(field->delegateImplements(Callback::shouldReturn));

    // Not implemented, should-return answers yes: the exit event goes out and, having a target, ends editing.
    EXPECT_TRUE(ui::pressReturn(*field));
    EXPECT_EQ(log, (Log{"event begin", "posted begin", "event exit", "event end", "posted end"}));
}

TEST_F(TextFieldTest, PositionsCountUtf16UnitsAroundAnEmoji) {
    auto delegate = std::make_shared<TextFieldRecorder>(&log);
    field->setDelegate(delegate);
    // Offsets: a at 0, the emoji at 1 and 2, b at 3, the end at 4.
    field->setText("a\U0001F600b"); // a, grinning face (two units), b
    ASSERT_TRUE(field->becomeFirstResponder());

    auto begin = field->beginningOfDocument();
    auto end = field->endOfDocument();
    EXPECT_EQ(end.offset, 4u);
    EXPECT_EQ(field->offset(begin, end), 4);
    EXPECT_EQ(field->offset(end, begin), -4);
    EXPECT_EQ(field->position(begin, 2), ui::TextPosition{2});
    EXPECT_FALSE(field->position(begin, 5)) << "beyond the end";
    EXPECT_FALSE(field->position(end, -5)) << "before the start";
    // The ends are given in reverse and the range still covers units 1 to 3.
    EXPECT_EQ(field->text(*field->textRange({3}, {1})), "\U0001F600");
    EXPECT_FALSE(field->text(*field->textRange({1}, {2}))) << "half an emoji";
    EXPECT_FALSE(field->textRange(begin, {5}));

    field->setSelectedTextRange(field->textRange({2}, {2}));
    EXPECT_EQ(caret(), 1u) << "a caret inside the emoji moves to its start";
    field->setSelectedTextRange(field->textRange({3}, {3}));
    // The caret is at 3, right after the emoji. Deleting a single unit would leave half a
    // surrogate pair, so the range asked for is 1,2.
    ui::deleteBackward(*field);
    EXPECT_EQ(log.back(), "change 1,2 ''") << "the whole emoji goes";
    EXPECT_EQ(field->text(), "ab");
    ui::typeText(*field, "\U0001F44D\U0001F3FD"); // thumbs up with a skin tone: one character, four units
    EXPECT_EQ(log.back(), "change 1,0 '\U0001F44D\U0001F3FD'");
    // The caret was at 1 after the deletion, and four units move it to 5, between the new emoji
    // and b.
    EXPECT_EQ(caret(), 5u);

    double a = field->caretRect({1}).origin.x;
    double afterEmoji = field->caretRect({5}).origin.x;
    double atEnd = field->caretRect(field->endOfDocument()).origin.x;
    EXPECT_LT(field->caretRect({0}).origin.x, a);
    EXPECT_LT(a, afterEmoji);
    EXPECT_LT(afterEmoji, atEnd);
}

TEST_F(TextFieldTest, ClearButtonFollowsItsModeAndTheDelegate) {
    auto delegate = std::make_shared<TextFieldRecorder>(&log);
    field->setDelegate(delegate);
    field->setText("abc");
    field->setClearButtonMode(ui::TextFieldViewMode::whileEditing);
    // A hidden button takes no tap, and the delegate is not even asked, as the empty log shows.
    EXPECT_FALSE(ui::tapClearButton(*field)) << "hidden while not editing";
    EXPECT_TRUE(log.empty());

    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->clear = false;
    EXPECT_FALSE(ui::tapClearButton(*field));
    EXPECT_EQ(field->text(), "abc");
    delegate->clear = true;
    EXPECT_TRUE(ui::tapClearButton(*field));
    EXPECT_EQ(field->text(), "");
    // The mode and the editing state would still allow the button; the empty text alone hides it.
    EXPECT_FALSE(field->isClearButtonShown()) << "nothing left to clear";
}

TEST_F(TextFieldTest, SideViewsAndClearButtonShareTheWidth) {
    field->setBorderStyle(ui::TextFieldBorderStyle::roundedRect);
    auto left = ui::View::create({0, 0, 20, 20});
    auto right = ui::View::create({0, 0, 30, 20});
    field->setLeftView(left);
    field->setLeftViewMode(ui::TextFieldViewMode::always);
    field->setRightView(right);
    field->setRightViewMode(ui::TextFieldViewMode::unlessEditing);
    field->setClearButtonMode(ui::TextFieldViewMode::whileEditing);
    field->setText("text");
    field->layoutIfNeeded();

    ui::Rect bounds = field->bounds();
    // The field is 200 wide, and the left view takes 20 and the right view 30, which leaves 150.
    // The right view starts at 200 - 30 = 170 and is centred: (34 - 20) / 2 = 7.
    EXPECT_EQ(field->textRect(bounds), (ui::Rect{20, 0, 150, 34}));
    EXPECT_EQ(right->frame(), (ui::Rect{170, 7, 30, 20}));
    EXPECT_FALSE(right->isHidden());

    ASSERT_TRUE(field->becomeFirstResponder());
    // The start of editing swaps the right view for the clear button, and the layout has to run
    // before the hidden state is read.
    field->layoutIfNeeded();
    EXPECT_TRUE(right->isHidden());
    EXPECT_EQ(field->clearButtonRect(bounds), (ui::Rect{175, 7.5, 19, 19}));
    // The text now reaches to the clear button's left edge: 20 + 155 = 175.
    EXPECT_EQ(field->textRect(bounds), (ui::Rect{20, 0, 155, 34}));
}

TEST_F(TextFieldTest, KeyboardNotificationsCarryTheEndFrameAndDuration) {
    std::vector<std::pair<ui::Rect, double>> heard;
    auto center = fnd::NotificationCenter::defaultCenter();
    // A null object hears the notification from any sender. Only willShow is observed, so the
    // willHide posted below must not add an entry.
    tokens.push_back(center->addObserver(ui::KeyboardNotifications::willShow, nullptr, [&](const auto& note) {
        const auto* frame = note.template userInfoValue<ui::Rect>(ui::KeyboardNotifications::frameEndUserInfoKey);
        const auto* duration =
            note.template userInfoValue<double>(ui::KeyboardNotifications::animationDurationUserInfoKey);
        // A failed assertion leaves only this lambda; nothing is then stored, and the size check
        // after the posts stops the test.
        ASSERT_TRUE(frame && duration);
        heard.emplace_back(*frame, *duration);
    }));
    ui::KeyboardNotifications::post(ui::KeyboardNotifications::willShow, {0, 480, 320, 216}, {0, 264, 320, 216}, 0.4);
    ui::KeyboardNotifications::post(ui::KeyboardNotifications::willHide, {0, 264, 320, 216}, {0, 480, 320, 216});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, (ui::Rect{0, 264, 320, 216}));
    EXPECT_EQ(heard[0].second, 0.4);
}

} // namespace

namespace {

// A field that draws no caret.
class CaretlessField : public ui::TextField {
public:
    using TextField::TextField;
    // Overrides a virtual of the field, so code that holds a plain TextField reference gets the
    // empty rect as well.
    ui::Rect caretRect(ui::TextPosition) const override { return {}; }
};

TEST(TextField, ATapOnTheShownClearButtonClearsAndSubclassesMayHideTheCaret) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 300, 100));
    auto field = std::make_shared<CaretlessField>(ui::Rect(0, 0, 200, 40));
    field->setClearButtonMode(ui::TextFieldViewMode::whileEditing);
    window->addSubview(field);
    field->setText("abc");
    // The rect can be asked for while the button is hidden, so the same point serves for the taps
    // before and during editing. The field sits at the window's origin, so its coordinates are
    // also the window's.
    ui::Rect clear = field->clearButtonRect(field->bounds());
    ui::Point onClear{clear.midX(), clear.midY()};

    EXPECT_EQ(ui::simulateTap(*window, onClear), field);
    EXPECT_EQ(field->text(), "abc") << "the clear button shows only while editing";

    ASSERT_TRUE(field->becomeFirstResponder());
    // Counting starts after the first tap. The tap beside the button must add nothing, so the
    // single change belongs to the clearing.
    int changes = 0;
    field->addAction(ui::Action("changed", [&] { ++changes; }), ui::ControlEvents::editingChanged);
    EXPECT_EQ(ui::simulateTap(*window, {20, 20}), field);
    EXPECT_EQ(field->text(), "abc") << "a tap beside the clear button";
    EXPECT_EQ(ui::simulateTap(*window, onClear), field);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 1) << "cleared as a user edit";

    const ui::TextField& base = *field;
    EXPECT_EQ(base.caretRect(field->endOfDocument()), ui::Rect()) << "the override answers through the base";
}

} // namespace
