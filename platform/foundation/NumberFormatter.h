#pragma once

#include "foundation/Locale.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// Formats numbers as text and reads them back, for one locale, in the decimal or the currency style.
// Settings not set explicitly follow the locale, the style and the currency; explicit ones are kept when those change.
// Formatting and reading may run on several threads at once; changing a setting may not.
class NumberFormatter {
public:
    enum class Style { decimal, currency };

    // Decimal style in the current locale.
    NumberFormatter();
    explicit NumberFormatter(Style style, Locale locale = Locale::current());
    NumberFormatter(const NumberFormatter& other);
    NumberFormatter& operator=(const NumberFormatter& other);
    NumberFormatter(NumberFormatter&&) noexcept;
    NumberFormatter& operator=(NumberFormatter&&) noexcept;
    ~NumberFormatter();

    Style numberStyle() const;
    void setNumberStyle(Style style);
    // The locale is taken as it is when set; an auto-updating one is read again only when set again.
    const Locale& locale() const;
    void setLocale(Locale locale);

    // ISO 4217 code; the locale's currency until set.
    std::string currencyCode() const;
    void setCurrencyCode(std::string code);
    std::string currencySymbol() const;
    void setCurrencySymbol(std::string symbol);

    // The separators of the decimal style and those of the currency style are separate settings.
    std::string decimalSeparator() const;
    void setDecimalSeparator(std::string separator);
    std::string groupingSeparator() const;
    void setGroupingSeparator(std::string separator);
    std::string currencyDecimalSeparator() const;
    void setCurrencyDecimalSeparator(std::string separator);
    std::string currencyGroupingSeparator() const;
    void setCurrencyGroupingSeparator(std::string separator);

    bool usesGroupingSeparator() const;
    void setUsesGroupingSeparator(bool uses);
    int groupingSize() const;
    void setGroupingSize(int size);
    // 0: every group has the primary size.
    int secondaryGroupingSize() const;
    void setSecondaryGroupingSize(int size);
    bool alwaysShowsDecimalSeparator() const;
    void setAlwaysShowsDecimalSeparator(bool shows);

    int minimumFractionDigits() const;
    void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const;
    void setMaximumFractionDigits(int digits);
    int minimumIntegerDigits() const;
    void setMinimumIntegerDigits(int digits);
    int maximumIntegerDigits() const;
    void setMaximumIntegerDigits(int digits);

    // Limits of what reading accepts; formatting does not clamp.
    std::optional<double> minimum() const;
    void setMinimum(std::optional<double> minimum);
    std::optional<double> maximum() const;
    void setMaximum(std::optional<double> maximum);

    // Shown for zero instead of the number when set.
    const std::optional<std::string>& zeroSymbol() const;
    void setZeroSymbol(std::optional<std::string> symbol);
    // Shown for an absent number.
    const std::string& nilSymbol() const;
    void setNilSymbol(std::string symbol);

    // Lenient reading accepts a missing or extra currency symbol, blanks and other separators.
    bool isLenient() const;
    void setLenient(bool lenient);

    std::string string(double number) const;
    // The nil symbol for an absent number.
    std::string stringFor(std::optional<double> number) const;
    // Absent unless the whole text reads as a number within the limits.
    std::optional<double> number(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace fnd
