/*
 * Adapts the numeric cell to money by sending the conversions between text and number through a
 * currency formatter. The base class still builds the views and handles edits; its virtual hooks
 * bring control here to read, show and store the amount. The formatter and its field delegate
 * exist only once numberCell_initialize has run, so the conversions return an empty string or null
 * before that.
 */
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForCurrency.h"

#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"

namespace pollaris {

void PLQSurveyAnswerCellForCurrency::numberCell_initialize() {
    PLQSurveyAnswerCellForNumber::numberCell_initialize();
    auto step = this->step();
    auto format =
        std::dynamic_pointer_cast<const PLQCurrencyAnswerFormat>(step ? step->impliedAnswerFormat() : nullptr);
    // A step without a currency format still gets a formatter, a newly created one.
    currencyFormatter_ = format ? format->currencyFormatter() : brivant::CurrencyFormatter::create();
    currencyDelegate_ = brivant::CurrencyUITextFieldDelegate::create(currencyFormatter_);
    currencyDelegate_->setPassthroughDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(
        std::static_pointer_cast<PLQSurveyAnswerCellForNumber>(shared_from_this())));
    // Replaces the cell as the field's delegate, which the base call above has set, so that call
    // must come first.
    if (auto field = textField()) {
        field->setDelegate(currencyDelegate_);
    }
}

std::string PLQSurveyAnswerCellForCurrency::stringFromNumber(const fnd::Number& number) const {
    return currencyFormatter_ ? currencyFormatter_->stringFrom(number.doubleValue()).value_or("") : std::string();
}

std::shared_ptr<fnd::Number> PLQSurveyAnswerCellForCurrency::numberFromString(const std::string& text) const {
    auto value = currencyFormatter_ ? currencyFormatter_->doubleAsNSNumberFrom(text) : std::nullopt;
    return value ? fnd::Number::floating(*value) : nullptr;
}

std::string PLQSurveyAnswerCellForCurrency::sanitizedText(const std::string& text) const {
    // The field's delegate has formatted it already.
    return text;
}

void PLQSurveyAnswerCellForCurrency::setAnswerWithText(const std::string& text) {
    if (text.empty()) {
        plq_setAnswer(PLQNullAnswerValue());
        return;
    }
    if (auto number = numberFromString(text)) {
        plq_setAnswer(number);
        return;
    }
    // Unreadable text is stored as the null value, where the base cell would store NaN.
    plq_setAnswer(PLQNullAnswerValue());
    answerDidChange();
}

void PLQSurveyAnswerCellForCurrency::assignDefaultAnswer() {
    auto zero = fnd::Number::integer(0);
    plq_setAnswer(zero);
    if (auto field = textField()) {
        field->setText(stringFromNumber(*zero));
    }
}

} // namespace pollaris
