/*
 * Converts between the text of a field and a numeric answer, for plain numbers and for currency
 * amounts. A user edit runs through valueFieldDidChange, which sanitises the field, and then
 * inputValueDidChange, which stores a number or the null answer. In the other direction
 * answerDidChange formats the stored answer, or assigns a default when there is none. The currency
 * row reuses this flow and overrides the conversion steps; its setup runs the numeric setup first,
 * then puts its own delegate on the field and shows the answer again.
 */
#include "Pollaris/Common/Views/PLQFormItemNumericCell.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/Locale.h"

#include <cmath>

namespace pollaris {

// --- Numbers

PLQFormItemNumericCell::~PLQFormItemNumericCell() {
    // The token is set only by cellInit, so a cell that was never set up has no observer to
    // remove.
    if (localeToken_) {
        fnd::NotificationCenter::defaultCenter()->removeObserver(*localeToken_);
    }
}

std::shared_ptr<const PLQNumericAnswerFormat> PLQFormItemNumericCell::numericFormat() const {
    // Null when the implied format is not numeric; callers test for that and fall back.
    return std::dynamic_pointer_cast<const PLQNumericAnswerFormat>(impliedFormat());
}

void PLQFormItemNumericCell::cellInit() {
    PLQFormItemTextFieldBasedCell::cellInit();
    auto field = textField();
    auto item = formItem();
    const bool integer = item && item->questionType() == PLQQuestionType::Integer;
    auto format = numericFormat();
    // Number and decimal pads have no minus sign.
    if (format && format->hasNegativeMinimum()) {
        field->setKeyboardType(ui::KeyboardType::numbersAndPunctuation);
    } else {
        field->setKeyboardType(integer ? ui::KeyboardType::numberPad : ui::KeyboardType::decimalPad);
    }
    // Both callbacks hold the cell weakly. A strong reference in the notification centre's block
    // would keep the cell alive, and the destructor that removes the observer would never run.
    std::weak_ptr<PLQFormItemNumericCell> weak = std::static_pointer_cast<PLQFormItemNumericCell>(shared_from_this());
    field->addAction(ui::Action("valueFieldDidChange",
                                [weak] {
                                    if (auto cell = weak.lock()) {
                                        cell->valueFieldDidChange();
                                    }
                                }),
                     ui::ControlEvents::editingChanged);
    field->setAllowsSelection(true);
    // Must be set before answerDidChange at the end of this method, which may assign it.
    defaultNumericAnswer_ = format ? format->defaultNumericAnswer() : nullptr;
    field->setManageUnitAndPlaceholder(true);
    field->setUnit(format && format->unit() ? *format->unit() : std::string());
    field->setPlaceholder(item ? item->placeholder : std::nullopt);
    numberFormatter_ = PLQDecimalNumberFormatter();
    // Shown text must read back through the locale that sanitising and reading use.
    numberFormatter_.setLocale(fnd::Locale::current());
    localeToken_ = fnd::NotificationCenter::defaultCenter()->addObserver(
        std::string(fnd::Locale::currentLocaleDidChangeNotification), nullptr, [weak](const fnd::Notification&) {
            if (auto cell = weak.lock()) {
                cell->localeDidChange();
            }
        });
    answerDidChange();
}

void PLQFormItemNumericCell::localeDidChange() {
    numberFormatter_.setLocale(fnd::Locale::current());
    // Formats the stored answer again, so 2.5 changes from "2.5" to "2,5" when the new locale uses
    // a decimal comma.
    answerDidChange();
}

std::string PLQFormItemNumericCell::stringFromNumber(const fnd::Number& number) const {
    return numberFormatter_.string(number.doubleValue());
}

std::shared_ptr<fnd::Number> PLQFormItemNumericCell::numberFromString(const std::string& text) const {
    auto number = numberFormatter_.number(text);
    return number ? fnd::Number::floating(*number) : nullptr;
}

std::string PLQFormItemNumericCell::sanitizedText(const std::string& text) const {
    auto format = numericFormat();
    // Uses the formatter's own separator, so the character that shown numbers contain is the one
    // that sanitising keeps. Without a numeric format the text passes unchanged.
    return format ? format->sanitizedTextFieldText(text, numberFormatter_.decimalSeparator()) : text;
}

void PLQFormItemNumericCell::valueFieldDidChange() {
    auto field = textField();
    auto sanitized = sanitizedText(field->text());
    // The field is written only when sanitising removed or changed something, so an acceptable
    // edit leaves the text and caret alone.
    if (sanitized != field->text()) {
        field->setText(sanitized);
    }
    inputValueDidChange();
}

void PLQFormItemNumericCell::inputValueDidChange() {
    const std::string text = textField()->text();
    // A virtual call: the currency row reads the text with its own formatter here.
    setAnswerWithText(text);
    PLQFormItemTextFieldBasedCell::inputValueDidChange();
    // The base clears the error line at every edit; a text that no further typing can mend keeps it.
    if (!text.empty() && !textCanBecomeNumber(text)) {
        updateErrorLabelWithMessage(invalidValueMessage(text));
    }
}

bool PLQFormItemNumericCell::textCanBecomeNumber(const std::string& text) const {
    return PLQDecimalTextCanBecomeNumber(text);
}

void PLQFormItemNumericCell::storeAnswerWithValue(std::optional<double> value) {
    // A text that is no number (yet) leaves no answer, but stays in the field for the user to finish or mend.
    if (!value || std::isnan(*value)) {
        plq_setAnswer(PLQNullAnswerValue());
        return;
    }
    // Typed values are stored as floating numbers in whole-number rows too, so 7 is kept as 7.0.
    plq_setAnswer(fnd::Number::floating(*value));
}

void PLQFormItemNumericCell::setAnswerWithText(const std::string& text) {
    if (text.empty()) {
        plq_setAnswer(PLQNullAnswerValue());
        return;
    }
    storeAnswerWithValue(PLQDecimalNumberInCurrentLocale(text));
}

void PLQFormItemNumericCell::assignDefaultAnswer() {
    if (!defaultNumericAnswer_) {
        return;
    }
    // The default becomes the stored answer, not just a hint in the field, so a row the user never
    // touches still has an answer.
    plq_setAnswer(defaultNumericAnswer_);
    textField()->setText(stringFromNumber(*defaultNumericAnswer_));
}

void PLQFormItemNumericCell::answerDidChange() {
    auto field = textField();
    if (!field) {
        return;
    }
    const auto& current = answer();
    // Returns before the default is considered, so a row that is meant to look empty is not filled
    // again.
    if (showsEmptyAnswer()) {
        return;
    }
    if (!current) {
        assignDefaultAnswer();
    } else if (auto number = std::dynamic_pointer_cast<fnd::Number>(current)) {
        field->setText(stringFromNumber(*number));
    } else {
        // An answer that is not a number is shown as its text, or as its description when it has
        // none.
        field->setText(PLQTextOf(current).value_or(current->description()));
    }
}

// --- Currency

void PLQFormItemCurrencyCell::cellInit() {
    PLQFormItemNumericCell::cellInit();
    auto item = formItem();
    // Reads the item's own answer format here, whereas numericFormat goes through the implied one.
    auto format = std::dynamic_pointer_cast<PLQCurrencyAnswerFormat>(item ? item->answerFormat() : nullptr);
    currencyFormatter_ = format ? format->currencyFormatter() : nullptr;
    currencyDelegate_ = currencyFormatter_ ? brivant::CurrencyUITextFieldDelegate::create(currencyFormatter_)
                                           : brivant::CurrencyUITextFieldDelegate::create();
    // Field events reach the currency delegate first, and it passes them on to this cell; the cell
    // is no longer the field's direct delegate.
    currencyDelegate_->setPassthroughDelegate(selfAsTextFieldDelegate());
    textField()->setDelegate(currencyDelegate_);
    // The numeric setup already ran answerDidChange, but without a currency formatter
    // stringFromNumber gives an empty string. An unanswered row therefore got the answer 0 with a
    // blank field, and this second pass shows the formatted amount.
    answerDidChange();
}

std::string PLQFormItemCurrencyCell::stringFromNumber(const fnd::Number& number) const {
    if (!currencyFormatter_) {
        return {};
    }
    return currencyFormatter_->stringFrom(number.doubleValue()).value_or("");
}

std::shared_ptr<fnd::Number> PLQFormItemCurrencyCell::numberFromString(const std::string& text) const {
    auto value = currencyFormatter_ ? currencyFormatter_->doubleAsNSNumberFrom(text) : std::nullopt;
    return value ? fnd::Number::floating(*value) : nullptr;
}

void PLQFormItemCurrencyCell::setAnswerWithText(const std::string& text) {
    if (text.empty()) {
        plq_setAnswer(PLQNullAnswerValue());
        return;
    }
    // Without a formatter no amount can be read, so the null answer is stored.
    storeAnswerWithValue(currencyFormatter_ ? currencyFormatter_->doubleAsNSNumberFrom(text) : std::nullopt);
}

bool PLQFormItemCurrencyCell::textCanBecomeNumber(const std::string& text) const {
    // The currency delegate keeps the field an amount while it is typed.
    (void)text;
    return true;
}

void PLQFormItemCurrencyCell::assignDefaultAnswer() {
    // Unlike the numeric row, which stays unanswered without a default, this one always falls back
    // to 0.
    auto zero = fnd::Number::floating(0);
    plq_setAnswer(zero);
    textField()->setText(stringFromNumber(*zero));
}

void PLQFormItemCurrencyCell::textFieldDidEndEditing(ui::TextField& field) {
    setAnswerWithText(field.text());
}

} // namespace pollaris
