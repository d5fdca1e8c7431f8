/*
 * Turns a length of time into text by splitting it into the allowed units, largest first.
 * string(double) takes whole counts of each unit from what the larger ones left and collects them
 * as amounts, which positional joins with colons or fullNames hands to ICU for localized unit
 * names. The DateComponents overload adds its fields up to seconds and takes the same path. The
 * sign is set aside before the split and put back at the end.
 */
#include "foundation/DateComponentsFormatter.h"

#include "foundation/IcuSupport.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace fnd {
namespace {

using Component = Calendar::Component;

struct Unit {
    Component component;
    double seconds;
    icu::MeasureUnit* (*create)(UErrorCode&);
};

// Largest first.
const Unit units[] = {
    {Component::day, 86400, icu::MeasureUnit::createDay},
    {Component::hour, 3600, icu::MeasureUnit::createHour},
    {Component::minute, 60, icu::MeasureUnit::createMinute},
    {Component::second, 1, icu::MeasureUnit::createSecond},
    {Component::nanosecond, 1e-9, icu::MeasureUnit::createNanosecond},
};

struct Amount {
    const Unit* unit;
    std::int64_t value;
};

std::string positional(std::vector<Amount> amounts, DateComponentsFormatter::ZeroFormattingBehavior behavior) {
    std::erase_if(amounts, [](const Amount& a) { return a.unit->component == Component::nanosecond; });
    if (amounts.empty()) {
        return {};
    }
    const bool pad = behavior == DateComponentsFormatter::ZeroFormattingBehavior::pad;
    std::size_t first = 0;
    // Leading zeros go only while more than two amounts remain: 0, 0, 5 reads "0:05", and 0, 7, 5
    // reads "7:05".
    while (!pad && first + 2 < amounts.size() && amounts[first].value == 0) {
        ++first;
    }
    std::string text;
    for (std::size_t i = first; i < amounts.size(); ++i) {
        if (i > first) {
            text += ':';
        }
        text += (i == first && !pad) ? fmt::format("{}", amounts[i].value) : fmt::format("{:02}", amounts[i].value);
    }
    return text;
}

std::optional<std::string> fullNames(std::vector<Amount> amounts,
                                     DateComponentsFormatter::ZeroFormattingBehavior behavior, int maximumUnitCount,
                                     bool negative, const Locale& locale) {
    if (behavior == DateComponentsFormatter::ZeroFormattingBehavior::standard) {
        // Kept aside so that a zero length still reads as 0 of the smallest allowed unit instead
        // of nothing. The caller guarantees at least one amount.
        const Amount smallest = amounts.back();
        std::erase_if(amounts, [](const Amount& a) { return a.value == 0; });
        if (amounts.empty()) {
            amounts.push_back(smallest);
        }
    }
    // Comes after the zeros are dropped, so they use up none of the limit: in the standard
    // behavior 1 day, 0 hours, 5 minutes limited to 2 gives the day and the minutes.
    if (maximumUnitCount > 0 && amounts.size() > static_cast<std::size_t>(maximumUnitCount)) {
        amounts.resize(static_cast<std::size_t>(maximumUnitCount));
    }
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    measures.reserve(amounts.size());
    for (const Amount& amount : amounts) {
        const auto value = static_cast<int64_t>(negative ? -amount.value : amount.value);
        // create returns a new unit that the Measure takes over. ICU calls do nothing on a failed
        // status, so one check after formatting covers them all.
        measures.emplace_back(icu::Formattable(value), amount.unit->create(status), status);
    }
    icu::MeasureFormat format(icusupport::icuLocale(locale.identifier()), UMEASFMT_WIDTH_WIDE, status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), out, position, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return icusupport::fromIcu(out);
}

} // namespace

void DateComponentsFormatter::setAllowedUnits(std::vector<Calendar::Component> allowed) {
    allowedUnits_ = std::move(allowed);
}

std::optional<std::string> DateComponentsFormatter::string(double timeInterval) const {
    if (!std::isfinite(timeInterval)) {
        return std::nullopt;
    }
    const bool negative = timeInterval < 0;
    double rest = std::fabs(timeInterval);
    std::vector<Amount> amounts;
    for (const Unit& unit : units) {
        // The time of a skipped unit stays in rest for the smaller ones: without day, 90000 s
        // counts as 25 hours.
        if (std::find(allowedUnits_.begin(), allowedUnits_.end(), unit.component) == allowedUnits_.end()) {
            continue;
        }
        // A small tolerance keeps 0.3 s from reading as 299999999 ns.
        const double count = std::floor(rest / unit.seconds + 1e-9);
        // The limit lies just under the largest 64-bit integer, about 9.22e18, beyond which the
        // cast has no defined result.
        if (count >= 9.2e18) {
            return std::nullopt;
        }
        // The tolerance can round a count up past rest, as with 59.99999999999 s taken as 1
        // minute; the clamp keeps the remainder from going negative.
        rest = std::max(0.0, rest - count * unit.seconds);
        amounts.push_back({&unit, static_cast<std::int64_t>(count)});
    }
    if (amounts.empty()) {
        return std::nullopt;
    }
    if (unitsStyle_ == UnitsStyle::full) {
        return fullNames(std::move(amounts), zeroFormattingBehavior_, maximumUnitCount_, negative, locale_);
    }
    const std::string text = positional(std::move(amounts), zeroFormattingBehavior_);
    if (text.empty()) {
        return std::nullopt;
    }
    return negative ? "-" + text : text;
}

std::optional<std::string> DateComponentsFormatter::string(const DateComponents& components) const {
    double seconds = 0;
    for (const Unit& unit : units) {
        // Fields outside allowedUnits_ count too: 1 day with the default units becomes 86400 s and
        // reads "24:00:00".
        seconds += components.value(unit.component).value_or(0) * unit.seconds;
    }
    return string(seconds);
}

} // namespace fnd
