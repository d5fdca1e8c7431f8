#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brivant {

// What a currency field needs of its formatter: the limits, the number of decimal digits and the texts.
class CurrencyFormatting {
public:
    virtual ~CurrencyFormatting() = default;

    virtual int maxDigitsCount() const = 0;
    virtual int decimalDigits() const = 0;
    virtual void setDecimalDigits(int digits) = 0;
    virtual std::optional<double> maxValue() const = 0;
    virtual void setMaxValue(std::optional<double> value) = 0;
    virtual std::optional<double> minValue() const = 0;
    virtual void setMinValue(std::optional<double> value) = 0;
    virtual std::string initialText() const = 0;
    virtual std::string currencySymbol() const = 0;
    virtual void setCurrencySymbol(std::string symbol) = 0;
    // The amount, clamped to the limits, as currency text.
    virtual std::optional<std::string> string(double value) const = 0;
    // Only the ASCII digits of the text.
    virtual std::optional<std::string> unformatted(std::string_view text) const = 0;
    // The amount a text denotes: a plain C-locale number first, then currency text.
    virtual std::optional<double> doubleFrom(std::string_view text) const = 0;
};

// Turns what the user typed into currency text, reading the digits as a whole number of the smallest unit.
class CurrencyAdjusting {
public:
    virtual ~CurrencyAdjusting() = default;

    // Not clamped to the limits.
    virtual std::optional<std::string> formattedStringWithAdjustedDecimalSeparator(std::string_view text) const = 0;
    virtual std::optional<std::string> formattedStringAdjustedToFitAllowedValues(std::string_view text) const = 0;
};

} // namespace brivant
