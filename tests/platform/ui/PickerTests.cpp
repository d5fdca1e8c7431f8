/*
 * Exercises the wheel picker and the date picker through their public calls. The wheel tests feed
 * a picker from one object that is both data source and delegate, then check its selections, views
 * and pixels. The date tests set limits, zone, calendar and mode, then move the value by code or
 * as a user would, because only a user's pick is expected to reach the delegate or the change
 * action. Two helpers read the titles around each picked row, so that whole columns can be
 * compared. Tests that set the current locale put it back at the end, as it outlives the fixture.
 */
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ui/PickerView.h"
#include "ui/ViewRenderer.h"

#include "foundation/Calendar.h"
#include "foundation/Locale.h"
#include "foundation/TimeZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plays data source and delegate at once. A test edits `rows` or `customViews` and then reloads
// the picker, which keeps its earlier state until told.
struct Wheels : ui::PickerViewDataSource, ui::PickerViewDelegate {
    std::vector<int> rows{10, 3};
    bool customViews = false;
    // Every request served with a custom view raises exactly one of the two, so their sum is the
    // number of rows asked for.
    int made = 0, reused = 0;
    // Holds (row, component) pairs in the order reported, the row first as in didSelectRow.
    std::vector<std::pair<int, int>> selected;

    int numberOfComponents(ui::PickerView&) override { return static_cast<int>(rows.size()); }
    int numberOfRowsInComponent(ui::PickerView&, int component) override {
        return rows[static_cast<std::size_t>(component)];
    }
    std::optional<std::string> titleForRow(ui::PickerView&, int row, int component) override {
        // The component comes first, so row 8 of component 0 reads "0:8".
        return std::to_string(component) + ":" + std::to_string(row);
    }
    std::shared_ptr<ui::View> viewForRow(ui::PickerView&, int row, int,
                                         const std::shared_ptr<ui::View>& reusing) override {
        // With no view given, the picker shows titleForRow in a label instead.
        if (!customViews) {
            return nullptr;
        }
        auto view = reusing;
        if (view) {
            ++reused;
        } else {
            ++made;
            view = ui::View::create();
        }
        // A reused view still carries the tag of its former row, so the tag is set on both paths.
        view->setTag(row);
        return view;
    }
    void didSelectRow(ui::PickerView&, int row, int component) override { selected.emplace_back(row, component); }
};

// The size fixes the numbers below: two components share 320 points, 160 each, and a 32-point row
// centred in 216 points starts at (216 - 32) / 2 = 92.
struct PickerTest : ::testing::Test {
    std::shared_ptr<ui::PickerView> picker = ui::PickerView::create({0, 0, 320, 216});
    std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
    void SetUp() override {
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
    }
};

// Walks one picker through out-of-range selections, shrinking data and a user's pick. The order
// matters: the reload below must find row 9 still selected to show that it is pulled back.
TEST_F(PickerTest, SelectionsAreClampedToTheRows) {
    ASSERT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // With 10 and 3 rows, 50 becomes the last row, 9, and -3 becomes the first, 0.
    picker->selectRow(50, 0);
    picker->selectRow(-3, 1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 9);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    EXPECT_TRUE(wheels->selected.empty()) << "selecting by code does not tell the delegate";

    // Row 9 no longer exists among five rows, so the reload moves the selection to 4; an empty
    // component has -1 instead of a row. Component 7 does not exist and also answers -1.
    wheels->rows = {5, 0};
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    EXPECT_EQ(picker->selectedRowInComponent(1), -1) << "no rows, no selection";
    EXPECT_EQ(picker->selectedRowInComponent(7), -1);

    // Only component 1 is reloaded, giving it rows to pick again. The user's 99 is clamped to 2
    // before the delegate hears of it, and the single entry shows that neither the reloads nor the
    // earlier calls were reported.
    wheels->rows = {5, 3};
    picker->reloadComponent(1);
    picker->selectRowByUser(99, 1);
    EXPECT_EQ(wheels->selected, (std::vector<std::pair<int, int>>{{2, 1}}));
}

// Counts the views made and reused while the wheel turns, then switches to titles on the same
// picker.
TEST_F(PickerTest, RowsShowReusedDelegateViewsOrTitles) {
    wheels->customViews = true;
    picker->layoutIfNeeded();
    // 216 points high with 32-point rows: four rows each side of the selected one, cut at the first row.
    EXPECT_EQ(wheels->made, 5 + 3);
    // Going from row 0 to row 9 of ten replaces rows 0 to 4 by rows 5 to 9, as nothing lies beyond
    // row 9. Five views are freed and five needed, so `made` stays at 8.
    picker->selectRow(9, 0);
    auto shown = picker->viewForRow(9, 0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(wheels->made, 8) << "rows 5 to 9 take the views rows 0 to 4 gave up";
    EXPECT_EQ(wheels->reused, 5);
    EXPECT_EQ(shown->tag(), 9);
    EXPECT_EQ(shown->frame(), (ui::Rect{0, 92, 160, 32})) << "centred";
    EXPECT_FALSE(picker->viewForRow(0, 0)) << "off the wheel";

    wheels->customViews = false;
    // The reload makes the picker ask again, and the null views now lead to labels. Row 8 is one
    // away from the selected row 9, so it is on the wheel.
    picker->reloadAllComponents();
    auto label = std::dynamic_pointer_cast<ui::Label>(picker->viewForRow(8, 0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "0:8");
}

// Rows lie round a drum: away from the selected row they come closer together, flatter and fainter, alike above and
// below, and every row shown lies whole inside the wheel.
TEST_F(PickerTest, RowsAwayFromTheSelectionFlattenAndFadeAndNoneIsCut) {
    // A single component of 40 rows with row 20 picked leaves more than four rows on both sides,
    // so the ends of the data cut nothing off.
    wheels->rows = {40};
    picker->selectRow(20, 0);
    // Both start just above the largest expected values, 1 and 32, so the strict comparisons also
    // hold for offset 0, where above and below are the same row.
    double alpha = 2, height = 33;
    for (int offset = 0; offset <= 4; ++offset) {
        auto above = picker->viewForRow(20 - offset, 0);
        auto below = picker->viewForRow(20 + offset, 0);
        ASSERT_TRUE(above && below) << offset;
        EXPECT_GE(above->frame().minY(), 0) << offset;
        EXPECT_LE(below->frame().maxY(), 216) << offset;
        EXPECT_DOUBLE_EQ(above->alpha(), below->alpha());
        EXPECT_DOUBLE_EQ(above->frame().height(), below->frame().height());
        EXPECT_LT(below->alpha(), alpha) << offset;
        EXPECT_LT(below->frame().height(), height) << offset;
        alpha = below->alpha();
        height = below->frame().height();
    }
    EXPECT_EQ(picker->viewForRow(20, 0)->alpha(), 1);
    EXPECT_LT(alpha, 0.2) << "the outermost rows are faint";
    // Five rows away, neither side has a view, which makes nine rows shown in all.
    EXPECT_FALSE(picker->viewForRow(15, 0) || picker->viewForRow(25, 0)) << "turned past the edge";
}

// Samples three pixels in one column at x 12, clear of the titles, so a change to the band's
// colour or the row height shows up here first.
TEST_F(PickerTest, DrawsTheSelectionBandBehindTheSelectedRowAndKeepsRowsOnTheWheel) {
    picker->setBackgroundColor(ui::Color::white());
    picker->selectRow(5, 0);
    auto image = ui::renderToImage(*picker);
    ASSERT_TRUE(image);
    const auto& bitmap = image->bitmap();
    // A pixel of the band at its left end, where no title is drawn: grey, not the white background.
    auto band = bitmap.pixel(12, 108);
    EXPECT_LT(band.red, 250);
    EXPECT_GT(band.red, 200);
    EXPECT_EQ(bitmap.pixel(12, 60).red, 255) << "above the band";
    EXPECT_EQ(bitmap.pixel(12, 160).red, 255) << "below the band";
    EXPECT_TRUE(picker->clipsToBounds()) << "rows beyond the wheel's edge are not drawn over its neighbours";
}

// `changes` counts the valueChanged events sent to the one action added in SetUp; tests compare it
// with the number of picks made as a user.
struct DatePickerTest : ::testing::Test {
    std::shared_ptr<ui::DatePicker> picker = ui::DatePicker::create();
    fnd::Date noon = *fnd::dateFromISO8601("2024-03-10T12:00:00Z");
    int changes = 0;
    void SetUp() override {
        picker->addAction(ui::Action("changed", [this] { ++changes; }), ui::ControlEvents::valueChanged);
    }
};

// Limits apply to dates set by code, and moving a limit applies them again to the date already
// held.
TEST_F(DatePickerTest, DatesStayWithinTheLimits) {
    picker->setMinimumDate(noon);
    picker->setMaximumDate(noon.addingTimeInterval(3600));
    struct Case {
        double offset, expected;
    };
    // Offsets are seconds from noon with limits at 0 and 3600: -60 rises to 0, 1800 stays, 7200
    // falls to 3600. The last case leaves the date at 3600, which the checks after the loop start
    // from.
    for (auto [offset, expected] : {Case{-60, 0}, Case{1800, 1800}, Case{7200, 3600}}) {
        picker->setDate(noon.addingTimeInterval(offset));
        EXPECT_EQ(picker->date(), noon.addingTimeInterval(expected)) << offset;
    }
    picker->setMinimumDate(noon.addingTimeInterval(3000));
    EXPECT_EQ(picker->date(), noon.addingTimeInterval(3600)) << "still within";
    picker->setMaximumDate(noon.addingTimeInterval(3300));
    EXPECT_EQ(picker->date(), noon.addingTimeInterval(3300)) << "a new maximum pulls the date in";
    EXPECT_EQ(changes, 0);
}

TEST_F(DatePickerTest, UserPicksFollowTheMinuteIntervalInThePickersTimeZone) {
    // None of these divides 60 evenly, and each leaves the interval as it was.
    for (int ignored : {0, 7, 45}) {
        picker->setMinuteInterval(ignored);
    }
    EXPECT_EQ(picker->minuteInterval(), 1);
    picker->setMinuteInterval(15);
    picker->setTimeZone(fnd::TimeZone::withIdentifier("Asia/Kathmandu")); // UTC+05:45
    picker->setCalendar(fnd::Calendar::gregorian());

    // 12:20 UTC is 18:05 there: the quarter-hour wheel says 18:00, which is 12:15 UTC.
    picker->selectDateByUser(noon.addingTimeInterval(20 * 60));
    EXPECT_EQ(picker->date(), noon.addingTimeInterval(15 * 60));
    // The components are read in the picker's zone, so they give 18:00 for a date that is 12:15
    // UTC.
    auto shown = picker->displayedComponents();
    EXPECT_EQ(shown.hour, 18);
    EXPECT_EQ(shown.minute, 0);
    EXPECT_EQ(shown.day, 10);
    EXPECT_EQ(changes, 1);

    // 12:25 UTC is 18:10 there and rounds down to 18:00, or 12:15 UTC. That is before the new
    // minimum of 12:22, so the limit wins and the date ends off the quarter hour.
    picker->setMinimumDate(noon.addingTimeInterval(22 * 60));
    picker->selectDateByUser(noon.addingTimeInterval(25 * 60));
    EXPECT_EQ(picker->date(), noon.addingTimeInterval(22 * 60)) << "rounding never goes below the minimum";
}

// The duration is kept as whole intervals between one interval and the last that fits in a day.
TEST_F(DatePickerTest, CountDownIsClampedToWholeIntervals) {
    picker->setDatePickerMode(ui::DatePickerMode::countDownTimer);
    // The style was not set: the count-down mode alone answers with wheels.
    EXPECT_EQ(picker->datePickerStyle(), ui::DatePickerStyle::wheels);
    // 90000 seconds are 25 hours, cut to 23:59 at the interval of one minute. The interval of 15
    // then rounds the held value down to 23:45, and 10 seconds rise to one interval, 900 seconds.
    picker->selectCountDownDurationByUser(90000);
    EXPECT_EQ(picker->countDownDuration(), 23 * 3600 + 59 * 60);
    picker->setMinuteInterval(15);
    EXPECT_EQ(picker->countDownDuration(), 23 * 3600 + 45 * 60);
    picker->setCountDownDuration(10);
    EXPECT_EQ(picker->countDownDuration(), 15 * 60) << "at least one interval";
    EXPECT_EQ(changes, 1);
}

TEST_F(DatePickerTest, ShowsTheValueOfItsModeInItsZoneAndDrawsIt) {
    fnd::Locale::setCurrent(fnd::Locale("en_US"));
    picker->setTimeZone(fnd::TimeZone::withIdentifier("Asia/Kathmandu"));
    picker->setCalendar(fnd::Calendar::gregorian());
    // Noon UTC is 17:45 at +05:45, still Sunday 10 March. The expected times have a narrow
    // no-break space before PM, so an ordinary space would not match.
    picker->setDate(noon);
    struct Case {
        ui::DatePickerMode mode;
        std::string text;
    };
    for (const auto& c :
         {Case{ui::DatePickerMode::time, "5:45\u202fPM"}, Case{ui::DatePickerMode::date, "Mar 10, 2024"},
          Case{ui::DatePickerMode::dateAndTime, "Sun, Mar 10, 5:45\u202fPM"}}) {
        picker->setDatePickerMode(c.mode);
        EXPECT_EQ(picker->displayedText(), c.text);
    }
    picker->setDatePickerMode(ui::DatePickerMode::countDownTimer);
    // 3900 seconds are one hour and five minutes; the minutes are padded to two digits.
    picker->setCountDownDuration(3900);
    EXPECT_EQ(picker->displayedText(), "1 h 05 min");

    picker->setDatePickerMode(ui::DatePickerMode::time);
    picker->setFrame(ui::Rect(0, 0, 200, 100));
    picker->setBackgroundColor(ui::Color::white());
    auto image = ui::renderToImage(*picker);
    ASSERT_TRUE(image);
    // Counts dark pixels in the rows from `top` up to but not including `bottom`, over the full
    // 200-point width. On a white background only the text can be that dark.
    auto inkBetween = [&](int top, int bottom) {
        int dark = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < 200; ++x) {
                dark += image->bitmap().pixel(x, y).red < 128;
            }
        }
        return dark;
    };
    EXPECT_GT(inkBetween(33, 67), 20) << "the value in the middle band";
    EXPECT_EQ(inkBetween(0, 30), 0);
    fnd::Locale::setCurrent(std::nullopt);
}

// The titles of a wheel column, from the picked row up and down: {above, picked, below}.
std::vector<std::string> around(ui::PickerView& wheels, int component) {
    std::vector<std::string> titles;
    int picked = wheels.selectedRowInComponent(component);
    for (int row : {picked - 1, picked, picked + 1}) {
        auto title = wheels.delegate()->attributedTitleForRow(wheels, row, component);
        titles.push_back(title ? title->string() : "?");
    }
    return titles;
}

using Titles = std::vector<std::vector<std::string>>;

// One entry per component, from the first column to the last, so a comparison also fails when a
// column is missing or out of order.
Titles columnsOf(ui::PickerView& wheels) {
    Titles columns;
    for (int c = 0; c < wheels.numberOfComponents(); ++c) {
        columns.push_back(around(wheels, c));
    }
    return columns;
}

// Wheels show their columns in the locale's order, each with the values around the picked one; the time wheels turn
// round at the ends of an hour and of a day's half.
TEST_F(DatePickerTest, WheelsShowTheColumnsOfTheModeWithTheirNeighbours) {
    picker->setPreferredDatePickerStyle(ui::DatePickerStyle::wheels);
    picker->setTimeZone(fnd::TimeZone::withIdentifier("Asia/Kathmandu"));
    picker->setCalendar(fnd::Calendar::gregorian());
    picker->setMinuteInterval(15);
    picker->setDate(noon); // 17:45 there
    picker->setFrame(ui::Rect(0, 0, 320, 216));
    struct Case {
        const char* locale;
        ui::DatePickerMode mode;
        Titles columns;
    };
    // German puts the day before the month and counts 24 hours, so its time has two columns where
    // the American one has three. With an interval of 15 the minute after 45 is 00, and the
    // half-day column ends at PM.
    const Case cases[] = {
        {"en_US",
         ui::DatePickerMode::date,
         {{"February", "March", "April"}, {"9", "10", "11"}, {"2023", "2024", "2025"}}},
        {"de_DE",
         ui::DatePickerMode::date,
         {{"9", "10", "11"}, {"Februar", "März", "April"}, {"2023", "2024", "2025"}}},
        {"en_US", ui::DatePickerMode::time, {{"4", "5", "6"}, {"30", "45", "00"}, {"AM", "PM", "?"}}},
        {"de_DE", ui::DatePickerMode::time, {{"16", "17", "18"}, {"30", "45", "00"}}},
        {"en_US",
         ui::DatePickerMode::dateAndTime,
         {{"Sat, Mar 9", "Sun, Mar 10", "Mon, Mar 11"}, {"4", "5", "6"}, {"30", "45", "00"}, {"AM", "PM", "?"}}},
        {"en_US", ui::DatePickerMode::countDownTimer, {{"0 h", "1 h", "2 h"}, {"45 min", "00 min", "15 min"}}},
    };
    // Set while another mode is showing, and kept until the last case. 1:05 falls to 1:00 at the
    // interval of 15, hence "1 h" and "00 min" in the middle.
    picker->setCountDownDuration(3900);
    for (const auto& c : cases) {
        fnd::Locale::setCurrent(fnd::Locale(c.locale));
        picker->setDatePickerMode(c.mode);
        // Asked for again after each change of mode, as the columns differ from one mode to the
        // next.
        auto wheels = picker->wheels();
        ASSERT_TRUE(wheels) << c.locale;
        EXPECT_EQ(columnsOf(*wheels), c.columns) << c.locale << " " << static_cast<int>(c.mode);
    }
    fnd::Locale::setCurrent(std::nullopt);
    picker->setPreferredDatePickerStyle(ui::DatePickerStyle::compact);
    EXPECT_FALSE(picker->wheels()) << "a compact picker has no wheels";
}

// A row picked on a wheel picks its date, as a user's pick does, and the wheel turns to keep it in the middle; a
// day the new month lacks becomes its last.
TEST_F(DatePickerTest, ARowPickedOnAWheelPicksItsDate) {
    fnd::Locale::setCurrent(fnd::Locale("en_US"));
    picker->setPreferredDatePickerStyle(ui::DatePickerStyle::wheels);
    picker->setDatePickerMode(ui::DatePickerMode::date);
    picker->setTimeZone(fnd::TimeZone::gmt());
    picker->setCalendar(fnd::Calendar::gregorian());
    picker->setDate(*fnd::dateFromISO8601("2024-01-31T12:00:00Z"));
    picker->setFrame(ui::Rect(0, 0, 320, 216));
    auto wheels = picker->wheels();
    ASSERT_TRUE(wheels);
    // Rows are named relative to the selected one, so the test does not depend on how a wheel that
    // turns round numbers them. January 31 would become February 31, and 2024 is a leap year, so
    // the 29th is picked.
    wheels->selectRowByUser(wheels->selectedRowInComponent(0) + 1, 0);
    EXPECT_EQ(picker->date(), *fnd::dateFromISO8601("2024-02-29T12:00:00Z"));
    EXPECT_EQ(changes, 1);
    // The day column now turns round at the 29th, February's length, and no longer at January's
    // 31st.
    EXPECT_EQ(columnsOf(*picker->wheels()),
              (Titles{{"January", "February", "March"}, {"28", "29", "1"}, {"2023", "2024", "2025"}}));
    // One year back, February 29 does not exist either and becomes the 28th.
    wheels->selectRowByUser(wheels->selectedRowInComponent(2) - 1, 2);
    EXPECT_EQ(picker->date(), *fnd::dateFromISO8601("2023-02-28T12:00:00Z"));

    picker->setMinimumDate(*fnd::dateFromISO8601("2023-02-01T00:00:00Z"));
    // January 28 lies before the minimum, so the date becomes the minimum itself, its midnight
    // included. Setting the minimum sent no event, which leaves three changes for three picks.
    wheels->selectRowByUser(wheels->selectedRowInComponent(0) - 1, 0);
    EXPECT_EQ(picker->date(), *fnd::dateFromISO8601("2023-02-01T00:00:00Z")) << "held within the limits";
    EXPECT_EQ(changes, 3);

    // The rows above and below the band are drawn.
    picker->setBackgroundColor(ui::Color::white());
    auto image = ui::renderToImage(*picker);
    ASSERT_TRUE(image);
    // Row 90 is just above the selected row's top at 92, so only neighbouring rows can supply
    // these dark pixels.
    int above = 0;
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 320; ++x) {
            above += image->bitmap().pixel(x, y).red < 128;
        }
    }
    EXPECT_GT(above, 100);
    fnd::Locale::setCurrent(std::nullopt);
}

} // namespace
