/*
 * Reads, checks, trims and prints numeric and currency answers. Plain text is parsed by
 * readTypedDecimal and money by the currency formatter; both paths end in isAnswerValidWithNumber,
 * which applies the limits. Settings that can change share one mutex per format, taken for a
 * single read or write at a time, so two reads in a row are not one snapshot. Limits are checked
 * against each other at creation and when validateParameters is called, not by the setters.
 */
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"

#include "Components/Currency/CurrencyFormatter.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/CLocaleNumber.h"
#include "foundation/Exception.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormatter.h"
#include "foundation/StringFormat.h"

#include <algorithm>
#include <cmath>

namespace pollaris {

namespace {
// Compares with ASCII digits only, whatever the C locale; digits of other scripts make a typed
// text unreadable.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Null for an absent answer as well as for one that is not a number, so callers need a single
// test.
std::shared_ptr<fnd::Number> numberOf(const fnd::Id& answer) {
    return std::dynamic_pointer_cast<fnd::Number>(answer);
}

// The platform's "copy" storage: numbers are immutable, so the stored value is the one given.
template <class T> T locked(std::mutex& lock, const T& value) {
    // Returned by value: the copy is made before the guard lets go. A reference would be read
    // after the unlock.
    std::lock_guard guard(lock);
    return value;
}
template <class T> void lockedSet(std::mutex& lock, T& field, T value) {
    std::lock_guard guard(lock);
    field = std::move(value);
}
} // namespace

namespace {

// Both incomplete and unreadable carry NaN as their value; only the kind tells text that more
// typing may mend from text that is refused.
enum class TypedDecimal { number, incomplete, unreadable };

struct TypedDecimalReading {
    TypedDecimal kind = TypedDecimal::unreadable;
    double value = std::nan("");
};

// Sign, digits, one decimal separator, digits, an exponent. The separator is the locale's; without it in the text,
// "." or "," is taken too, unless it could be the locale's grouping separator ("1,234" in a "." locale): that text
// is incomplete, as a digit more settles it.
TypedDecimalReading readTypedDecimal(std::string_view text) {
    const fnd::NumberFormatter current(fnd::NumberFormatter::Style::decimal);
    const std::string decimal = current.decimalSeparator();
    const std::string grouping = current.groupingSeparator();
    // The number rebuilt for the C-locale parser, with "." for whichever separator was typed:
    // "3,5" becomes "3.5".
    std::string plain;
    std::size_t i = 0;
    // Moves i past a run of digits, adding them to plain, and returns how many there were,
    // possibly 0.
    auto digits = [&] {
        std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) {
            plain += text[i++];
        }
        return i - start;
    };
    auto startsHere = [&](std::string_view separator) {
        // An empty separator would match everywhere, hence the first test. i never passes the end
        // of the text, so substr does not throw.
        return !separator.empty() && text.substr(i, separator.size()) == separator;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        plain += text[i++];
    }
    const std::size_t whole = digits();
    std::string_view separator;
    // The locale's own separator goes first, so it is never taken for a foreign one. Only one
    // separator is read: in a "." locale "1,234.5" stops at the "." and ends up unreadable.
    if (startsHere(decimal)) {
        separator = decimal;
    } else {
        for (std::string_view other : {".", ","}) {
            if (other != decimal && startsHere(other)) {
                separator = other;
                break;
            }
        }
    }
    std::size_t fraction = 0;
    if (!separator.empty()) {
        i += separator.size();
        plain += '.';
        fraction = digits();
    }
    bool openExponent = false;
    // An exponent needs a digit before it: "e5" stops here and is unreadable, while "1e" and "1e-"
    // are left open and count as incomplete.
    if (whole + fraction > 0 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += text[i++];
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            plain += text[i++];
        }
        openExponent = digits() == 0;
    }
    // Anything left over, a trailing space included, makes the whole text unreadable.
    if (i != text.size()) {
        return {};
    }
    // One to three digits, the grouping separator and exactly three digits look like a grouped
    // number. In a "." locale with "," grouping, "1,234" is held back, while "1,23" reads as 1.23
    // and "12345,678" as 12345.678, since no grouping gives those shapes.
    const bool mayBeGrouping = !separator.empty() && separator != decimal && separator == grouping && whole >= 1 &&
                               whole <= 3 && fraction == 3;
    if (whole + fraction == 0 || openExponent || mayBeGrouping) {
        return {TypedDecimal::incomplete};
    }
    auto value = fnd::readCLocaleDouble(plain);
    return value ? TypedDecimalReading{TypedDecimal::number, *value} : TypedDecimalReading{};
}

} // namespace

double PLQDecimalNumberInCurrentLocale(std::string_view text) {
    return readTypedDecimal(text).value;
}

// Empty text passes too: with no digits yet, it counts as incomplete.
bool PLQDecimalTextCanBecomeNumber(std::string_view text) {
    return readTypedDecimal(text).kind != TypedDecimal::unreadable;
}

void PLQNumericAnswerFormat::describe(fnd::ClassBuilder<PLQNumericAnswerFormat>& c) {
    using Self = PLQNumericAnswerFormat;
    // The style and unit are registered as plain fields, as they have no setters. The rest go
    // through their accessors, so that access by property name takes the lock as well.
    c.name("PLQNumericAnswerFormat")
        .factory([] { return std::make_shared<Self>(Blank{}); })
        .property("style", &Self::style_)
        .property("unit", &Self::unit_)
        .property("minimum", &Self::minimum, &Self::setMinimum)
        .property("maximum", &Self::maximum, &Self::setMaximum)
        .property("defaultNumericAnswer", &Self::defaultNumericAnswer, &Self::setDefaultNumericAnswer)
        .property("maximumFractionDigits", &Self::maximumFractionDigits, &Self::setMaximumFractionDigits)
        .property("hideUnitWhenAnswerIsEmpty", &Self::hideUnitWhenAnswerIsEmpty, &Self::setHideUnitWhenAnswerIsEmpty)
        .property("placeholder", &Self::placeholder, &Self::setPlaceholder);
}

std::shared_ptr<PLQNumericAnswerFormat> PLQNumericAnswerFormat::create(PLQNumericAnswerStyle style,
                                                                       std::optional<std::string> unit,
                                                                       NumberPtr minimum, NumberPtr maximum,
                                                                       NumberPtr maximumFractionDigits) {
    auto format = std::make_shared<PLQNumericAnswerFormat>(Blank{});
    // The fields are written without the lock, since no other thread can know the new format yet.
    format->style_ = style;
    format->unit_ = std::move(unit);
    format->minimum_ = std::move(minimum);
    format->maximum_ = std::move(maximum);
    format->maximumFractionDigits_ = std::move(maximumFractionDigits);
    format->validateParameters();
    return format;
}

std::shared_ptr<PLQNumericAnswerFormat> PLQNumericAnswerFormat::create() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

// Each call may give another pointer, or null, once a setter has run. Code that tests a limit and
// then uses it should read it once into a local, as the methods below do.
PLQNumericAnswerFormat::NumberPtr PLQNumericAnswerFormat::minimum() const {
    return locked(lock_, minimum_);
}
// Not compared with the maximum: a minimum of 10 beside a maximum of 5 stays in place until
// validateParameters raises.
void PLQNumericAnswerFormat::setMinimum(NumberPtr minimum) {
    lockedSet(lock_, minimum_, std::move(minimum));
}
PLQNumericAnswerFormat::NumberPtr PLQNumericAnswerFormat::maximum() const {
    return locked(lock_, maximum_);
}
void PLQNumericAnswerFormat::setMaximum(NumberPtr maximum) {
    lockedSet(lock_, maximum_, std::move(maximum));
}
PLQNumericAnswerFormat::NumberPtr PLQNumericAnswerFormat::maximumFractionDigits() const {
    return locked(lock_, maximumFractionDigits_);
}
void PLQNumericAnswerFormat::setMaximumFractionDigits(NumberPtr digits) {
    lockedSet(lock_, maximumFractionDigits_, std::move(digits));
}
PLQNumericAnswerFormat::NumberPtr PLQNumericAnswerFormat::defaultNumericAnswer() const {
    return locked(lock_, defaultNumericAnswer_);
}
void PLQNumericAnswerFormat::setDefaultNumericAnswer(NumberPtr answer) {
    lockedSet(lock_, defaultNumericAnswer_, std::move(answer));
}
bool PLQNumericAnswerFormat::hideUnitWhenAnswerIsEmpty() const {
    return locked(lock_, hideUnitWhenAnswerIsEmpty_);
}
void PLQNumericAnswerFormat::setHideUnitWhenAnswerIsEmpty(bool hide) {
    lockedSet(lock_, hideUnitWhenAnswerIsEmpty_, hide);
}
std::optional<std::string> PLQNumericAnswerFormat::placeholder() const {
    return locked(lock_, placeholder_);
}
void PLQNumericAnswerFormat::setPlaceholder(std::optional<std::string> placeholder) {
    lockedSet(lock_, placeholder_, std::move(placeholder));
}

void PLQNumericAnswerFormat::validateParameters() const {
    auto low = minimum();
    auto high = maximum();
    // Checked only when both limits are present; a one-sided range has nothing to contradict.
    if (low && high && high->doubleValue() < low->doubleValue()) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument, "Expect maximumValue larger than minimumValue");
    }
}

PLQQuestionType PLQNumericAnswerFormat::questionType() const {
    return style_ == PLQNumericAnswerStyle::Decimal ? PLQQuestionType::Decimal : PLQQuestionType::Integer;
}

const fnd::Class& PLQNumericAnswerFormat::questionResultClass() const {
    return PLQNumericQuestionResult::staticClass();
}

bool PLQNumericAnswerFormat::isAnswerValidWithNumber(const NumberPtr& number) const {
    // NaN must be refused here, as both comparisons below are false for it and would let it
    // through. This is also how unreadable text, parsed to NaN, becomes invalid.
    if (!number || std::isnan(number->doubleValue())) {
        return false;
    }
    const double value = number->doubleValue();
    auto low = minimum();
    auto high = maximum();
    // With limits 0 and 10, the value 10 passes and 10.5 does not; a missing limit does not
    // restrict.
    return !(low && low->doubleValue() > value) && !(high && high->doubleValue() < value);
}

bool PLQNumericAnswerFormat::hasNegativeMinimum() const {
    auto low = minimum();
    return low && low->doubleValue() < 0;
}

bool PLQNumericAnswerFormat::isAnswerValid(const fnd::Id& answer) const {
    if (auto number = numberOf(answer)) {
        return isAnswerValidWithNumber(number);
    }
    // Compares pointers, not contents, so it relies on answer() giving the same shared object each
    // time.
    return answer == PLQDontKnowAnswer::answer();
}

bool PLQNumericAnswerFormat::isAnswerValidWithString(const std::optional<std::string>& text) const {
    return text && !text->empty() &&
           isAnswerValidWithNumber(fnd::Number::floating(PLQDecimalNumberInCurrentLocale(*text)));
}

std::optional<std::string>
PLQNumericAnswerFormat::localizedInvalidValueStringWithAnswerString(const std::optional<std::string>& text) const {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    // Unreadable text gives NaN, which fails both comparisons and falls through to the general
    // message. So does a number within the limits, so validity has to be tested before asking for
    // a message.
    const double value = PLQDecimalNumberInCurrentLocale(*text);
    auto low = minimum();
    auto high = maximum();
    if (low && low->doubleValue() > value) {
        // The key says "maximum", but this is the message for a value below the minimum.
        return fnd::formatString(PLQLocalizedString("RANGE_ALERT_MESSAGE_BELOW_MAXIMUM"),
                                 {*text, PLQDecimalNumberFormatter().string(low->doubleValue())});
    }
    if (high && high->doubleValue() < value) {
        return fnd::formatString(PLQLocalizedString("RANGE_ALERT_MESSAGE_ABOVE_MAXIMUM"),
                                 {*text, PLQDecimalNumberFormatter().string(high->doubleValue())});
    }
    return fnd::formatString(PLQLocalizedString("RANGE_ALERT_MESSAGE_OTHER"), {*text});
}

std::optional<std::string> PLQNumericAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    auto number = numberOf(answer);
    if (!number || !isAnswerValidWithNumber(number)) {
        return std::nullopt;
    }
    std::string text = PLQDecimalNumberFormatter().string(number->doubleValue());
    if (unit_ && !unit_->empty()) {
        // An answer of 70 with the unit "kg" gives "70 kg".
        return fnd::formatString("%@ %@", {text, *unit_});
    }
    return text;
}

std::string PLQNumericAnswerFormat::sanitizedTextFieldText(const std::string& text,
                                                           const std::string& decimalSeparator) const {
    switch (style_) {
    case PLQNumericAnswerStyle::Integer:
        // Only the separator goes, not the digits after it: "12.5" becomes "125".
        return removeDecimalSeparatorsFromText(text, 0, decimalSeparator);
    case PLQNumericAnswerStyle::Decimal: {
        std::string sanitized = removeDecimalSeparatorsFromText(text, 1, decimalSeparator);
        auto cap = maximumFractionDigits();
        auto at = decimalSeparator.empty() ? std::string::npos : sanitized.find(decimalSeparator);
        if (cap && at != std::string::npos) {
            const auto fraction = std::string_view(sanitized).substr(at + decimalSeparator.size());
            // A negative cap counts as 0; cast directly, it would turn into a huge unsigned number
            // and lift the limit.
            const auto allowed = std::size_t(std::max<std::int64_t>(cap->integerValue(), 0));
            if (fraction.size() > allowed) {
                // Digits are cut, not rounded. With a cap of 2, "1.2.399" first becomes "1.2399"
                // and then "1.23". A cap of 0 still leaves the separator, so "1.5" becomes "1.".
                return sanitized.substr(0, at + decimalSeparator.size()) + std::string(fraction.substr(0, allowed));
            }
        }
        return sanitized;
    }
    }
    // Reached only if style_ holds neither of the two enumerators; the text then stays as typed.
    return text;
}

std::string PLQNumericAnswerFormat::removeDecimalSeparatorsFromText(const std::string& text, std::int64_t numAllowed,
                                                                    const std::string& separator) {
    // find would report an empty separator at position 0 forever, and the loop would not end.
    if (separator.empty()) {
        return text;
    }
    std::string output;
    std::string remaining = text;
    std::int64_t kept = 0;
    for (auto at = remaining.find(separator); at != std::string::npos; at = remaining.find(separator)) {
        // Kept separators move to output with the text before them, so the next search starts
        // after them; others are erased in place. For "1.2.3" with one allowed, output is "1.",
        // remaining goes from "2.3" to "23", and the result is "1.23".
        if (kept < numAllowed) {
            output += remaining.substr(0, at + separator.size());
            remaining.erase(0, at + separator.size());
            ++kept;
        } else {
            remaining.erase(at, separator.size());
        }
    }
    return output + remaining;
}

fnd::Id PLQNumericAnswerFormat::copy() const {
    // The mutex member rules out the copy constructor, so a new format has to be filled with the
    // settings instead.
    return copyWithSettings();
}

// Currency

void PLQCurrencyAnswerFormat::describe(fnd::ClassBuilder<PLQCurrencyAnswerFormat>& c) {
    // The cached formatter is not registered, as it can be rebuilt from these two strings.
    c.name("PLQCurrencyAnswerFormat")
        .factory([] { return std::make_shared<PLQCurrencyAnswerFormat>(Blank{}); })
        .property("localeIdentifier", &PLQCurrencyAnswerFormat::localeIdentifier_)
        .property("currencyCode", &PLQCurrencyAnswerFormat::currencyCode_);
}

std::shared_ptr<PLQCurrencyAnswerFormat> PLQCurrencyAnswerFormat::create(std::string localeIdentifier,
                                                                         std::string currencyCode) {
    // The style keeps its default, Decimal, and with no limits set there is nothing to validate.
    auto format = std::make_shared<PLQCurrencyAnswerFormat>(Blank{});
    format->localeIdentifier_ = std::move(localeIdentifier);
    format->currencyCode_ = std::move(currencyCode);
    return format;
}

const std::shared_ptr<brivant::CurrencyFormatter>& PLQCurrencyAnswerFormat::currencyFormatter() const {
    // Built once from the locale and currency at that moment, and not rebuilt if those strings
    // change later. The cache is filled without the lock, so calls must not overlap.
    if (!currencyFormatter_) {
        currencyFormatter_ = brivant::CurrencyFormatter::create([this](brivant::CurrencyFormatter& formatter) {
            formatter.setNsLocale(fnd::Locale(localeIdentifier_));
            formatter.setCurrencyCode(currencyCode_);
        });
    }
    return currencyFormatter_;
}

std::optional<std::string> PLQCurrencyAnswerFormat::localizedStringForNumber(const fnd::Number& number) const {
    return currencyFormatter()->stringFrom(number.doubleValue());
}

bool PLQCurrencyAnswerFormat::isAnswerValidWithString(const std::optional<std::string>& text) const {
    if (!text || text->empty()) {
        return false;
    }
    // The formatter replaces the plain decimal reading of the base class, but the limits are still
    // the inherited ones.
    auto amount = currencyFormatter()->doubleAsNSNumberFrom(*text);
    return amount && isAnswerValidWithNumber(fnd::Number::floating(*amount));
}

std::optional<std::string> PLQCurrencyAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    auto number = numberOf(answer);
    // An amount outside the limits yields no text at all.
    if (!number || !isAnswerValidWithNumber(number)) {
        return std::nullopt;
    }
    return localizedStringForNumber(*number);
}

// Factories

std::shared_ptr<PLQNumericAnswerFormat> PLQAnswerFormat::decimalAnswerFormatWithUnit(std::optional<std::string> unit) {
    // No limits are passed, so until some are set the format accepts every number except NaN.
    return PLQNumericAnswerFormat::create(PLQNumericAnswerStyle::Decimal, std::move(unit));
}

std::shared_ptr<PLQNumericAnswerFormat> PLQAnswerFormat::integerAnswerFormatWithUnit(std::optional<std::string> unit) {
    return PLQNumericAnswerFormat::create(PLQNumericAnswerStyle::Integer, std::move(unit));
}

} // namespace pollaris
