#pragma once

#include "foundation/Calendar.h"
#include "foundation/DateComponents.h"
#include "foundation/Locale.h"

#include <optional>
#include <string>
#include <vector>

namespace fnd {

// Formats a length of time as text: positional ("9:05", "1:02:03") or with full unit names ("1 hour, 5 minutes").
class DateComponentsFormatter {
public:
    enum class UnitsStyle { positional, full };
    enum class ZeroFormattingBehavior {
        // Positional: leading zero units dropped down to the two smallest, the first unit unpadded.
        // Full: zero units dropped.
        standard,
        // Every allowed unit shown, each zero-padded to two digits.
        pad,
    };

    UnitsStyle unitsStyle() const { return unitsStyle_; }
    void setUnitsStyle(UnitsStyle style) { unitsStyle_ = style; }
    // Of day, hour, minute, second and nanosecond; the positional style shows no nanoseconds.
    const std::vector<Calendar::Component>& allowedUnits() const { return allowedUnits_; }
    void setAllowedUnits(std::vector<Calendar::Component> units);
    ZeroFormattingBehavior zeroFormattingBehavior() const { return zeroFormattingBehavior_; }
    void setZeroFormattingBehavior(ZeroFormattingBehavior behavior) { zeroFormattingBehavior_ = behavior; }
    // Full style only; 0: no limit. The largest units shown are kept; the rest is dropped, not rounded.
    int maximumUnitCount() const { return maximumUnitCount_; }
    void setMaximumUnitCount(int count) { maximumUnitCount_ = count; }
    // The language of the unit names.
    const Locale& locale() const { return locale_; }
    void setLocale(Locale locale) { locale_ = std::move(locale); }

    // Absent for NaN, infinity or a count beyond 64 bits, or when no unit is allowed.
    std::optional<std::string> string(double timeInterval) const;
    // The allowed fields present in the components, as a length of time.
    std::optional<std::string> string(const DateComponents& components) const;

private:
    UnitsStyle unitsStyle_ = UnitsStyle::positional;
    std::vector<Calendar::Component> allowedUnits_{Calendar::Component::hour, Calendar::Component::minute,
                                                   Calendar::Component::second};
    ZeroFormattingBehavior zeroFormattingBehavior_ = ZeroFormattingBehavior::standard;
    int maximumUnitCount_ = 0;
    Locale locale_ = Locale::autoupdatingCurrent();
};

} // namespace fnd
