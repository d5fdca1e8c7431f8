/*
 * Gives dates, URLs, time zones, calendars, date components and regular expressions the operations
 * that boxed values need: hashing, a text description and keyed archiving. Each encode and decode
 * pair shares its key names, and a decode returns nothing when a required text is missing or no
 * longer accepted. Calendars and time zones are archived by identifier and looked up again when
 * read. For date components a single table drives hashing, description, coding and the exposed
 * properties, so these agree on the fields and their names.
 */
#include "foundation/ValueObjects.h"

#include "foundation/Number.h"

#include <fmt/format.h>

namespace fnd {

namespace {

// The names serve as archive keys as well as labels and property names, so renaming one makes
// existing archives lose that field on reading. The order decides the description and the hash.
constexpr std::pair<Calendar::Component, std::string_view> dateComponentFields[] = {
    {Calendar::Component::era, "era"},         {Calendar::Component::year, "year"},
    {Calendar::Component::month, "month"},     {Calendar::Component::day, "day"},
    {Calendar::Component::hour, "hour"},       {Calendar::Component::minute, "minute"},
    {Calendar::Component::second, "second"},   {Calendar::Component::nanosecond, "nanosecond"},
    {Calendar::Component::weekday, "weekday"},
};

} // namespace

std::size_t ValueTraits<Date>::hash(const Date& value) {
    return detail::hashDouble(value.timeIntervalSinceReferenceDate());
}

std::string ValueTraits<Date>::description(const Date& value) {
    std::string text = iso8601String(value); // "yyyy-MM-ddTHH:mm:ssZ"
    // Turns "2024-05-01T10:20:30Z" into "2024-05-01 10:20:30 +0000". Text in any other form is
    // returned as it came.
    if (auto t = text.find('T'); t != std::string::npos && text.ends_with('Z')) {
        text[t] = ' ';
        text.pop_back();
        text += " +0000";
    }
    return text;
}

void ValueTraits<Date>::encode(const Date& value, KeyedArchiver& coder) {
    coder.encodeDouble("time", value.timeIntervalSinceReferenceDate());
}

std::optional<Date> ValueTraits<Date>::decode(KeyedUnarchiver& coder) {
    return Date(coder.decodeDouble("time"));
}

void ValueTraits<URL>::encode(const URL& value, KeyedArchiver& coder) {
    coder.encodeString("url", value.absoluteString());
}

std::optional<URL> ValueTraits<URL>::decode(KeyedUnarchiver& coder) {
    auto text = coder.decodeString("url");
    // A missing key and text that does not parse as a URL both give nothing.
    return text ? URL::parse(*text) : std::nullopt;
}

std::size_t ValueTraits<TimeZone>::hash(const TimeZone& value) {
    return std::hash<std::string>()(value.identifier());
}

void ValueTraits<TimeZone>::encode(const TimeZone& value, KeyedArchiver& coder) {
    coder.encodeString("identifier", value.identifier());
}

std::optional<TimeZone> ValueTraits<TimeZone>::decode(KeyedUnarchiver& coder) {
    auto identifier = coder.decodeString("identifier");
    return identifier ? TimeZone::withIdentifier(*identifier) : std::nullopt;
}

// Combines the two identifiers that encode stores, so calendars that differ only in time zone can
// hash apart.
std::size_t ValueTraits<Calendar>::hash(const Calendar& value) {
    return std::hash<std::string>()(value.identifier()) ^ ValueTraits<TimeZone>::hash(value.timeZone());
}

std::string ValueTraits<Calendar>::description(const Calendar& value) {
    return fmt::format("{} ({})", value.identifier(), value.timeZone().identifier());
}

void ValueTraits<Calendar>::encode(const Calendar& value, KeyedArchiver& coder) {
    coder.encodeString("identifier", value.identifier());
    coder.encodeString("timeZone", value.timeZone().identifier());
}

std::optional<Calendar> ValueTraits<Calendar>::decode(KeyedUnarchiver& coder) {
    auto identifier = coder.decodeString("identifier");
    auto calendar = identifier ? Calendar::withIdentifier(*identifier) : std::nullopt;
    auto zoneIdentifier = coder.decodeString("timeZone");
    // An archive without a zone leaves the calendar with the one it was created with.
    if (calendar && zoneIdentifier) {
        auto zone = TimeZone::withIdentifier(*zoneIdentifier);
        // A zone that is named but unknown fails the whole decode rather than quietly giving the
        // calendar a different zone.
        if (!zone) {
            return std::nullopt;
        }
        calendar->setTimeZone(*zone);
    }
    return calendar;
}

std::size_t ValueTraits<DateComponents>::hash(const DateComponents& value) {
    std::size_t hash = 0;
    for (auto [component, name] : dateComponentFields) {
        // An absent field counts as -1, which keeps it apart from a field set to 0. Multiplying by
        // 31 makes the position matter, so month 1, day 2 and month 2, day 1 hash differently. The
        // calendar and time zone are left out: values that differ only there share a hash and must
        // be told apart by comparison.
        hash = hash * 31 + static_cast<std::size_t>(value.value(component).value_or(-1));
    }
    return hash;
}

std::string ValueTraits<DateComponents>::description(const DateComponents& value) {
    std::string fields;
    // The separator depends on whether anything has been added yet, so absent fields leave no
    // stray commas: year 2024 and month 5 alone give "{year: 2024, month: 5}".
    auto add = [&](std::string_view name, const std::string& text) {
        fields += fmt::format("{}{}: {}", fields.empty() ? "" : ", ", name, text);
    };
    if (value.calendar) {
        add("calendar", value.calendar->identifier());
    }
    if (value.timeZone) {
        add("timeZone", value.timeZone->identifier());
    }
    for (auto [component, name] : dateComponentFields) {
        if (auto field = value.value(component)) {
            add(name, std::to_string(*field));
        }
    }
    return "{" + fields + "}";
}

std::optional<std::string> ValueTraits<DateComponents>::stringValue(const DateComponents& value) {
    // Only the time of day is used, with absent parts read as 0: hour 7 and minute 5 give "07:05",
    // and hour 7 alone gives "07:00".
    return fmt::format("{:02}:{:02}", value.hour.value_or(0), value.minute.value_or(0));
}

void ValueTraits<DateComponents>::encode(const DateComponents& value, KeyedArchiver& coder) {
    if (value.calendar) {
        coder.encodeObject("calendar", box(*value.calendar));
    }
    if (value.timeZone) {
        coder.encodeObject("timeZone", box(*value.timeZone));
    }
    for (auto [component, name] : dateComponentFields) {
        // Absent fields are not written at all, because a missing key is how decode recognises
        // them.
        if (auto field = value.value(component)) {
            coder.encodeInteger(name, *field);
        }
    }
}

std::optional<DateComponents> ValueTraits<DateComponents>::decode(KeyedUnarchiver& coder) {
    DateComponents value;
    // The calendar and zone were archived as boxed objects, so they are read back by boxed class
    // and then unwrapped. Either may be absent without failing the decode.
    if (auto calendar = coder.decodeObjectOfClass<Boxed<Calendar>>("calendar")) {
        value.calendar = calendar->value();
    }
    if (auto zone = coder.decodeObjectOfClass<Boxed<TimeZone>>("timeZone")) {
        value.timeZone = zone->value();
    }
    for (auto [component, name] : dateComponentFields) {
        // Asking for the key first keeps an absent field absent instead of turning it into a
        // number such as 0.
        if (coder.containsValueForKey(name)) {
            value.setValue(component, static_cast<int>(coder.decodeInteger(name)));
        }
    }
    return value;
}

void ValueTraits<DateComponents>::properties(ClassBuilder<Boxed<DateComponents>>& builder) {
    for (auto [component, name] : dateComponentFields) {
        // The getter runs long after this loop, so it captures the component by value. The
        // property is a plain integer and cannot be empty, so an absent field is reported as
        // dateComponentUndefined.
        builder.readOnly(std::string(name), [component](const Boxed<DateComponents>& boxed) -> std::int64_t {
            auto field = boxed.value().value(component);
            return field ? *field : dateComponentUndefined;
        });
    }
}

std::size_t ValueTraits<RegularExpression>::hash(const RegularExpression& value) {
    // The options take part because the same pattern with other options is a different expression.
    return std::hash<std::string>()(value.pattern()) ^ value.options();
}

std::string ValueTraits<RegularExpression>::description(const RegularExpression& value) {
    return fmt::format("{} (options {})", value.pattern(), value.options());
}

void ValueTraits<RegularExpression>::encode(const RegularExpression& value, KeyedArchiver& coder) {
    coder.encodeString("pattern", value.pattern());
    coder.encodeInteger("options", value.options());
}

std::optional<RegularExpression> ValueTraits<RegularExpression>::decode(KeyedUnarchiver& coder) {
    auto pattern = coder.decodeString("pattern");
    if (!pattern) {
        return std::nullopt;
    }
    // The expression is built anew from pattern and options, and a pattern that create rejects
    // gives nothing. The options were archived as a general integer and are narrowed back to 32
    // bits.
    auto expression = RegularExpression::create(*pattern, static_cast<std::uint32_t>(coder.decodeInteger("options")));
    return expression ? std::optional<RegularExpression>(std::move(*expression)) : std::nullopt;
}

} // namespace fnd
