/*
 * Drives a text field through simulated typing, deleting, pasting and focus changes, and checks
 * the amount and caret that the currency delegate leaves behind. The fixture links a formatter,
 * the delegate and a field in a window, and a test has to call make() before it touches them. The
 * delegate reformats the text itself on each edit and answers the platform with false, so the
 * tests read results from the field and not from return values. A recording delegate stands behind
 * it in some tests to show which callbacks are passed on and what a refusal does.
 */
#include "Components/Currency/CurrencyFormatter.h"
#include "Components/Currency/CurrencyString.h"
#include "Components/Currency/CurrencyUITextFieldDelegate.h"
#include "Components/Currency/TextFieldSelection.h"
#include "support/ViewTestSupport.h"
#include "ui/TextField.h"
#include "ui/TypingSimulation.h"

#include <gtest/gtest.h>

#include <vector>

using brivant::CurrencyFormatter;
using brivant::CurrencyUITextFieldDelegate;

namespace {

// A field in a window with a currency delegate over a formatter for the locale and currency.
class CurrencyField : public ::testing::Test {
protected:
    // The formatter, delegate and field are null until this has run. The configure callback is
    // called after the locale and currency are set, so it can adjust a formatter that already has
    // both.
    void make(const char* locale = "en_US", const char* code = "USD",
              const std::function<void(CurrencyFormatter&)>& configure = {}) {
        formatter = CurrencyFormatter::create([&](CurrencyFormatter& f) {
            f.setNsLocale(fnd::Locale(locale));
            f.setCurrencyCode(code);
            if (configure) {
                configure(f);
            }
        });
        delegate = CurrencyUITextFieldDelegate::create(formatter);
        field = ui::TextField::create({0, 0, 200, 44});
        window->addSubview(field);
        field->setDelegate(delegate);
    }

    // The caret's offset from the end of the text.
    std::ptrdiff_t caret() const { return brivant::selectedTextRangeOffsetFromEnd(*field); }

    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 320, 480});
    std::shared_ptr<CurrencyFormatter> formatter;
    std::shared_ptr<CurrencyUITextFieldDelegate> delegate;
    std::shared_ptr<ui::TextField> field;
};

// Records the callbacks it gets; implements only those it is given.
class RecordingDelegate : public ui::TextFieldDelegate {
public:
    // The first argument is a set of flags that can be combined with |. The single answer is given
    // to every callback that returns a bool, so a false answer refuses all of them alike.
    explicit RecordingDelegate(Callback implemented, bool answer = true) : implemented_(implemented), answer_(answer) {}
    Callback implementedCallbacks() const override { return implemented_; }
    bool textFieldShouldBeginEditing(ui::TextField&) override { return record("shouldBegin"); }
    void textFieldDidBeginEditing(ui::TextField&) override { record("didBegin"); }
    bool textFieldShouldEndEditing(ui::TextField&) override { return record("shouldEnd"); }
    void textFieldDidEndEditing(ui::TextField&) override { record("didEnd"); }
    // The range is not recorded; only the replacement text is, so typing "4" appears in calls as
    // "change 4".
    bool textFieldShouldChangeCharactersInRange(ui::TextField&, fnd::Range, const std::string& text) override {
        return record("change " + text);
    }
    bool textFieldShouldClear(ui::TextField&) override { return record("shouldClear"); }
    bool textFieldShouldReturn(ui::TextField&) override { return record("shouldReturn"); }

    std::vector<std::string> calls;

private:
    // Callbacks that return nothing use this too and ignore the answer.
    bool record(std::string call) {
        calls.push_back(std::move(call));
        return answer_;
    }
    Callback implemented_;
    bool answer_;
};

} // namespace

TEST(CurrencyString, DigitsZeroAndTheLastNumeral) {
    EXPECT_TRUE(brivant::hasNumbers("$1"));
    EXPECT_FALSE(brivant::hasNumbers("$-"));
    EXPECT_TRUE(brivant::representsZero("-$0.00"));
    EXPECT_TRUE(brivant::representsZero("-"));
    EXPECT_FALSE(brivant::representsZero("$0.01"));
    EXPECT_EQ(brivant::lastNumberOffsetFromEnd("$1.00"), 0);
    // A no-break space and the euro sign follow the last digit, which gives -2. In the next case a
    // space, "k" and "g" follow the fraction, which gives -3.
    EXPECT_EQ(brivant::lastNumberOffsetFromEnd("1,00\u00a0\u20ac"), -2);
    EXPECT_EQ(brivant::lastNumberOffsetFromEnd("\u00bd kg"), -3); // any numeral counts, not only ASCII digits
    EXPECT_EQ(brivant::lastNumberOffsetFromEnd("abc"), std::nullopt);
}

TEST_F(CurrencyField, TypingFillsTheAmountFromTheSmallestUnit) {
    make();
    struct Step {
        const char* typed;
        const char* shown;
    };
    // Each digit enters on the right and moves the others one place up: the digits 573 read as
    // $5.73, and adding a 1 makes them 5731, or $57.31.
    for (const auto& step : std::vector<Step>{{"5", "$0.05"}, {"7", "$0.57"}, {"3", "$5.73"}, {"1", "$57.31"}}) {
        ASSERT_TRUE(ui::typeText(*field, step.typed));
        EXPECT_EQ(field->text(), step.shown) << "after " << step.typed;
        EXPECT_EQ(caret(), 0);
    }
    ui::typeText(*field, "2");
    EXPECT_EQ(field->text(), "$573.12");
    // Deleting shifts the digits back down, so 57312 becomes 5731 and the decimal point moves with
    // it.
    ui::deleteBackward(*field);
    EXPECT_EQ(field->text(), "$57.31");
    ui::typeText(*field, "x.,");
    EXPECT_EQ(field->text(), "$57.31"); // input without digits is swallowed
}

TEST_F(CurrencyField, DeletingEveryCharacterLeavesAnEmptyText) {
    make();
    ui::typeText(*field, "5");
    // Selects the whole text, so that one delete removes everything. The result has to be empty
    // and not "$0.00".
    field->setSelectedTextRange(ui::TextRange{field->beginningOfDocument(), field->endOfDocument()});
    ui::deleteBackward(*field);
    EXPECT_EQ(field->text(), "");
}

TEST_F(CurrencyField, DeletingOnlyASymbolKeepsTheDigits) {
    make();
    ui::typeText(*field, "123456");
    ASSERT_EQ(field->text(), "$1,234.56");
    field->setSelectedTextRange(ui::TextRange{{3}, {3}}); // after the grouping separator
    // This removes just the comma. The digits are still 123456, so formatting puts the comma back.
    // The text has nine characters and the caret stays at offset 3, hence -6.
    ui::deleteBackward(*field);
    EXPECT_EQ(field->text(), "$1,234.56");
    EXPECT_EQ(caret(), -6);
}

TEST_F(CurrencyField, ReplacingEverythingWithOneDigitReadsItAsWholeUnits) {
    make();
    ui::typeText(*field, "1234");
    field->setSelectedTextRange(ui::TextRange{field->beginningOfDocument(), field->endOfDocument()});
    // The same key in an empty field would mean the smallest unit, giving "$0.08". Replacing a
    // whole amount is read differently and gives eight dollars.
    ui::typeText(*field, "8");
    EXPECT_EQ(field->text(), "$8.00");
}

TEST_F(CurrencyField, TheDigitCapDropsTrailingDigits) {
    make("en_US", "USD", [](CurrencyFormatter& f) { f.setMaxIntegers(2); });
    // Two integer digits plus the two decimals of the dollar make four.
    ASSERT_EQ(formatter->maxDigitsCount(), 4);
    ui::typeText(*field, "1234");
    ASSERT_EQ(field->text(), "$12.34");
    ui::typeText(*field, "5");
    EXPECT_EQ(field->text(), "$12.34"); // the typed digit is the candidate's last
    field->setSelectedTextRange(ui::TextRange{{1}, {1}});
    // With the caret after the dollar sign, the candidate digits are 91234. Keeping the first four
    // gives 9123, shown as $91.23.
    ui::typeText(*field, "9");
    EXPECT_EQ(field->text(), "$91.23"); // typed in front: the new digit stays, the last one goes

    field->setSelectedTextRange(ui::TextRange{field->beginningOfDocument(), field->endOfDocument()});
    // The first four digits of the paste, 9876, are kept and the rest dropped.
    ui::paste(*field, "987654321");
    EXPECT_EQ(field->text(), "$98.76"); // however long the paste, the cap holds
}

TEST_F(CurrencyField, LeadingZerosCountTowardsTheCap) {
    make("en_US", "USD", [](CurrencyFormatter& f) { f.setMaxIntegers(1); });
    ui::typeText(*field, "5");
    EXPECT_EQ(field->text(), "$0.00");
}

TEST_F(CurrencyField, TheCaretStaysBeforeATrailingSymbol) {
    make("de_DE", "EUR");
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(caret(), 0); // nothing to keep clear of yet
    ui::typeText(*field, "5");
    EXPECT_EQ(field->text(), "0,05\u00a0\u20ac");
    // The no-break space and the euro sign come after the caret. At offset 0 the next digit would
    // land behind the symbol.
    EXPECT_EQ(caret(), -2);
    ui::typeText(*field, "1234");
    EXPECT_EQ(field->text(), "512,34\u00a0\u20ac");
    EXPECT_EQ(caret(), -2);
    ui::deleteBackward(*field);
    EXPECT_EQ(field->text(), "51,23\u00a0\u20ac");
    EXPECT_EQ(caret(), -2);

    field->resignFirstResponder();
    // Drops the old selection, so the caret position checked next must come from the start of
    // editing and cannot be left over from the typing above.
    field->setSelectedTextRange(std::nullopt);
    ASSERT_TRUE(field->becomeFirstResponder()); // begin editing: just after the last digit
    EXPECT_EQ(caret(), -2);
}

TEST_F(CurrencyField, AStaleRangeAppendsOrRemovesTheLastCharacter) {
    make();
    ui::typeText(*field, "12");
    ASSERT_EQ(field->text(), "$0.12");
    // The range starts at 40 in a text of five characters, so it cannot be applied as given. The
    // text is handled as if the caret were at its end: 12 followed by 3 gives $1.23. The result is
    // false because the delegate has already set the text itself.
    EXPECT_FALSE(delegate->textFieldShouldChangeCharactersInRange(*field, {40, 3}, "3"));
    EXPECT_EQ(field->text(), "$1.23");
    // An empty replacement is a deletion, so the same unusable range takes off the final digit and
    // 123 becomes 12 again.
    EXPECT_FALSE(delegate->textFieldShouldChangeCharactersInRange(*field, {40, 3}, ""));
    EXPECT_EQ(field->text(), "$0.12");
}

TEST_F(CurrencyField, MinusOnlyWithTheNumbersAndPunctuationKeyboard) {
    make();
    // With the default keyboard the minus is swallowed, so the field stays empty.
    ui::typeText(*field, "-");
    EXPECT_EQ(field->text(), "");

    field->setKeyboardType(ui::KeyboardType::numbersAndPunctuation);
    ui::typeText(*field, "-");
    EXPECT_EQ(field->text(), "-");

    field->setText("$1.23");
    // Offset 2 lies between the 1 and the decimal point. The same key is accepted only once the
    // caret is moved to offset 0 below.
    field->setSelectedTextRange(ui::TextRange{{2}, {2}});
    ui::typeText(*field, "-");
    EXPECT_EQ(field->text(), "$1.23"); // not at the start
    field->setSelectedTextRange(ui::TextRange{{0}, {0}});
    ui::typeText(*field, "-");
    EXPECT_EQ(field->text(), "-$1.23");
    field->setSelectedTextRange(ui::TextRange{{0}, {0}});
    ui::typeText(*field, "-");
    EXPECT_EQ(field->text(), "-$1.23"); // one minus only
    // The caret was last placed at the start, so it has to move to the end for the 4 to follow the
    // other digits: 123 becomes 1234, with the sign kept.
    field->setSelectedTextRange(ui::TextRange{field->endOfDocument(), field->endOfDocument()});
    ui::typeText(*field, "4");
    EXPECT_EQ(field->text(), "-$12.34");
}

TEST_F(CurrencyField, ALoneMinusStartsANegativeAmount) {
    make();
    field->setKeyboardType(ui::KeyboardType::numbersAndPunctuation);
    ui::typeText(*field, "-");
    // The field holds a sign and no digits here. The 5 must be taken as the smallest unit, as in
    // an empty field, without losing the sign.
    ui::typeText(*field, "5");
    EXPECT_EQ(field->text(), "-$0.05");
    ui::typeText(*field, "73");
    EXPECT_EQ(field->text(), "-$5.73");
}

TEST_F(CurrencyField, EndingClampsToTheLimitsOrClearsZero) {
    make("en_US", "USD", [](CurrencyFormatter& f) { f.setMinValue(2); });
    ui::typeText(*field, "1");
    ASSERT_EQ(field->text(), "$0.01");
    // Limits are applied when editing ends and not while typing, which is why "$0.01" was accepted
    // above although the minimum is 2.
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(field->text(), "$2.00");

    field->setText("");
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(field->text(), ""); // an empty text stays empty, limits or not

    // The minimum of 2 is still set, so "$0.00" could also be raised to "$2.00". The loop shows
    // that clearing a zero takes precedence, and that a lone minus counts as zero.
    delegate->setClearsWhenValueIsZero(true);
    field->setKeyboardType(ui::KeyboardType::numbersAndPunctuation);
    for (const char* text : {"$0.00", "-", ""}) {
        field->setText(text);
        ASSERT_TRUE(field->becomeFirstResponder());
        ASSERT_TRUE(field->resignFirstResponder());
        EXPECT_EQ(field->text(), "") << text;
    }
}

TEST_F(CurrencyField, PassesOnlyImplementedCallbacksOn) {
    make();
    using Callback = ui::TextFieldDelegate::Callback;
    // Only three callbacks are declared. Ending the editing below therefore adds no "shouldEnd" or
    // "didEnd" to the record, although the recorder has methods for both.
    auto passthrough = std::make_shared<RecordingDelegate>(Callback::didBeginEditing |
                                                           Callback::shouldChangeCharacters | Callback::shouldReturn);
    delegate->setPassthroughDelegate(passthrough);
    // A delegate that forwarded to itself would call itself without end.
    delegate->setPassthroughDelegate(delegate); // refused: the previous one stays
    ASSERT_EQ(delegate->passthroughDelegate(), passthrough);

    // Typing also starts the editing, which is why "didBegin" comes before the change in the
    // record.
    ui::typeText(*field, "4");
    ui::pressReturn(*field);
    field->resignFirstResponder();
    EXPECT_EQ(passthrough->calls, (std::vector<std::string>{"didBegin", "change 4", "shouldReturn"}));
    EXPECT_EQ(field->text(), "$0.04");
}

TEST_F(CurrencyField, APassthroughVetoLeavesTextAndCaret) {
    make();
    ui::typeText(*field, "12");
    auto passthrough = std::make_shared<RecordingDelegate>(ui::TextFieldDelegate::Callback::all, /*answer=*/false);
    // Set only after "12" has been typed, because this recorder refuses everything, including the
    // start of editing and each change.
    delegate->setPassthroughDelegate(passthrough);
    field->setSelectedTextRange(ui::TextRange{{1}, {1}});
    ui::typeText(*field, "9");
    EXPECT_EQ(field->text(), "$0.12");
    // The caret was put at offset 1 of the five characters in "$0.12". It would have moved if the
    // refused 9 had been inserted or the text set again.
    EXPECT_EQ(caret(), -4);
    EXPECT_FALSE(field->resignFirstResponder()); // should-end answers what the passthrough answers
    EXPECT_EQ(passthrough->calls.back(), "shouldEnd");
}

// The delegate applies every edit itself and refuses the platform's; the field's listeners must still hear of each
// text the user's typing made, and of nothing else.
TEST_F(CurrencyField, ListenersHearEveryAmountTheTypingMakes) {
    make();
    field->setKeyboardType(ui::KeyboardType::numbersAndPunctuation);
    std::vector<std::string> heard;
    field->addAction(ui::Action("heard", [&] { heard.push_back(field->text()); }), ui::ControlEvents::editingChanged);

    // Each typed character is an edit of its own, so "45" has to be heard twice, first as $0.04
    // and then as $0.45.
    ui::typeText(*field, "45");
    ui::typeText(*field, "x"); // swallowed: nothing changed
    ui::typeText(*field, "50");
    ui::deleteBackward(*field);
    // Two entries come from "45", none from "x", two from "50" and one from the deletion. An edit
    // reported twice would make the list longer.
    EXPECT_EQ(heard, (std::vector<std::string>{"$0.04", "$0.45", "$4.55", "$45.50", "$4.55"}));

    // Declares only the change callback, so its false answer cannot stop the field from editing,
    // and the edit alone is refused.
    auto veto = std::make_shared<RecordingDelegate>(ui::TextFieldDelegate::Callback::shouldChangeCharacters,
                                                    /*answer=*/false);
    delegate->setPassthroughDelegate(veto);
    ui::typeText(*field, "7");
    EXPECT_EQ(heard.size(), 5u) << "a vetoed edit changes nothing";
}
