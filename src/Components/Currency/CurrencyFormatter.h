#pragma once

#include "Components/Currency/Currency.h"
#include "Components/Currency/CurrencyFormatting.h"

#include "foundation/Locale.h"
#include "foundation/NumberFormatter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brivant {

// Turns amounts of money into text and text back into amounts, for one locale and one currency, over one
// currency-style number formatter. Almost every property is a setting of that formatter; the formatter's own
// decisions are its defaults, clamping to the limits, the two-stage reading and the reading of typed digits.
// Shared by the currency field, the answer format and its cells; used on the interface thread only.
class CurrencyFormatter : public CurrencyFormatting, public CurrencyAdjusting {
public:
    // Bounds `maxDigitsCount`: amounts below ten trillion keep exact hundredths in a double.
    static constexpr int defaultMaximumIntegerDigits = 13;

    // Two fraction digits, at least one integer digit, the currency of the current locale; `configure` is called
    // once, before this returns, and not kept.
    static std::shared_ptr<CurrencyFormatter> create(const std::function<void(CurrencyFormatter&)>& configure = {});

    // For create() and subclasses only.
    struct Private {};
    explicit CurrencyFormatter(Private);

    fnd::NumberFormatter& numberFormatter() { return numberFormatter_; }
    const fnd::NumberFormatter& numberFormatter() const { return numberFormatter_; }

    virtual fnd::Locale locale() const;
    virtual void setLocale(const LocaleConvertible& locale);
    virtual fnd::Locale nsLocale() const;
    virtual void setNsLocale(fnd::Locale locale);
    // `dollar` when the currency code is none of the cases.
    virtual Currency currency() const;
    virtual void setCurrency(Currency currency);
    virtual bool showCurrencySymbol() const;
    // False empties the currency symbol; true does not bring the earlier one back.
    virtual void setShowCurrencySymbol(bool show);
    std::string currencySymbol() const override;
    // Ignored while the symbol is hidden.
    void setCurrencySymbol(std::string symbol) override;
    std::optional<double> minValue() const override;
    // Absent keeps the limit in force.
    void setMinValue(std::optional<double> value) override;
    std::optional<double> maxValue() const override;
    void setMaxValue(std::optional<double> value) override;
    int decimalDigits() const override;
    // Both the minimum and the maximum number of fraction digits.
    void setDecimalDigits(int digits) override;
    virtual bool hasDecimals() const;
    // Two fraction digits and an always-shown separator, or none of either.
    virtual void setHasDecimals(bool hasDecimals);
    virtual std::string decimalSeparator() const;
    virtual void setDecimalSeparator(std::string separator);
    virtual std::string currencyCode() const;
    virtual void setCurrencyCode(std::string code);
    virtual bool alwaysShowsDecimalSeparator() const;
    virtual void setAlwaysShowsDecimalSeparator(bool shows);
    virtual int groupingSize() const;
    virtual void setGroupingSize(int size);
    virtual int secondaryGroupingSize() const;
    virtual void setSecondaryGroupingSize(int size);
    virtual std::string groupingSeparator() const;
    // Also turns grouping on.
    virtual void setGroupingSeparator(std::string separator);
    virtual bool hasGroupingSeparator() const;
    virtual void setHasGroupingSeparator(bool hasSeparator);
    virtual std::optional<std::string> zeroSymbol() const;
    virtual void setZeroSymbol(std::optional<std::string> symbol);
    virtual std::string nilSymbol() const;
    virtual void setNilSymbol(std::string symbol);
    virtual std::optional<int> maxIntegers() const;
    // Absent keeps the limit in force.
    virtual void setMaxIntegers(std::optional<int> digits);
    // The maximum numbers of integer and fraction digits together.
    int maxDigitsCount() const override;
    // The text for a zero amount.
    std::string initialText() const override;

    // The overridable operations that the others reach: `string` calls `stringFrom`, `unformatted` calls
    // `unformattedWithString`.
    virtual std::optional<std::string> stringFrom(double value) const;
    virtual std::optional<double> doubleAsNSNumberFrom(std::string_view text) const;
    virtual std::string unformattedWithString(std::string_view text) const;

    std::optional<std::string> string(double value) const final;
    std::optional<std::string> unformatted(std::string_view text) const final;
    std::optional<double> doubleFrom(std::string_view text) const override;

    std::optional<std::string> formattedStringWithAdjustedDecimalSeparator(std::string_view text) const override;
    std::optional<std::string> formattedStringAdjustedToFitAllowedValues(std::string_view text) const override;

private:
    // The typed digits with "." before the last fraction digits: "$1,234.5" -> "123.45", "-$0.05" -> "-0.05".
    std::string digitsWithDecimalSeparator(std::string_view text) const;

    bool showCurrencySymbol_ = true;
    fnd::NumberFormatter numberFormatter_;
};

} // namespace brivant
