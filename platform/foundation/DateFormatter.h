#pragma once

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/Locale.h"
#include "foundation/TimeZone.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// Formats dates as text and reads them back, by a fixed pattern ("yyyy-MM-dd'T'HH:mm:ssZ") or by date and time
// styles, in a locale, calendar and time zone. Patterns are ICU's date patterns. Formatting and reading may run on
// several threads at once; changing a setting may not.
class DateFormatter {
public:
    enum class Style { none, shortStyle, mediumStyle, longStyle, fullStyle };

    // The current locale, its calendar, the device's time zone; no styles and no pattern.
    DateFormatter();
    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    // The pattern in use: the one set, or the one the styles give.
    std::string dateFormat() const;
    // Setting a pattern replaces the styles' pattern until a style is set again.
    void setDateFormat(std::string pattern);
    Style dateStyle() const;
    void setDateStyle(Style style);
    Style timeStyle() const;
    void setTimeStyle(Style style);
    // The locale's best pattern for the template's fields ("hma" gives "h:mm a" in "en_US", "aK:mm" in "ja_JP").
    void setLocalizedDateFormatFromTemplate(std::string_view dateTemplate);
    static std::optional<std::string> dateFormatFromTemplate(std::string_view dateTemplate, const Locale& locale);

    const Locale& locale() const;
    // Also makes the locale's calendar the formatter's, unless a calendar was set.
    void setLocale(Locale locale);
    Calendar calendar() const;
    void setCalendar(Calendar calendar);
    const TimeZone& timeZone() const;
    void setTimeZone(TimeZone zone);

    // The empty text when there is neither a pattern nor a style.
    std::string string(Date date) const;
    // Absent unless the whole text reads by the pattern. Fields the pattern lacks are those of 1970-01-01 00:00.
    std::optional<Date> date(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace fnd
