/*
 * Holds a date or a countdown duration within its limits and shows it either as one line of text
 * or as turning wheels. Setters store the new value and mark the columns stale; the next layout in
 * the wheels style rebuilds them around the current value and reloads the PickerView, for which
 * this class is both data source and delegate. A row picked by the user goes through the column's
 * pick function to selectDateByUser or selectCountDownDurationByUser, which store the value, send
 * valueChanged and make the columns stale again, so the wheels come back centred on the result.
 */
#include "ui/DatePicker.h"

#include "foundation/DateFormatter.h"
#include "foundation/Locale.h"
#include "ui/AttributedString.h"
#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"
#include "ui/PickerView.h"
#include "ui/TextMeasurement.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace ui {

namespace {

// 23 hours 59 minutes, or 86340 seconds.
constexpr double longestCountDown = 23 * 3600 + 59 * 60;
constexpr double wheelRowHeight = 34;
// Rows on each side of the picked one: more than the wheel's height shows.
constexpr int wheelReach = 5;

enum class Field { year, month, day, dayOfWeek, hour, minute, dayPeriod };

// The letter is kept beside the field because for hours it decides between a 12-hour and a 24-hour
// wheel, and it is also the pattern the hour titles are formatted with.
struct FieldLetter {
    Field field;
    char letter;
};

// The date fields of a pattern in the order the locale writes them.
std::vector<FieldLetter> fieldsOf(const std::string& pattern) {
    std::vector<FieldLetter> fields;
    bool quoted = false;
    for (char c : pattern) {
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        std::optional<Field> field;
        // Quoted text is literal, so its letters must not count as fields; they are turned into a
        // character no case matches.
        switch (quoted ? '\0' : c) {
        case 'y':
        case 'u':
        case 'r':
            field = Field::year;
            break;
        case 'M':
        case 'L':
            field = Field::month;
            break;
        case 'd':
            field = Field::day;
            break;
        case 'h':
        case 'H':
        case 'k':
        case 'K':
            field = Field::hour;
            break;
        case 'm':
            field = Field::minute;
            break;
        case 'a':
        case 'b':
        case 'B':
            field = Field::dayPeriod;
            break;
        default:
            break;
        }
        // Repeated letters give one field, at the place of the first: "MMMM d y" yields month,
        // day, year, and "h mm a" yields hour, minute, day period.
        if (field &&
            std::none_of(fields.begin(), fields.end(), [&](const FieldLetter& f) { return f.field == *field; })) {
            fields.push_back({*field, c});
        }
    }
    return fields;
}

// The remainder of a negative number is negative in C++, hence the second step: wrapped(-1, 12) is
// -1 + 12 = 11, and wrapped(12, 12) is 0.
int wrapped(int value, int count) {
    return ((value % count) + count) % count;
}

// The date of the components, its day pulled back into the month when the month is shorter.
std::optional<fnd::Date> dateInMonth(const fnd::Calendar& calendar, fnd::DateComponents parts) {
    // A day past the end of the month comes back as a date in the next one, which the month check
    // catches. For 31 February 2023 the days 31, 30 and 29 fall in March and 28 is accepted on the
    // fourth try. Month and day must be set in the components.
    for (int tries = 0; tries < 4; ++tries) {
        auto date = calendar.date(parts);
        if (!date || calendar.component(fnd::Calendar::Component::month, *date) == *parts.month) {
            return date;
        }
        parts.day = *parts.day - 1;
    }
    return calendar.date(parts);
}

// Asks for day 31 and reads which day dateInMonth settled on: 30 for April. Without a date it
// answers 31.
int daysInMonth(const fnd::Calendar& calendar, fnd::DateComponents parts) {
    parts.day = 31;
    auto date = dateInMonth(calendar, parts);
    return date ? calendar.component(fnd::Calendar::Component::day, *date) : 31;
}

// Used both for measuring the columns and for the titles shown, so that the widths fit the text.
AttributedString wheelTitle(const std::string& title) {
    TextAttributes attributes;
    attributes.font = Font::systemFont(20);
    attributes.foregroundColor = Color::label();
    return AttributedString(title, attributes);
}

} // namespace

std::shared_ptr<DatePicker> DatePicker::create(const Rect& frame) {
    return std::make_shared<DatePicker>(frame);
}

DatePicker::DatePicker() : date_(fnd::Date::now()), calendar_(fnd::Calendar::current()) {}

DatePicker::DatePicker(const Rect& frame)
    : Subclass(frame), date_(fnd::Date::now()), calendar_(fnd::Calendar::current()) {}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
    mode_ = mode;
    // The size depends on the mode, both directly and through the style that automatic resolves
    // to.
    invalidateIntrinsicContentSize();
    valuesChanged();
}

void DatePicker::setPreferredDatePickerStyle(DatePickerStyle style) {
    preferredStyle_ = style;
    invalidateIntrinsicContentSize();
    valuesChanged();
}

// Only marks the work: several setters called in a row cost one rebuild of the columns, at the
// next layout.
void DatePicker::valuesChanged() {
    columnsStale_ = true;
    setNeedsLayout();
    setNeedsDisplay();
}

DatePickerStyle DatePicker::datePickerStyle() const {
    if (preferredStyle_ != DatePickerStyle::automatic) {
        return preferredStyle_;
    }
    return mode_ == DatePickerMode::countDownTimer ? DatePickerStyle::wheels : DatePickerStyle::compact;
}

// The maximum is applied last, so it wins if the two limits are ever set the wrong way round.
fnd::Date DatePicker::clamped(fnd::Date date) const {
    if (minimumDate_ && date < *minimumDate_) {
        date = *minimumDate_;
    }
    if (maximumDate_ && date > *maximumDate_) {
        date = *maximumDate_;
    }
    return date;
}

// Keeps the date as given apart from the limits: minutes are not rounded to the interval here, and
// no valueChanged is sent, unlike a pick by the user.
void DatePicker::setDate(fnd::Date date, bool animated) {
    (void)animated;
    date_ = clamped(date);
    valuesChanged();
}

void DatePicker::setMinimumDate(std::optional<fnd::Date> date) {
    minimumDate_ = date;
    // Setting the same date again pulls it inside the new limit. Loosening the limit later does
    // not bring the earlier date back.
    setDate(date_);
}

void DatePicker::setMaximumDate(std::optional<fnd::Date> date) {
    maximumDate_ = date;
    setDate(date_);
}

void DatePicker::setMinuteInterval(int minutes) {
    // Other values are ignored. The interval has to divide 60 so that the minute wheel closes
    // evenly on the hour: 15 gives the four steps 0, 15, 30 and 45.
    if (minutes >= 1 && minutes <= 30 && 60 % minutes == 0) {
        minuteInterval_ = minutes;
        // The stored duration may not be a multiple of the new interval, so it is rounded again.
        setCountDownDuration(countDownDuration_);
    }
}

void DatePicker::setCountDownDuration(double seconds) {
    double step = minuteInterval_ * 60.0;
    // Rounds down to whole steps after limiting the range. At an interval of 15 the step is 900
    // seconds: 5000 becomes 4500, and the longest duration becomes 85500, which is 23 h 45 min.
    // The line below raises 0 to one step, so a countdown is never empty.
    double whole = std::floor(std::clamp(seconds, 0.0, longestCountDown) / step) * step;
    countDownDuration_ = std::max(step, whole);
    valuesChanged();
}

void DatePicker::setCalendar(fnd::Calendar calendar) {
    calendar_ = std::move(calendar);
    valuesChanged();
}

void DatePicker::setTimeZone(std::optional<fnd::TimeZone> zone) {
    timeZone_ = std::move(zone);
    valuesChanged();
}

// Works on a copy, leaving calendar_ untouched. Whatever zone that calendar carries is replaced by
// the picker's own, or by the system's while none is set.
fnd::Calendar DatePicker::zonedCalendar() const {
    fnd::Calendar calendar = calendar_;
    calendar.setTimeZone(timeZone_.value_or(fnd::TimeZone::system()));
    return calendar;
}

fnd::Date DatePicker::roundedToInterval(fnd::Date date) const {
    using C = fnd::Calendar::Component;
    auto calendar = zonedCalendar();
    auto parts = calendar.dateComponents({C::era, C::year, C::month, C::day, C::hour, C::minute}, date);
    // Integer division rounds down on the clock of the picker's zone: 44 minutes at an interval of
    // 15 gives 44 / 15 = 2, so 30. If the calendar cannot rebuild the date, the one passed in is
    // returned.
    parts.minute = *parts.minute / minuteInterval_ * minuteInterval_;
    parts.second = 0;
    return calendar.date(parts).value_or(date);
}

fnd::DateComponents DatePicker::displayedComponents() const {
    using C = fnd::Calendar::Component;
    auto calendar = zonedCalendar();
    auto parts = calendar.dateComponents({C::year, C::month, C::day, C::hour, C::minute}, date_);
    parts.minute = *parts.minute / minuteInterval_ * minuteInterval_;
    parts.calendar = calendar;
    parts.timeZone = calendar.timeZone();
    return parts;
}

// The limits win over the interval: with a minimum of 10:20 and an interval of 15, picking 10:15
// is clamped to 10:20, rounded to 10:15 and clamped to 10:20 again. valueChanged is sent even when
// the date ends up as it was.
void DatePicker::selectDateByUser(fnd::Date date) {
    // Rounding may step below the minimum; the clamp comes last.
    date_ = clamped(roundedToInterval(clamped(date)));
    valuesChanged();
    sendActions(ControlEvents::valueChanged);
}

void DatePicker::selectCountDownDurationByUser(double seconds) {
    setCountDownDuration(seconds);
    sendActions(ControlEvents::valueChanged);
}

Size DatePicker::intrinsicContentSize() const {
    if (datePickerStyle() == DatePickerStyle::wheels) {
        return {320, 216};
    }
    if (datePickerStyle() == DatePickerStyle::inline_) {
        return {320, 330};
    }
    return {mode_ == DatePickerMode::dateAndTime ? 210.0 : 110.0, 34};
}

std::string DatePicker::displayedText() const {
    if (mode_ == DatePickerMode::countDownTimer) {
        // A duration of 4500 seconds is 75 minutes and reads "1 h 15 min".
        auto minutes = static_cast<long>(countDownDuration_ / 60);
        return fmt::format("{} h {:02} min", minutes / 60, minutes % 60);
    }
    // These are templates rather than fixed patterns: the locale decides the order of the fields,
    // and j stands for its preferred hour cycle.
    const char* pattern = mode_ == DatePickerMode::time   ? "jmm"
                          : mode_ == DatePickerMode::date ? "yMMMd"
                                                          : "EEEMMMdjmm";
    fnd::DateFormatter formatter;
    formatter.setCalendar(calendar_);
    formatter.setTimeZone(timeZone_.value_or(fnd::TimeZone::system()));
    formatter.setLocalizedDateFormatFromTemplate(pattern);
    return formatter.string(date_);
}

std::vector<DatePicker::Column> DatePicker::makeColumns() {
    std::vector<Column> columns;
    // Makes a turning column of 11 rows for the offsets -5 to 5, so row 5 is the current value and
    // a picked row means an offset of row - wheelReach.
    auto rows = [](const std::function<std::string(int offset)>& title) {
        Column column;
        for (int offset = -wheelReach; offset <= wheelReach; ++offset) {
            column.titles.push_back(title(offset));
        }
        column.selected = wheelReach;
        return column;
    };
    if (mode_ == DatePickerMode::countDownTimer) {
        // Minutes and hours turn round on their own, as two wheels do.
        auto minutes = [this] { return static_cast<int>(countDownDuration_ / 60); };
        int shown = minutes();
        columns.push_back(rows([&](int offset) { return fmt::format("{} h", wrapped(shown / 60 + offset, 24)); }));
        // The duration is read again when a row is picked, not remembered from when the titles
        // were made. From 1 h 15 min, row 3 gives hour 1 + 3 - 5 = -1, which wraps to 23, and the
        // minutes stay at 15.
        columns.back().pick = [this, minutes](int row) {
            int now = minutes();
            selectCountDownDurationByUser((wrapped(now / 60 + row - wheelReach, 24) * 60 + now % 60) * 60.0);
        };
        int steps = 60 / minuteInterval_;
        columns.push_back(rows([&](int offset) {
            return fmt::format("{:02} min", wrapped(shown % 60 / minuteInterval_ + offset, steps) * minuteInterval_);
        }));
        // Counts in steps of the interval and leaves the hour alone. From 1 h 15 min at an
        // interval of 15, row 7 gives step 1 + 2 = 3, so 1 h 45 min. The 11 rows repeat values
        // when there are fewer steps than rows.
        columns.back().pick = [this, minutes, steps](int row) {
            int now = minutes();
            int minute = wrapped(now % 60 / minuteInterval_ + row - wheelReach, steps) * minuteInterval_;
            selectCountDownDurationByUser((now / 60 * 60 + minute) * 60.0);
        };
    } else {
        using C = fnd::Calendar::Component;
        const auto locale = fnd::Locale::current();
        std::vector<FieldLetter> fields;
        // In this mode one column of whole days stands in for year, month and day; the template
        // below then asks for the time fields alone.
        if (mode_ == DatePickerMode::dateAndTime) {
            fields.push_back({Field::dayOfWeek, 'E'});
        }
        auto pattern =
            fnd::DateFormatter::dateFormatFromTemplate(mode_ == DatePickerMode::date ? "yMMMMd" : "jmm", locale);
        for (const auto& field : fieldsOf(pattern.value_or(mode_ == DatePickerMode::date ? "MMMM d y" : "h mm a"))) {
            fields.push_back(field);
        }
        // Each row stands for the date that picking it gives, found from the picked date when it is picked.
        using RowDate = std::function<std::optional<fnd::Date>(int offset)>;
        // The returned function holds its field and letter by value, because it lives on in the
        // column's pick after makeColumns has returned. It reads date_ at each call.
        auto rowDate = [this](Field field, char letter) -> RowDate {
            return [this, field, letter](int offset) -> std::optional<fnd::Date> {
                auto calendar = zonedCalendar();
                auto parts = calendar.dateComponents({C::era, C::year, C::month, C::day, C::hour, C::minute}, date_);
                parts.minute = *parts.minute / minuteInterval_ * minuteInterval_;
                bool twelveHours = letter == 'h' || letter == 'K';
                switch (field) {
                case Field::year:
                    // The month and day are kept where they exist: one year on from 29 February
                    // 2024 is 28 February 2025.
                    parts.year = *parts.year + offset;
                    return dateInMonth(calendar, parts);
                case Field::month:
                    // Months are counted from 0 for wrapping and then shifted back. The year does
                    // not move, so a row past December is January of the same year.
                    parts.month = wrapped(*parts.month - 1 + offset, 12) + 1;
                    return dateInMonth(calendar, parts);
                case Field::day:
                    // Wraps within the current month: in January, one row past 31 is wrapped(31,
                    // 31) + 1 = 1, still in January.
                    parts.day = wrapped(*parts.day - 1 + offset, daysInMonth(calendar, parts)) + 1;
                    return calendar.date(parts);
                case Field::dayOfWeek: {
                    fnd::DateComponents days;
                    days.day = offset;
                    // Real days are added here, so this column runs on across month and year ends
                    // instead of wrapping. The unrounded minutes are rounded later by
                    // selectDateByUser.
                    return calendar.dateByAdding(days, date_);
                }
                case Field::hour:
                    // A 12-hour wheel stays in its half of the day: from 23, one row on is
                    // wrapped(11 + 1, 12) + 12 = 12, which is noon. A 24-hour wheel goes from 23
                    // to 0 on the same day.
                    parts.hour = twelveHours ? wrapped(*parts.hour % 12 + offset, 12) + *parts.hour / 12 * 12
                                             : wrapped(*parts.hour + offset, 24);
                    return calendar.date(parts);
                case Field::minute:
                    // Wraps without carrying into the hour: from 45 at an interval of 15, the next
                    // row is 0 of the same hour.
                    parts.minute =
                        wrapped(*parts.minute / minuteInterval_ + offset, 60 / minuteInterval_) * minuteInterval_;
                    return calendar.date(parts);
                case Field::dayPeriod: // the row itself: 0 before noon, 1 after
                    // Moves between the halves of the day with the clock reading kept: 15 becomes
                    // 3 for row 0 and stays 15 for row 1.
                    parts.hour = *parts.hour % 12 + 12 * offset;
                    return calendar.date(parts);
                }
                return std::nullopt;
            };
        };
        for (const auto& [field, letter] : fields) {
            fnd::DateFormatter formatter;
            formatter.setLocale(locale);
            formatter.setCalendar(calendar_);
            formatter.setTimeZone(timeZone_.value_or(fnd::TimeZone::system()));
            switch (field) {
            case Field::year:
                formatter.setDateFormat("y");
                break;
            case Field::month:
                // The stand-alone form of the month name, since the month appears here without a
                // day beside it; some languages inflect the two differently.
                formatter.setDateFormat("LLLL");
                break;
            case Field::day:
                formatter.setDateFormat("d");
                break;
            case Field::dayOfWeek:
                formatter.setLocalizedDateFormatFromTemplate("EEEMMMd");
                break;
            case Field::hour:
                // The locale's own hour letter is the whole pattern, so the titles follow the same
                // 12-hour or 24-hour clock as the wheel.
                formatter.setDateFormat(std::string(1, letter));
                break;
            case Field::minute:
                formatter.setDateFormat("mm");
                break;
            case Field::dayPeriod:
                formatter.setDateFormat("a");
                break;
            }
            // Titles and picks share this function, so a row gives the date its title was made
            // from as long as date_ has not changed in between.
            auto at = rowDate(field, letter);
            auto title = [&](int offset) {
                auto date = at(offset);
                return date ? formatter.string(*date) : std::string();
            };
            Column column;
            if (field == Field::dayPeriod) {
                // Two rows that do not turn round: before and after noon.
                column.titles = {title(0), title(1)};
                // Hours 0 to 11 select row 0 and 12 to 23 row 1. The row number is passed on as it
                // is, with no wheelReach taken off.
                column.selected = displayedComponents().hour.value_or(0) / 12;
                column.pick = [this, at](int row) {
                    if (auto date = at(row)) {
                        selectDateByUser(*date);
                    }
                };
            } else {
                column = rows(title);
                column.pick = [this, at](int row) {
                    if (auto date = at(row - wheelReach)) {
                        selectDateByUser(*date);
                    }
                };
            }
            columns.push_back(std::move(column));
        }
    }
    for (auto& column : columns) {
        for (const auto& title : column.titles) {
            // The widest title sets the column's width, with 24 added as room around it.
            // widthForComponent later uses these widths as proportions.
            column.width = std::max(column.width, measureText(wheelTitle(title)).size.width + 24);
        }
    }
    return columns;
}

// Layout runs first so that a change of style or value just made is already in the wheels
// returned. In the other styles the answer is null.
std::shared_ptr<PickerView> DatePicker::wheels() {
    layoutIfNeeded();
    return wheels_ && !wheels_->isHidden() ? wheels_ : nullptr;
}

void DatePicker::layoutSubviews() {
    Subclass::layoutSubviews();
    // Making the wheels needs shared_from_this, which throws while no shared_ptr owns the picker,
    // so such a picker gets none. Existing wheels are hidden rather than removed, ready for a
    // return to this style; columnsStale_ stays set until then.
    if (datePickerStyle() != DatePickerStyle::wheels || weak_from_this().expired()) {
        if (wheels_) {
            wheels_->setHidden(true);
        }
        return;
    }
    if (!wheels_) {
        auto self = shared_from_this();
        wheels_ = PickerView::create();
        // Both pointers share ownership with the picker itself while pointing at its data source
        // and delegate parts.
        wheels_->setDataSource(std::shared_ptr<PickerViewDataSource>(self, static_cast<PickerViewDataSource*>(this)));
        wheels_->setDelegate(std::shared_ptr<PickerViewDelegate>(self, static_cast<PickerViewDelegate*>(this)));
        addSubview(wheels_);
    }
    wheels_->setHidden(false);
    wheels_->setFrame(bounds());
    auto locale = fnd::Locale::current().identifier();
    // Titles and column order depend on the locale, so a change of it forces a rebuild even when
    // no value has changed.
    if (columnsStale_ || locale != columnsLocale_) {
        columns_ = makeColumns();
        columnsStale_ = false;
        columnsLocale_ = locale;
        // The new columns must be in place before this call, since the wheels get their counts,
        // titles and widths from columns_. The rows are selected afterwards, when the components
        // they belong to exist.
        wheels_->reloadAllComponents();
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            wheels_->selectRow(columns_[c].selected, static_cast<int>(c));
        }
    }
}

int DatePicker::numberOfComponents(PickerView&) {
    return static_cast<int>(columns_.size());
}

int DatePicker::numberOfRowsInComponent(PickerView&, int component) {
    return component >= 0 && static_cast<std::size_t>(component) < columns_.size()
               ? static_cast<int>(columns_[static_cast<std::size_t>(component)].titles.size())
               : 0;
}

std::optional<AttributedString> DatePicker::attributedTitleForRow(PickerView&, int row, int component) {
    if (component < 0 || static_cast<std::size_t>(component) >= columns_.size()) {
        return std::nullopt;
    }
    const auto& titles = columns_[static_cast<std::size_t>(component)].titles;
    if (row < 0 || static_cast<std::size_t>(row) >= titles.size()) {
        return std::nullopt;
    }
    return wheelTitle(titles[static_cast<std::size_t>(row)]);
}

std::optional<double> DatePicker::rowHeightForComponent(PickerView&, int) {
    return wheelRowHeight;
}

std::optional<double> DatePicker::widthForComponent(PickerView& picker, int component) {
    // The columns share the whole width in the measure of their widest rows.
    double total = 0;
    for (const auto& column : columns_) {
        total += column.width;
    }
    // No columns yet, or an unknown component, leaves the width undecided and avoids dividing by
    // zero. Otherwise, in a width of 320, columns measuring 60, 60 and 80 get 96, 96 and 128.
    if (total <= 0 || component < 0 || static_cast<std::size_t>(component) >= columns_.size()) {
        return std::nullopt;
    }
    return picker.bounds().width() * columns_[static_cast<std::size_t>(component)].width / total;
}

// The pick stores the value and sends valueChanged before the layout below, so listeners hear of
// the new value first.
void DatePicker::didSelectRow(PickerView&, int row, int component) {
    if (component >= 0 && static_cast<std::size_t>(component) < columns_.size()) {
        // Picking rebuilds the columns: this one's pick is kept until it returns.
        auto pick = columns_[static_cast<std::size_t>(component)].pick;
        if (pick) {
            pick(row);
        }
        // The wheels turn at once to put the picked values in the middle.
        layoutIfNeeded();
    }
}

void DatePicker::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    // Visible wheels show the value themselves; the other styles get a single line of text centred
    // in a selection band.
    if (wheels_ && !wheels_->isHidden()) {
        return;
    }
    Rect band = drawPickerSelectionBand(context, bounds(), wheelRowHeight);
    context.saveGState();
    AttributedString text = wheelTitle(displayedText());
    Size size = measureText(text).size;
    drawText(context, text, {band.midX() - size.width / 2, band.midY() - size.height / 2});
    context.restoreGState();
}

} // namespace ui
