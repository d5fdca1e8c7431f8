#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "foundation/Number.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brivant {
class CurrencyFormatter;
}

namespace pollaris {

// A whole text of sign, digits, a decimal separator and an exponent, as the platform's decimal numbers read it; NaN
// for anything else. The separator is the current locale's, or, in a text without it, "." or "," where that cannot
// be the locale's grouping separator ("3,5" and "12345,678" read in a "." locale, "1,234" does not).
double PLQDecimalNumberInCurrentLocale(std::string_view text);
// Whether the text reads as such a number or can still become one as more is typed ("-", "12,", "-0,", "1e").
bool PLQDecimalTextCanBecomeNumber(std::string_view text);

enum class PLQNumericAnswerStyle : std::int64_t { Decimal = 0, Integer = 1 };

// A number, decimal or whole, with an optional unit, inclusive limits, a cap on the fraction digits typed and a
// default. The settings that may change after creation are read and written whole under the format's lock.
class PLQNumericAnswerFormat : public fnd::Subclass<PLQNumericAnswerFormat, PLQAnswerFormat> {
protected:
    struct Blank {
        explicit Blank() = default;
    };

public:
    using NumberPtr = std::shared_ptr<fnd::Number>;

    explicit PLQNumericAnswerFormat(Blank) {}

    // Raises NSInvalidArgumentException when the maximum is below the minimum.
    static std::shared_ptr<PLQNumericAnswerFormat> create(PLQNumericAnswerStyle style,
                                                          std::optional<std::string> unit = std::nullopt,
                                                          NumberPtr minimum = nullptr, NumberPtr maximum = nullptr,
                                                          NumberPtr maximumFractionDigits = nullptr);
    // A format needs its style: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQNumericAnswerFormat> create();

    PLQNumericAnswerStyle style() const { return style_; }
    const std::optional<std::string>& unit() const { return unit_; }

    NumberPtr minimum() const;
    void setMinimum(NumberPtr minimum);
    NumberPtr maximum() const;
    void setMaximum(NumberPtr maximum);
    NumberPtr maximumFractionDigits() const;
    void setMaximumFractionDigits(NumberPtr digits);
    // What the numeric cells start with when the step has no answer yet.
    NumberPtr defaultNumericAnswer() const;
    void setDefaultNumericAnswer(NumberPtr answer);
    bool hideUnitWhenAnswerIsEmpty() const;
    void setHideUnitWhenAnswerIsEmpty(bool hide);
    std::optional<std::string> placeholder() const;
    void setPlaceholder(std::optional<std::string> placeholder);

    // Raises NSInvalidArgumentException "Expect maximumValue larger than minimumValue"; equal limits pass.
    void validateParameters() const override;
    PLQQuestionType questionType() const override;
    const fnd::Class& questionResultClass() const override;
    // A number by its limits; the don't-know answer is valid; anything else is not.
    bool isAnswerValid(const fnd::Id& answer) const override;
    // The text read as a decimal number in the current locale; empty or unreadable text is invalid.
    bool isAnswerValidWithString(const std::optional<std::string>& text) const override;
    // None for empty text; the below-minimum, above-maximum or other range message otherwise.
    std::optional<std::string>
    localizedInvalidValueStringWithAnswerString(const std::optional<std::string>& text) const override;
    // A valid number in "en-US" digits without grouping, followed by the unit when there is one.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;

    // Absent and NaN are invalid; both limits are inclusive.
    bool isAnswerValidWithNumber(const NumberPtr& number) const;
    // A minimum below zero: the number fields then offer a keyboard with a minus sign.
    bool hasNegativeMinimum() const;

    // What the numeric cells keep of typed text: no separator for whole numbers; for decimals the first separator
    // and at most maximumFractionDigits digits after it.
    std::string sanitizedTextFieldText(const std::string& text, const std::string& decimalSeparator) const;
    // Keeps the first `numAllowed` separators and removes every later one.
    static std::string removeDecimalSeparatorsFromText(const std::string& text, std::int64_t numAllowed,
                                                       const std::string& separator);

    // A new format of the same class with every setting, the don't-know ones included.
    fnd::Id copy() const override;

    static void describe(fnd::ClassBuilder<PLQNumericAnswerFormat>& c);

private:
    PLQNumericAnswerStyle style_ = PLQNumericAnswerStyle::Decimal;
    std::optional<std::string> unit_;

    mutable std::mutex lock_;
    NumberPtr minimum_;
    NumberPtr maximum_;
    NumberPtr maximumFractionDigits_;
    NumberPtr defaultNumericAnswer_;
    bool hideUnitWhenAnswerIsEmpty_ = true;
    std::optional<std::string> placeholder_;
};

// An amount of money in one currency, read and written in one locale's conventions through a currency formatter
// that the format makes on first use and keeps.
class PLQCurrencyAnswerFormat : public fnd::Subclass<PLQCurrencyAnswerFormat, PLQNumericAnswerFormat> {
public:
    using Subclass::Subclass;

    // A decimal format without unit or limits; the limits and other settings may be set afterwards.
    static std::shared_ptr<PLQCurrencyAnswerFormat> create(std::string localeIdentifier, std::string currencyCode);

    const std::string& localeIdentifier() const { return localeIdentifier_; }
    const std::string& currencyCode() const { return currencyCode_; }
    // In the format's locale and currency; main queue only.
    const std::shared_ptr<brivant::CurrencyFormatter>& currencyFormatter() const;
    // The currency formatter's text for the amount.
    std::optional<std::string> localizedStringForNumber(const fnd::Number& number) const;

    PLQQuestionType questionType() const override { return PLQQuestionType::Currency; }
    // The text read by the currency formatter; text it cannot read is invalid.
    bool isAnswerValidWithString(const std::optional<std::string>& text) const override;
    // A valid number as currency text, without the unit.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;
    bool shouldShowDontKnowButton() const override { return false; }

    static void describe(fnd::ClassBuilder<PLQCurrencyAnswerFormat>& c);

private:
    std::string localeIdentifier_;
    std::string currencyCode_;
    mutable std::shared_ptr<brivant::CurrencyFormatter> currencyFormatter_;
};

} // namespace pollaris
