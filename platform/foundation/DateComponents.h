#pragma once

#include "foundation/Calendar.h"
#include "foundation/TimeZone.h"

#include <optional>

namespace fnd {

// Calendar fields, each present or not, with an optional calendar and time zone to read them in.
struct DateComponents {
    std::optional<Calendar> calendar{};
    std::optional<TimeZone> timeZone{};
    std::optional<int> era{};
    std::optional<int> year{};
    std::optional<int> month{};
    std::optional<int> day{};
    std::optional<int> hour{};
    std::optional<int> minute{};
    std::optional<int> second{};
    std::optional<int> nanosecond{};
    std::optional<int> weekday{};

    std::optional<int> value(Calendar::Component component) const;
    void setValue(Calendar::Component component, std::optional<int> value);
    // The date the components' calendar makes of them; absent without a calendar.
    std::optional<Date> date() const;

    bool operator==(const DateComponents&) const = default;
};

} // namespace fnd
