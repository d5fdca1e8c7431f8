#include "foundation/NumberFormatter.h"

#include "foundation/IcuSupport.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>

#include <algorithm>

namespace fnd {
namespace {

using Symbol = icu::DecimalFormatSymbols::ENumberFormatSymbol;

bool isCurrencyCode(std::string_view code) {
    return code.size() == 3 && std::all_of(code.begin(), code.end(),
                                           [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

} // namespace

struct NumberFormatter::Impl {
    Style style = Style::decimal;
    Locale locale = Locale::current();
    std::optional<std::string> currencyCode;
    // Symbols set explicitly, applied over the locale's.
    std::vector<std::pair<Symbol, std::string>> symbols;
    std::optional<bool> usesGrouping;
    std::optional<int> groupingSize;
    std::optional<int> secondaryGroupingSize;
    std::optional<bool> alwaysShowsDecimalSeparator;
    std::optional<int> minimumFractionDigits;
    std::optional<int> maximumFractionDigits;
    std::optional<int> minimumIntegerDigits;
    std::optional<int> maximumIntegerDigits;
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<std::string> zeroSymbol;
    std::string nilSymbol;
    bool lenient = false;

    // Built from the settings above after every change, so that formatting and reading never build anything.
    icusupport::ClonePtr<icu::DecimalFormat> format;

    void rebuild();
    template <class T, class V> void assign(T& field, V value) {
        field = std::move(value);
        rebuild();
    }
    // One end of a minimum/maximum pair; the other end follows when it would be crossed, as each setter is called.
    void assignLimit(std::optional<int>& limit, std::optional<int>& other, int otherNow, int digits, bool isMinimum) {
        if (isMinimum ? otherNow < digits : otherNow > digits) {
            other = digits;
        }
        assign(limit, digits);
    }
    std::string symbol(Symbol which) const {
        return icusupport::fromIcu(format->getDecimalFormatSymbols()->getConstSymbol(which));
    }
    void setSymbol(Symbol which, std::string value) {
        std::erase_if(symbols, [which](const auto& entry) { return entry.first == which; });
        symbols.emplace_back(which, std::move(value));
        rebuild();
    }
};

void NumberFormatter::Impl::rebuild() {
    UErrorCode status = U_ZERO_ERROR;
    const auto icuStyle = style == Style::currency ? UNUM_CURRENCY : UNUM_DECIMAL;
    std::unique_ptr<icu::NumberFormat> created(
        icu::NumberFormat::createInstance(icusupport::icuLocale(locale.identifier()), icuStyle, status));
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(created.get());
    if (U_FAILURE(status) || decimal == nullptr) {
        // Locales with algorithmic numbering systems: fall back to the root locale's digits.
        status = U_ZERO_ERROR;
        created.reset(icu::NumberFormat::createInstance(icu::Locale::getRoot(), icuStyle, status));
        decimal = dynamic_cast<icu::DecimalFormat*>(created.get());
    }
    created.release();
    format.reset(decimal);

    if (currencyCode && isCurrencyCode(*currencyCode)) {
        auto code = icusupport::toIcu(*currencyCode).toUpper();
        format->setCurrency(code.getTerminatedBuffer(), status);
    }
    if (!symbols.empty()) {
        icu::DecimalFormatSymbols adjusted(*format->getDecimalFormatSymbols());
        for (const auto& [which, value] : symbols) {
            adjusted.setSymbol(which, icusupport::toIcu(value));
        }
        format->setDecimalFormatSymbols(adjusted);
    }
    if (usesGrouping) {
        format->setGroupingUsed(*usesGrouping);
    }
    if (groupingSize) {
        format->setGroupingSize(*groupingSize);
    }
    if (secondaryGroupingSize) {
        format->setSecondaryGroupingSize(*secondaryGroupingSize);
    }
    if (alwaysShowsDecimalSeparator) {
        format->setDecimalSeparatorAlwaysShown(*alwaysShowsDecimalSeparator);
    }
    if (maximumFractionDigits) {
        format->setMaximumFractionDigits(*maximumFractionDigits);
    }
    if (minimumFractionDigits) {
        format->setMinimumFractionDigits(*minimumFractionDigits);
    }
    if (maximumIntegerDigits) {
        format->setMaximumIntegerDigits(*maximumIntegerDigits);
    }
    if (minimumIntegerDigits) {
        format->setMinimumIntegerDigits(*minimumIntegerDigits);
    }
    if (lenient) {
        format->setLenient(true);
    }
}

NumberFormatter::NumberFormatter() : NumberFormatter(Style::decimal) {}

NumberFormatter::NumberFormatter(Style style, Locale locale) : impl_(std::make_unique<Impl>()) {
    impl_->style = style;
    impl_->assign(impl_->locale, std::move(locale));
}

NumberFormatter::NumberFormatter(const NumberFormatter& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

NumberFormatter& NumberFormatter::operator=(const NumberFormatter& other) {
    if (this != &other) {
        impl_ = std::make_unique<Impl>(*other.impl_);
    }
    return *this;
}

NumberFormatter::NumberFormatter(NumberFormatter&&) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&&) noexcept = default;
NumberFormatter::~NumberFormatter() = default;

NumberFormatter::Style NumberFormatter::numberStyle() const {
    return impl_->style;
}
void NumberFormatter::setNumberStyle(Style style) {
    impl_->assign(impl_->style, style);
}

const Locale& NumberFormatter::locale() const {
    return impl_->locale;
}
void NumberFormatter::setLocale(Locale locale) {
    impl_->assign(impl_->locale, std::move(locale));
}

std::string NumberFormatter::currencyCode() const {
    return impl_->currencyCode ? *impl_->currencyCode
                               : icusupport::fromIcu(icu::UnicodeString(impl_->format->getCurrency()));
}
void NumberFormatter::setCurrencyCode(std::string code) {
    impl_->assign(impl_->currencyCode, std::move(code));
}

std::string NumberFormatter::currencySymbol() const {
    return impl_->symbol(Symbol::kCurrencySymbol);
}
void NumberFormatter::setCurrencySymbol(std::string symbol) {
    impl_->setSymbol(Symbol::kCurrencySymbol, std::move(symbol));
}

std::string NumberFormatter::decimalSeparator() const {
    return impl_->symbol(Symbol::kDecimalSeparatorSymbol);
}
void NumberFormatter::setDecimalSeparator(std::string separator) {
    impl_->setSymbol(Symbol::kDecimalSeparatorSymbol, std::move(separator));
}
std::string NumberFormatter::groupingSeparator() const {
    return impl_->symbol(Symbol::kGroupingSeparatorSymbol);
}
void NumberFormatter::setGroupingSeparator(std::string separator) {
    impl_->setSymbol(Symbol::kGroupingSeparatorSymbol, std::move(separator));
}
std::string NumberFormatter::currencyDecimalSeparator() const {
    return impl_->symbol(Symbol::kMonetarySeparatorSymbol);
}
void NumberFormatter::setCurrencyDecimalSeparator(std::string separator) {
    impl_->setSymbol(Symbol::kMonetarySeparatorSymbol, std::move(separator));
}
std::string NumberFormatter::currencyGroupingSeparator() const {
    return impl_->symbol(Symbol::kMonetaryGroupingSeparatorSymbol);
}
void NumberFormatter::setCurrencyGroupingSeparator(std::string separator) {
    impl_->setSymbol(Symbol::kMonetaryGroupingSeparatorSymbol, std::move(separator));
}

bool NumberFormatter::usesGroupingSeparator() const {
    return impl_->format->isGroupingUsed();
}
void NumberFormatter::setUsesGroupingSeparator(bool uses) {
    impl_->assign(impl_->usesGrouping, uses);
}
int NumberFormatter::groupingSize() const {
    return impl_->format->getGroupingSize();
}
void NumberFormatter::setGroupingSize(int size) {
    impl_->assign(impl_->groupingSize, size);
}
int NumberFormatter::secondaryGroupingSize() const {
    return std::max(0, impl_->format->getSecondaryGroupingSize());
}
void NumberFormatter::setSecondaryGroupingSize(int size) {
    impl_->assign(impl_->secondaryGroupingSize, size);
}
bool NumberFormatter::alwaysShowsDecimalSeparator() const {
    return impl_->format->isDecimalSeparatorAlwaysShown();
}
void NumberFormatter::setAlwaysShowsDecimalSeparator(bool shows) {
    impl_->assign(impl_->alwaysShowsDecimalSeparator, shows);
}

int NumberFormatter::minimumFractionDigits() const {
    return impl_->minimumFractionDigits.value_or(impl_->format->getMinimumFractionDigits());
}
void NumberFormatter::setMinimumFractionDigits(int digits) {
    impl_->assignLimit(impl_->minimumFractionDigits, impl_->maximumFractionDigits, maximumFractionDigits(), digits,
                       true);
}
int NumberFormatter::maximumFractionDigits() const {
    return impl_->maximumFractionDigits.value_or(impl_->format->getMaximumFractionDigits());
}
void NumberFormatter::setMaximumFractionDigits(int digits) {
    impl_->assignLimit(impl_->maximumFractionDigits, impl_->minimumFractionDigits, minimumFractionDigits(), digits,
                       false);
}
int NumberFormatter::minimumIntegerDigits() const {
    return impl_->minimumIntegerDigits.value_or(impl_->format->getMinimumIntegerDigits());
}
void NumberFormatter::setMinimumIntegerDigits(int digits) {
    impl_->assignLimit(impl_->minimumIntegerDigits, impl_->maximumIntegerDigits, maximumIntegerDigits(), digits, true);
}
int NumberFormatter::maximumIntegerDigits() const {
    return impl_->maximumIntegerDigits.value_or(impl_->format->getMaximumIntegerDigits());
}
void NumberFormatter::setMaximumIntegerDigits(int digits) {
    impl_->assignLimit(impl_->maximumIntegerDigits, impl_->minimumIntegerDigits, minimumIntegerDigits(), digits, false);
}

std::optional<double> NumberFormatter::minimum() const {
    return impl_->minimum;
}
void NumberFormatter::setMinimum(std::optional<double> minimum) {
    impl_->minimum = minimum;
}
std::optional<double> NumberFormatter::maximum() const {
    return impl_->maximum;
}
void NumberFormatter::setMaximum(std::optional<double> maximum) {
    impl_->maximum = maximum;
}

const std::optional<std::string>& NumberFormatter::zeroSymbol() const {
    return impl_->zeroSymbol;
}
void NumberFormatter::setZeroSymbol(std::optional<std::string> symbol) {
    impl_->zeroSymbol = std::move(symbol);
}
const std::string& NumberFormatter::nilSymbol() const {
    return impl_->nilSymbol;
}
void NumberFormatter::setNilSymbol(std::string symbol) {
    impl_->nilSymbol = std::move(symbol);
}

bool NumberFormatter::isLenient() const {
    return impl_->lenient;
}
void NumberFormatter::setLenient(bool lenient) {
    impl_->assign(impl_->lenient, lenient);
}

std::string NumberFormatter::string(double number) const {
    if (impl_->zeroSymbol && number == 0) {
        return *impl_->zeroSymbol;
    }
    icu::UnicodeString out;
    impl_->format->format(number, out);
    return icusupport::fromIcu(out);
}

std::string NumberFormatter::stringFor(std::optional<double> number) const {
    return number ? string(*number) : impl_->nilSymbol;
}

std::optional<double> NumberFormatter::number(std::string_view text) const {
    std::optional<double> value;
    if (impl_->zeroSymbol && text == *impl_->zeroSymbol) {
        value = 0.0;
    } else {
        const auto input = icusupport::toIcu(text);
        icu::Formattable result;
        icu::ParsePosition position(0);
        impl_->format->parse(input, result, position);
        UErrorCode status = U_ZERO_ERROR;
        const double parsed = result.getDouble(status);
        if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || U_FAILURE(status)) {
            return std::nullopt;
        }
        value = parsed;
    }
    if ((impl_->minimum && *value < *impl_->minimum) || (impl_->maximum && *value > *impl_->maximum)) {
        return std::nullopt;
    }
    return value;
}

} // namespace fnd
