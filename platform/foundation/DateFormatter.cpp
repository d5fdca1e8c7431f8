/*
 * Formats and parses dates through one ICU SimpleDateFormat derived from the formatter's settings.
 * The setters store their value in Impl and call rebuild, which works out the effective pattern,
 * from the one set or from the styles, and makes a new format in the locale, calendar and time
 * zone. string and date only use that format, under a lock, and yield nothing when there is none.
 * A setter that skipped rebuild would leave the old format in use.
 */
#include "foundation/DateFormatter.h"

#include "foundation/IcuSupport.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <mutex>

namespace fnd {
namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
    case DateFormatter::Style::none:
        return icu::DateFormat::kNone;
    case DateFormatter::Style::shortStyle:
        return icu::DateFormat::kShort;
    case DateFormatter::Style::mediumStyle:
        return icu::DateFormat::kMedium;
    case DateFormatter::Style::longStyle:
        return icu::DateFormat::kLong;
    case DateFormatter::Style::fullStyle:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

// A mutex that copies as a fresh one, so that the formatter's state can be copied member-wise.
struct CopyableMutex {
    std::mutex mutex;
    CopyableMutex() = default;
    // A std::mutex cannot be copied; the copy starts with its own unlocked one, and assignment
    // leaves the target's mutex as it is.
    CopyableMutex(const CopyableMutex&) {}
    CopyableMutex& operator=(const CopyableMutex&) { return *this; }
};

} // namespace

struct DateFormatter::Impl {
    std::optional<std::string> pattern;
    Style dateStyle = Style::none;
    Style timeStyle = Style::none;
    Locale locale = Locale::current();
    std::optional<Calendar> calendar;
    TimeZone zone = TimeZone::system();

    std::string effectivePattern;
    // Absent while there is no pattern. ICU's date formats keep a working calendar, hence the lock.
    icusupport::ClonePtr<icu::SimpleDateFormat> format;
    mutable CopyableMutex lock;

    // A calendar that was set is returned as it is, with its own time zone; only the derived one
    // takes zone. rebuild puts zone on the format in both cases.
    Calendar currentCalendar() const {
        if (calendar) {
            return *calendar;
        }
        auto derived = Calendar::forLocale(locale);
        derived.setTimeZone(zone);
        return derived;
    }

    void rebuild() {
        UErrorCode status = U_ZERO_ERROR;
        const Calendar useCalendar = currentCalendar();
        icu::Locale icuLocale = icusupport::icuLocale(locale.identifier());
        icuLocale.setKeywordValue("calendar", useCalendar.identifier().c_str(), status);
        // A keyword that could not be set is let go: a failed status carried on would keep the
        // SimpleDateFormat below from being made.
        status = U_ZERO_ERROR;

        if (pattern) {
            effectivePattern = *pattern;
        } else if (dateStyle == Style::none && timeStyle == Style::none) {
            effectivePattern.clear();
        } else {
            std::unique_ptr<icu::DateFormat> styled(
                icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icuLocale));
            icu::UnicodeString stylePattern;
            // Only the pattern is taken from the styled format. If ICU gives none, or another kind
            // of format, the pattern stays empty and there is no format.
            if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(styled.get())) {
                simple->toPattern(stylePattern);
            }
            effectivePattern = icusupport::fromIcu(stylePattern);
        }
        if (effectivePattern.empty()) {
            format.reset(nullptr);
            return;
        }
        auto created = std::make_unique<icu::SimpleDateFormat>(icusupport::toIcu(effectivePattern), icuLocale, status);
        // An unusable pattern leaves no format, yet dateFormat still returns it.
        if (U_FAILURE(status)) {
            format.reset(nullptr);
            return;
        }
        // ICU takes ownership, so it gets a clone. The zone and leniency must follow, because both
        // act on the adopted calendar.
        created->adoptCalendar(useCalendar.impl().clone().release());
        created->setTimeZone(*zone.impl().zone);
        // Strict reading refuses "2024-02-30" for "yyyy-MM-dd" instead of rolling it over to March
        // 1.
        created->setLenient(false);
        format.reset(created.release());
    }
};

DateFormatter::DateFormatter() : impl_(std::make_unique<Impl>()) {
    impl_->rebuild();
}
DateFormatter::DateFormatter(const DateFormatter& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
    if (this != &other) {
        impl_ = std::make_unique<Impl>(*other.impl_);
    }
    return *this;
}
// A moved-from formatter has no Impl; it may only be destroyed or assigned to.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

std::string DateFormatter::dateFormat() const {
    return impl_->effectivePattern;
}
void DateFormatter::setDateFormat(std::string pattern) {
    // The styles stay stored but unused. An empty pattern also counts as set, so it leaves no
    // format even with styles.
    impl_->pattern = std::move(pattern);
    impl_->rebuild();
}

DateFormatter::Style DateFormatter::dateStyle() const {
    return impl_->dateStyle;
}
void DateFormatter::setDateStyle(Style style) {
    impl_->dateStyle = style;
    // Drops the set pattern so that the styles apply again, including a time style stored earlier.
    impl_->pattern.reset();
    impl_->rebuild();
}
DateFormatter::Style DateFormatter::timeStyle() const {
    return impl_->timeStyle;
}
void DateFormatter::setTimeStyle(Style style) {
    impl_->timeStyle = style;
    impl_->pattern.reset();
    impl_->rebuild();
}

std::optional<std::string> DateFormatter::dateFormatFromTemplate(std::string_view dateTemplate, const Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icusupport::icuLocale(locale.identifier()), status));
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const auto best = generator->getBestPattern(icusupport::toIcu(dateTemplate), status);
    if (U_FAILURE(status) || best.isEmpty()) {
        return std::nullopt;
    }
    return icusupport::fromIcu(best);
}

void DateFormatter::setLocalizedDateFormatFromTemplate(std::string_view dateTemplate) {
    // The template is resolved once, for the locale of this moment: a later setLocale keeps the
    // resulting pattern, so set the locale first. On failure the current pattern stays.
    if (auto pattern = dateFormatFromTemplate(dateTemplate, impl_->locale)) {
        setDateFormat(std::move(*pattern));
    }
}

const Locale& DateFormatter::locale() const {
    return impl_->locale;
}
void DateFormatter::setLocale(Locale locale) {
    impl_->locale = std::move(locale);
    impl_->rebuild();
}

Calendar DateFormatter::calendar() const {
    return impl_->currentCalendar();
}
void DateFormatter::setCalendar(Calendar calendar) {
    impl_->calendar = std::move(calendar);
    impl_->rebuild();
}

const TimeZone& DateFormatter::timeZone() const {
    return impl_->zone;
}
void DateFormatter::setTimeZone(TimeZone zone) {
    impl_->zone = std::move(zone);
    impl_->rebuild();
}

std::string DateFormatter::string(Date date) const {
    if (!impl_->format) {
        return {};
    }
    icu::UnicodeString out;
    {
        std::lock_guard guard(impl_->lock.mutex);
        impl_->format->format(icusupport::toUDate(date), out);
    }
    return icusupport::fromIcu(out);
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    if (!impl_->format) {
        return std::nullopt;
    }
    const auto input = icusupport::toIcu(text);
    icu::ParsePosition position(0);
    UDate parsed = 0;
    {
        std::lock_guard guard(impl_->lock.mutex);
        parsed = impl_->format->parse(input, position);
    }
    // ICU returns 0 for a failed parse, which is also 1970-01-01, so the position decides.
    // "2024-03-01x" read by "yyyy-MM-dd" stops at index 10 of 11 and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    return icusupport::fromUDate(parsed);
}

} // namespace fnd
