/*
 * Formats and parses money amounts over one number formatter in currency style. Most accessors
 * pass straight through to that formatter, so its settings are the shared state behind both
 * directions; only the symbol's visibility is kept beside it. Typed text is reduced to digits,
 * given a decimal point by position, read as a number and formatted again. Clamping to the limits
 * happens in stringFrom, so only paths that go through it respect them.
 */
#include "Components/Currency/CurrencyFormatter.h"

#include "Components/Currency/CurrencyString.h"

#include "foundation/CLocaleNumber.h"

namespace brivant {

// make_shared needs a public constructor, so the Private tag marks this one as not meant for
// general callers.
CurrencyFormatter::CurrencyFormatter(Private) {
    numberFormatter_.setAlwaysShowsDecimalSeparator(false);
    numberFormatter_.setNumberStyle(fnd::NumberFormatter::Style::currency);
    numberFormatter_.setMinimumFractionDigits(2);
    numberFormatter_.setMaximumFractionDigits(2);
    numberFormatter_.setMinimumIntegerDigits(1);
    numberFormatter_.setMaximumIntegerDigits(defaultMaximumIntegerDigits);
}

std::shared_ptr<CurrencyFormatter> CurrencyFormatter::create(const std::function<void(CurrencyFormatter&)>& configure) {
    auto formatter = std::make_shared<CurrencyFormatter>(Private{});
    if (configure) {
        // Runs after the defaults are in place, so whatever the callback sets wins over them.
        configure(*formatter);
    }
    return formatter;
}

fnd::Locale CurrencyFormatter::locale() const {
    return numberFormatter_.locale();
}
void CurrencyFormatter::setLocale(const LocaleConvertible& locale) {
    numberFormatter_.setLocale(locale.locale());
}
fnd::Locale CurrencyFormatter::nsLocale() const {
    return numberFormatter_.locale();
}
void CurrencyFormatter::setNsLocale(fnd::Locale locale) {
    // Takes a platform locale directly, whereas setLocale first resolves a CurrencyLocale case to
    // the locale of that moment.
    numberFormatter_.setLocale(std::move(locale));
}

Currency CurrencyFormatter::currency() const {
    // The code "none" is a listed raw value and gives Currency::none; the dollar fallback is for
    // codes outside the list.
    return fromRawValue(std::type_identity<Currency>{}, numberFormatter_.currencyCode()).value_or(Currency::dollar);
}
void CurrencyFormatter::setCurrency(Currency currency) {
    numberFormatter_.setCurrencyCode(rawValue(currency));
}

bool CurrencyFormatter::showCurrencySymbol() const {
    return showCurrencySymbol_;
}
void CurrencyFormatter::setShowCurrencySymbol(bool show) {
    // The flag also gates setCurrencySymbol, so to show a symbol again, set this to true first and
    // then supply the symbol.
    showCurrencySymbol_ = show;
    if (!show) {
        numberFormatter_.setCurrencySymbol("");
    }
}
std::string CurrencyFormatter::currencySymbol() const {
    return numberFormatter_.currencySymbol();
}
void CurrencyFormatter::setCurrencySymbol(std::string symbol) {
    if (showCurrencySymbol_) {
        numberFormatter_.setCurrencySymbol(std::move(symbol));
    }
}

std::optional<double> CurrencyFormatter::minValue() const {
    return numberFormatter_.minimum();
}
void CurrencyFormatter::setMinValue(std::optional<double> value) {
    // A limit can be replaced here but not removed; lifting it takes the underlying number
    // formatter.
    if (value) {
        numberFormatter_.setMinimum(value);
    }
}
std::optional<double> CurrencyFormatter::maxValue() const {
    return numberFormatter_.maximum();
}
void CurrencyFormatter::setMaxValue(std::optional<double> value) {
    if (value) {
        numberFormatter_.setMaximum(value);
    }
}

int CurrencyFormatter::decimalDigits() const {
    return numberFormatter_.minimumFractionDigits();
}
// Minimum and maximum move together, which is why decimalDigits and hasDecimals can read the
// minimum alone.
void CurrencyFormatter::setDecimalDigits(int digits) {
    numberFormatter_.setMinimumFractionDigits(digits);
    numberFormatter_.setMaximumFractionDigits(digits);
}
bool CurrencyFormatter::hasDecimals() const {
    return numberFormatter_.minimumFractionDigits() != 0;
}
void CurrencyFormatter::setHasDecimals(bool hasDecimals) {
    // Any earlier digit count is overwritten: after setDecimalDigits(3), passing true brings it
    // back to 2. The call is virtual, so an overridden setDecimalDigits takes part.
    setDecimalDigits(hasDecimals ? 2 : 0);
    numberFormatter_.setAlwaysShowsDecimalSeparator(hasDecimals);
}

std::string CurrencyFormatter::decimalSeparator() const {
    return numberFormatter_.currencyDecimalSeparator();
}
void CurrencyFormatter::setDecimalSeparator(std::string separator) {
    // The currency separators are the ones set and read here, matching the formatter's currency
    // style.
    numberFormatter_.setCurrencyDecimalSeparator(std::move(separator));
}
std::string CurrencyFormatter::currencyCode() const {
    return numberFormatter_.currencyCode();
}
void CurrencyFormatter::setCurrencyCode(std::string code) {
    numberFormatter_.setCurrencyCode(std::move(code));
}
bool CurrencyFormatter::alwaysShowsDecimalSeparator() const {
    return numberFormatter_.alwaysShowsDecimalSeparator();
}
void CurrencyFormatter::setAlwaysShowsDecimalSeparator(bool shows) {
    numberFormatter_.setAlwaysShowsDecimalSeparator(shows);
}
int CurrencyFormatter::groupingSize() const {
    return numberFormatter_.groupingSize();
}
void CurrencyFormatter::setGroupingSize(int size) {
    numberFormatter_.setGroupingSize(size);
}
int CurrencyFormatter::secondaryGroupingSize() const {
    return numberFormatter_.secondaryGroupingSize();
}
void CurrencyFormatter::setSecondaryGroupingSize(int size) {
    numberFormatter_.setSecondaryGroupingSize(size);
}
std::string CurrencyFormatter::groupingSeparator() const {
    return numberFormatter_.currencyGroupingSeparator();
}
void CurrencyFormatter::setGroupingSeparator(std::string separator) {
    numberFormatter_.setCurrencyGroupingSeparator(std::move(separator));
    // To set a separator yet leave grouping off, call setHasGroupingSeparator(false) after this,
    // not before.
    numberFormatter_.setUsesGroupingSeparator(true);
}
bool CurrencyFormatter::hasGroupingSeparator() const {
    return numberFormatter_.usesGroupingSeparator();
}
void CurrencyFormatter::setHasGroupingSeparator(bool hasSeparator) {
    numberFormatter_.setUsesGroupingSeparator(hasSeparator);
}
std::optional<std::string> CurrencyFormatter::zeroSymbol() const {
    return numberFormatter_.zeroSymbol();
}
void CurrencyFormatter::setZeroSymbol(std::optional<std::string> symbol) {
    numberFormatter_.setZeroSymbol(std::move(symbol));
}
std::string CurrencyFormatter::nilSymbol() const {
    return numberFormatter_.nilSymbol();
}
void CurrencyFormatter::setNilSymbol(std::string symbol) {
    numberFormatter_.setNilSymbol(std::move(symbol));
}
std::optional<int> CurrencyFormatter::maxIntegers() const {
    return numberFormatter_.maximumIntegerDigits();
}
void CurrencyFormatter::setMaxIntegers(std::optional<int> digits) {
    if (digits) {
        numberFormatter_.setMaximumIntegerDigits(*digits);
    }
}

int CurrencyFormatter::maxDigitsCount() const {
    // With the defaults this is 13 + 2 = 15; after setHasDecimals(false) it is 13.
    return numberFormatter_.maximumIntegerDigits() + numberFormatter_.maximumFractionDigits();
}
std::string CurrencyFormatter::initialText() const {
    // Asks the number formatter directly, so zero is not raised to the minimum: with a minimum of
    // 10 the initial text still shows zero.
    return numberFormatter_.string(0);
}

// Moves the amount to the nearer limit before formatting: with limits of 10 and 100, 5 is written
// as 10 and 250 as 100. A missing limit leaves that side open, and a NaN passes both comparisons
// unchanged.
std::optional<std::string> CurrencyFormatter::stringFrom(double value) const {
    const auto minimum = numberFormatter_.minimum();
    const auto maximum = numberFormatter_.maximum();
    if (minimum && value < *minimum) {
        value = *minimum;
    } else if (maximum && value > *maximum) {
        value = *maximum;
    }
    return numberFormatter_.string(value);
}

std::optional<double> CurrencyFormatter::doubleAsNSNumberFrom(std::string_view text) const {
    return doubleFrom(text);
}

std::string CurrencyFormatter::unformattedWithString(std::string_view text) const {
    return numeralFormat(text);
}

std::optional<std::string> CurrencyFormatter::string(double value) const {
    return stringFrom(value);
}

std::optional<std::string> CurrencyFormatter::unformatted(std::string_view text) const {
    return unformattedWithString(text);
}

std::optional<double> CurrencyFormatter::doubleFrom(std::string_view text) const {
    // The plain reading first, so that "1234.56" has a decimal point in every locale.
    if (auto plain = fnd::readCLocaleDouble(text)) {
        return plain;
    }
    // Text that is no plain number, such as one with a currency symbol, is read by the formatter
    // under its current locale and settings.
    return numberFormatter_.number(text);
}

// Separators in the input carry no weight; only the digits and the configured fraction count
// decide where the point goes. With two fraction digits "-1,000" becomes "1000", then "-1000",
// then "-10.00".
std::string CurrencyFormatter::digitsWithDecimalSeparator(std::string_view text) const {
    std::string digits = numeralFormat(text);
    // The digit filter has dropped the sign, so it is looked up in the original text; a minus
    // anywhere makes the amount negative.
    if (text.find('-') != std::string_view::npos) {
        digits.insert(0, "-");
    }
    updateDecimalSeparator(digits, numberFormatter_.minimumFractionDigits());
    return digits;
}

std::optional<std::string> CurrencyFormatter::formattedStringWithAdjustedDecimalSeparator(std::string_view text) const {
    // The adjusted text uses "." whatever the locale, which the plain reading in doubleFrom
    // accepts.
    const auto value = doubleFrom(digitsWithDecimalSeparator(text));
    if (!value) {
        return std::nullopt;
    }
    return numberFormatter_.string(*value);
}

std::optional<std::string> CurrencyFormatter::formattedStringAdjustedToFitAllowedValues(std::string_view text) const {
    const auto value = doubleFrom(digitsWithDecimalSeparator(text));
    if (!value) {
        return std::nullopt;
    }
    // Goes through stringFrom to apply the limits: with a maximum of 100 and two fraction digits,
    // "25000" reads as 250 and is written as 100, where the unclamped variant writes 250. An
    // override of stringFrom takes effect here too.
    return stringFrom(*value);
}

} // namespace brivant
