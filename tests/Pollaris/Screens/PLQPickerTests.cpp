/*
 * Checks how pickers turn wheel positions into answers and back, for dates, times of day, single
 * values and several columns. Each test builds an answer format, makes a picker with an optional
 * earlier answer and a recording delegate, turns the wheel as a user would, and reads the answer,
 * the label and the recorded answers. Setting an answer from code must leave the recorder alone,
 * while a user's turn, or the first appearance of an unanswered picker, must add an entry. Locale
 * and time zone are process-wide, so the tests that override them put them back.
 */
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Screens/PLQDateTimePicker.h"
#include "Pollaris/Common/Screens/PLQMultipleValuePicker.h"
#include "Pollaris/Common/Views/PLQValuePicker.h"
#include "Pollaris/Views/ViewsTestSupport.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Locale.h"
#include "foundation/Null.h"
#include "foundation/TimeZone.h"
#include "foundation/ValueObjects.h"

#include <gtest/gtest.h>

namespace {

using pollaris::PLQAnswerFormat;
using pollaris::PLQDateAnswerFormat;
using pollaris::PLQDateAnswerStyle;
using pollaris::PLQDontKnowAnswer;
using pollaris::PLQMultipleValuePickerAnswerFormat;
using pollaris::PLQNullAnswerValue;
using pollaris::PLQPickerDelegate;
using pollaris::PLQTextAnswerFormat;
using pollaris::PLQTextChoice;
using pollaris::PLQTimeOfDayAnswerFormat;
using pollaris::PLQTimeOfDayDateFromComponents;
using pollaris::PLQValuePickerAnswerFormat;
using Picker = pollaris::PLQPicker;
using DateTimePicker = pollaris::PLQDateTimePicker;
using MultipleValuePicker = pollaris::PLQMultipleValuePicker;
using ValuePicker = pollaris::PLQValuePicker;

// Keeps the reported answers in order, so a test can count how often a picker spoke and read what
// it said last. Pickers made in the same test share one recorder, and their entries add up.
struct PickerRecordingDelegate : PLQPickerDelegate {
    std::vector<fnd::Id> answers;
    void pickerAnswerDidChangeTo(Picker&, const fnd::Id& answer) override { answers.push_back(answer); }
};

// Pickers read and label in the current locale; every test starts in en_US and ends in the environment's.
struct PickerTest : ::testing::Test {
    std::shared_ptr<PickerRecordingDelegate> recorder = std::make_shared<PickerRecordingDelegate>();
    PickerTest() { fnd::Locale::setCurrent(fnd::Locale("en_US")); }
    ~PickerTest() override { fnd::Locale::setCurrent(std::nullopt); }
};

fnd::DateComponents pickerTimeOfDay(int hour, int minute) {
    fnd::DateComponents components;
    components.hour = hour;
    components.minute = minute;
    return components;
}

// Each text is both the label and the value of its choice, so a wheel showing "ft" answers with
// the string "ft". The null choice is not listed here: the picker puts it in front, so two texts
// make three rows.
std::shared_ptr<PLQValuePickerAnswerFormat> column(std::vector<std::string> texts) {
    std::vector<fnd::Id> choices;
    for (const auto& text : texts) {
        choices.push_back(PLQTextChoice::create(text, fnd::makeString(text)));
    }
    return PLQValuePickerAnswerFormat::create(choices);
}

std::shared_ptr<PLQMultipleValuePickerAnswerFormat> threeColumns(std::string separator) {
    return PLQMultipleValuePickerAnswerFormat::create(
        {column({"1", "2", "3"}), column({"ft", "in"}), column({"left", "right"})}, std::move(separator));
}

fnd::Id strings(std::vector<std::string> texts) {
    std::vector<fnd::Id> values;
    for (const auto& text : texts) {
        values.push_back(fnd::makeString(text));
    }
    return fnd::Array::make(std::move(values));
}

// The picker's wheel where the keyboard would be, in both appearances.
void expectWheelMatchesReferences(Picker& picker, const std::string& name) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 216));
    window->setBackgroundColor(ui::Color::systemBackground());
    auto wheel = picker.pickerView();
    wheel->setFrame(window->bounds());
    window->addSubview(wheel);
    window->layoutIfNeeded();
    viewstest::expectMatchesLightAndDarkReferences(*window, name,
                                                   testsupport::sourcePath("tests/Pollaris/Screens/reference"));
}

using PLQPicker = PickerTest;
using PLQDateTimePicker = PickerTest;
using PLQMultipleValuePicker = PickerTest;
using PLQValuePicker = PickerTest;

// The factory picks the picker class by the type of the format and returns null for a text format,
// which has no wheel, and for no format at all. The pollaris classes go by short aliases here,
// because PLQPicker and the like name the fixture in this namespace.
TEST_F(PLQPicker, MakesThePickerOfTheFormatAndForgetsADontKnowAnswer) {
    auto date = PLQDateAnswerFormat::create(PLQDateAnswerStyle::Date, fnd::Date(1000));
    auto dateTime = PLQDateAnswerFormat::create(PLQDateAnswerStyle::DateAndTime);
    auto time = PLQTimeOfDayAnswerFormat::create();
    auto multiple = threeColumns(" ");
    for (auto format : std::vector<std::shared_ptr<PLQAnswerFormat>>{date, dateTime, time}) {
        EXPECT_TRUE(
            std::dynamic_pointer_cast<DateTimePicker>(Picker::pickerWithAnswerFormat(format, nullptr, recorder)));
    }
    EXPECT_TRUE(
        std::dynamic_pointer_cast<MultipleValuePicker>(Picker::pickerWithAnswerFormat(multiple, nullptr, recorder)));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<ValuePicker>(Picker::pickerWithAnswerFormat(column({"a"}), nullptr, recorder)));
    EXPECT_FALSE(Picker::pickerWithAnswerFormat(PLQTextAnswerFormat::create(), nullptr, recorder));
    EXPECT_FALSE(Picker::pickerWithAnswerFormat(nullptr, nullptr, recorder));

    // A don't-know answer is no position on a wheel, so the picker starts unanswered. The wheel
    // falls back on the format's default, Date(1000), which is 16 minutes 40 seconds into its day
    // and is cut back to the start, Date(0). None of this may reach the delegate.
    auto picker = std::dynamic_pointer_cast<DateTimePicker>(
        Picker::pickerWithAnswerFormat(date, PLQDontKnowAnswer::answer(), recorder));
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->answer());
    EXPECT_EQ(picker->pickerDelegate(), recorder);
    EXPECT_EQ(picker->datePicker()->date(), fnd::Date(0)) << "the day of the format's default date";
    EXPECT_EQ(picker->selectedLabelText(), std::nullopt);
    EXPECT_TRUE(recorder->answers.empty());
}

TEST_F(PLQDateTimePicker, TheWheelTakesTheFormatsLimitsCalendarAndAnEarlierAnswer) {
    auto calendar = fnd::Calendar::gregorian();
    calendar.setTimeZone(*fnd::TimeZone::withIdentifier("Asia/Tokyo"));
    fnd::Date minimum(100000), maximum(199800); // whole quarter hours
    auto format =
        PLQDateAnswerFormat::create(PLQDateAnswerStyle::DateAndTime, fnd::Date(150000), minimum, maximum, calendar);
    format->minuteInterval = 15;
    auto picker = DateTimePicker::create(format, nullptr, recorder);
    // Set before datePicker() is first called, so the wheel has to pick the answer up when it is
    // made. 180000 lies between the limits and wins over the format's default of 150000.
    picker->setAnswer(fnd::Boxed<fnd::Date>::make(fnd::Date(180000)));
    auto& wheel = picker->datePicker();
    EXPECT_EQ(wheel->preferredDatePickerStyle(), ui::DatePickerStyle::wheels);
    EXPECT_EQ(wheel->datePickerMode(), ui::DatePickerMode::dateAndTime);
    EXPECT_EQ(wheel->date(), fnd::Date(180000)) << "taken over from before the wheel existed";
    EXPECT_EQ(wheel->minimumDate(), minimum);
    EXPECT_EQ(wheel->maximumDate(), maximum);
    EXPECT_EQ(wheel->minuteInterval(), 15);
    EXPECT_EQ(wheel->calendar(), calendar);
    EXPECT_EQ(wheel->timeZone()->identifier(), "Asia/Tokyo");
    EXPECT_EQ(picker->calendar(), calendar);
    // 900000 lies past the maximum of 199800, so the wheel stops at the maximum, and that clamped
    // date is what gets reported. The count of 1 also shows that setAnswer above reported nothing.
    wheel->selectDateByUser(fnd::Date(900000));
    EXPECT_EQ(wheel->date(), maximum);
    ASSERT_EQ(recorder->answers.size(), 1u);
    EXPECT_TRUE(fnd::isEqual(recorder->answers.back(), fnd::Boxed<fnd::Date>::make(maximum)));
    EXPECT_TRUE(picker->selectedLabelText());
}

TEST_F(PLQDateTimePicker, TimeOfDayTurnsBetweenComponentsAndTheWheelAndRelabelsForANewLocale) {
    auto format = PLQTimeOfDayAnswerFormat::create();
    auto picker =
        DateTimePicker::create(format, fnd::Boxed<fnd::DateComponents>::make(pickerTimeOfDay(7, 30)), recorder);
    auto& wheel = picker->datePicker();
    EXPECT_EQ(wheel->datePickerMode(), ui::DatePickerMode::time);
    auto shown = wheel->displayedComponents();
    EXPECT_EQ(shown.hour, 7);
    EXPECT_EQ(shown.minute, 30);
    EXPECT_EQ(picker->selectedLabelText(), "7:30\u202fAM");

    wheel->selectDateByUser(*PLQTimeOfDayDateFromComponents(pickerTimeOfDay(8, 15)));
    ASSERT_EQ(recorder->answers.size(), 1u);
    auto components = std::dynamic_pointer_cast<fnd::Boxed<fnd::DateComponents>>(picker->answer());
    ASSERT_TRUE(components);
    EXPECT_EQ(components->value().hour, 8);
    EXPECT_EQ(components->value().minute, 15);
    EXPECT_EQ(picker->selectedLabelText(), "8:15\u202fAM");

    // The time stays 8:15 but its label changes, so the open picker reports again: one entry for
    // the turn and one for the locale make 2. The expected label is built by a formatter instead
    // of being spelled out, so it follows the locale data.
    fnd::Locale::setCurrent(fnd::Locale("de_DE"));
    EXPECT_EQ(recorder->answers.size(), 2u) << "the open picker tells its delegate";
    fnd::DateFormatter german;
    german.setDateFormat(*fnd::DateFormatter::dateFormatFromTemplate("hma", fnd::Locale("de_DE")));
    EXPECT_EQ(picker->selectedLabelText(), german.string(*PLQTimeOfDayDateFromComponents(pickerTimeOfDay(8, 15))));

    // This picker is not asked for its wheel, and the next locale change adds a single entry: 2 +
    // 1 = 3. Had both pickers spoken, the shared recorder would hold 4.
    auto closed = DateTimePicker::create(format, nullptr, recorder);
    fnd::Locale::setCurrent(fnd::Locale("en_US"));
    EXPECT_EQ(recorder->answers.size(), 3u) << "only the open picker, again";
}

// The wall-clock time the user turns the wheels to is the answer, in whichever zone the device is in now: zones east
// and west of UTC in turn in one process, as a device that travels (or a run of regions) goes through them.
TEST_F(PLQDateTimePicker, TimeOfDayIsTheWallClockTimePickedInEveryZone) {
    // Removes the override when the loop body is left, also when a failed ASSERT returns early, so
    // a zone cannot leak into the next test.
    struct ZoneScope {
        explicit ZoneScope(const char* identifier) {
            fnd::TimeZone::setSystemOverride(fnd::TimeZone::withIdentifier(identifier));
        }
        ~ZoneScope() { fnd::TimeZone::setSystemOverride(std::nullopt); }
    };
    for (const char* zone : {"Europe/London", "America/Los_Angeles", "Europe/Berlin", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        auto defaults = pollaris::PLQTimeOfDayComponentsFromString("06:30");
        ASSERT_TRUE(defaults);
        EXPECT_EQ(defaults->hour, 6);
        EXPECT_EQ(defaults->minute, 30);
        auto format = PLQTimeOfDayAnswerFormat::create(defaults);
        auto picker = DateTimePicker::create(format, nullptr, recorder);
        auto& wheel = picker->datePicker();
        EXPECT_EQ(wheel->displayedComponents().hour, 6) << "the definition's default on the wheels";
        EXPECT_EQ(wheel->displayedComponents().minute, 30);

        // The user's turn of the wheels, read in the wheels' own calendar and zone.
        fnd::Calendar shown = wheel->calendar();
        shown.setTimeZone(fnd::TimeZone::system());
        // Keeps the day the wheel stands on and replaces the time, so the turn changes hour and
        // minute alone. The day is read in the overridden zone, because near midnight another zone
        // could give a neighbouring day.
        auto parts = shown.dateComponents({fnd::Calendar::Component::era, fnd::Calendar::Component::year,
                                           fnd::Calendar::Component::month, fnd::Calendar::Component::day},
                                          wheel->date());
        parts.hour = 8;
        parts.minute = 5;
        ASSERT_TRUE(shown.date(parts));
        wheel->selectDateByUser(*shown.date(parts));
        ASSERT_EQ(wheel->displayedComponents().hour, 8);
        auto answer = std::dynamic_pointer_cast<fnd::Boxed<fnd::DateComponents>>(picker->answer());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value().hour, 8);
        EXPECT_EQ(answer->value().minute, 5);
        EXPECT_EQ(format->stringForAnswer(answer), "08:05");

        // Shown again from the answer, the wheels say the same.
        auto reopened = DateTimePicker::create(format, answer, recorder);
        EXPECT_EQ(reopened->datePicker()->displayedComponents().hour, 8);
        EXPECT_EQ(reopened->datePicker()->displayedComponents().minute, 5);
    }
}
// Appearing takes the date on the wheel as the answer; without this, a user who accepts the shown
// date would leave none. The default of 5000000 seconds is 57 days of 86400 seconds plus 75200, so
// the answer is 57 × 86400 = 4924800.
TEST_F(PLQDateTimePicker, AppearingAnswersAnUnansweredPickerOnceWithTheShownDate) {
    auto format = PLQDateAnswerFormat::create(PLQDateAnswerStyle::Date, fnd::Date(5000000));
    auto picker = DateTimePicker::create(format, PLQNullAnswerValue(), recorder);
    EXPECT_EQ(picker->selectedLabelText(), std::nullopt);
    picker->pickerWillAppear();
    ASSERT_EQ(recorder->answers.size(), 1u);
    // A date alone answers the start of the default's day.
    EXPECT_TRUE(fnd::isEqual(picker->answer(), fnd::Boxed<fnd::Date>::make(fnd::Date(57 * 86400))));
    EXPECT_EQ(recorder->answers.front(), picker->answer());
    EXPECT_TRUE(picker->selectedLabelText());
}

// A single space separates the words of the label but takes no column, which leaves 3. The
// separator " / " gets columns between the value columns, 3 + 2 = 5. Value column n then stands at
// component 2n, so 2 maps to 4, while component 3 is a separator and maps back to notFound.
TEST_F(PLQMultipleValuePicker, SeparatorsDecideTheColumnsAndTheLabel) {
    struct Case {
        std::string separator;
        int components;
        std::string label;
    };
    for (const Case& c : {Case{" ", 3, "2 in right"}, Case{" / ", 5, "2 / in / right"}}) {
        SCOPED_TRACE(c.separator);
        auto picker = MultipleValuePicker::create(threeColumns(c.separator), strings({"2", "in", "right"}), recorder);
        auto& wheel = picker->wheel();
        ASSERT_EQ(wheel->numberOfComponents(), c.components);
        EXPECT_EQ(picker->selectedLabelText(), c.label);
        std::vector<int> selected;
        for (int component = 0; component < c.components; ++component) {
            selected.push_back(wheel->selectedRowInComponent(component));
            EXPECT_GE(wheel->rowSizeForComponent(component).height, 34);
        }
        if (c.components == 5) {
            // Row 0 of a value column is the empty choice, so "2", the second text, is at row 2,
            // as are "in" and "right". A separator column has one row and stays at 0.
            EXPECT_EQ(selected, (std::vector<int>{2, 0, 2, 0, 2}));
            EXPECT_EQ(wheel->numberOfRowsInComponent(1), 1);
            EXPECT_EQ(picker->titleForRow(*wheel, 0, 3), " / ");
            EXPECT_EQ(picker->convertFromPickerViewComponent(3), MultipleValuePicker::notFound);
            EXPECT_EQ(picker->convertToPickerViewComponent(2), 4);
        } else {
            EXPECT_EQ(selected, (std::vector<int>{2, 2, 2}));
        }
        EXPECT_TRUE(recorder->answers.empty()) << "setting an answer tells nobody";

        wheel->selectRowByUser(1, picker->convertToPickerViewComponent(1));
        EXPECT_TRUE(fnd::isEqual(picker->answer(), strings({"2", "ft", "right"})));
        // One column on its empty row empties the whole answer, although the other two still show
        // values.
        wheel->selectRowByUser(0, picker->convertToPickerViewComponent(2));
        EXPECT_EQ(picker->answer(), PLQNullAnswerValue()) << "the empty first row";
        EXPECT_EQ(picker->selectedLabelText(), std::nullopt);
        // Both cases use the same recorder; left full, it would fail the next case's check that
        // setting an answer tells nobody.
        recorder->answers.clear();
    }
}

// Three value columns need an array of three values. Two values or a bare string cannot be matched
// to the columns, so the wheel rests on its first rows.
TEST_F(PLQMultipleValuePicker, AnswersOfTheWrongShapeSelectTheFirstRows) {
    auto picker = MultipleValuePicker::create(threeColumns(" - "), strings({"3", "ft"}), recorder);
    auto& wheel = picker->wheel();
    for (int component = 0; component < wheel->numberOfComponents(); ++component) {
        EXPECT_EQ(wheel->selectedRowInComponent(component), 0);
    }
    EXPECT_EQ(picker->selectedLabelText(), std::nullopt);
    EXPECT_FALSE(picker->indexNumbersForAnswer(fnd::makeString("3 ft")));
    // The separators take up components of their own, so component 2 is the second value column,
    // the one given "nothing".
    picker->setAnswer(strings({"3", "nothing", "left"}));
    EXPECT_EQ(wheel->selectedRowInComponent(2), 0) << "an unknown value selects the empty row";
    // Appearing replaces an answer the wheel cannot show with the null value, so that wheel and
    // answer agree. The one entry comes from this call: neither create nor setAnswer reported.
    picker->pickerWillAppear();
    EXPECT_EQ(picker->answer(), PLQNullAnswerValue());
    EXPECT_EQ(recorder->answers.size(), 1u);

    auto empty = MultipleValuePicker::create(PLQMultipleValuePickerAnswerFormat::create({}, " / "), nullptr, recorder);
    EXPECT_EQ(empty->wheel()->numberOfComponents(), 0);
    empty->pickerWillAppear();
    EXPECT_EQ(empty->answer(), PLQNullAnswerValue());
    EXPECT_EQ(empty->selectedLabelText(), std::nullopt);
}

// The null choice, titled None, comes before the format's choices, so choice n, counted from 0, is
// at row n + 1: "green" is choice 1 at row 2. The answer is an array of one value even for this
// single column.
TEST_F(PLQValuePicker, RowZeroIsTheNullChoiceAndRowsAnswerWithTheirValues) {
    auto picker = ValuePicker::create(column({"red", "green"}), strings({"green"}), recorder);
    auto& wheel = picker->wheel();
    ASSERT_EQ(wheel->numberOfComponents(), 1);
    ASSERT_EQ(wheel->numberOfRowsInComponent(0), 3);
    EXPECT_EQ(picker->titleForRow(*wheel, 0, 0), "None");
    EXPECT_EQ(picker->titleForRow(*wheel, 1, 0), "red");
    EXPECT_GE(wheel->rowSizeForComponent(0).height, 34);
    EXPECT_EQ(wheel->selectedRowInComponent(0), 2);
    EXPECT_EQ(picker->selectedLabelText(), "green");
    EXPECT_TRUE(recorder->answers.empty()) << "setting an answer tells nobody";

    wheel->selectRowByUser(1, 0);
    ASSERT_EQ(recorder->answers.size(), 1u);
    EXPECT_TRUE(fnd::isEqual(picker->answer(), strings({"red"})));
    EXPECT_EQ(picker->selectedLabelText(), "red");

    wheel->selectRowByUser(0, 0);
    EXPECT_EQ(picker->answer(), PLQNullAnswerValue());
    EXPECT_EQ(recorder->answers.back(), PLQNullAnswerValue());
    EXPECT_EQ(picker->selectedLabelText(), std::nullopt);

    picker->setAnswer(strings({"blue"}));
    EXPECT_EQ(wheel->selectedRowInComponent(0), 0) << "an answer matching no choice shows row 0";
    EXPECT_EQ(picker->selectedLabelText(), std::nullopt);
    // Appearing turns the unmatched "blue" into the null value. The entries are then red, null and
    // this null, 3 in all, so setAnswer added none.
    picker->pickerWillAppear();
    EXPECT_EQ(picker->answer(), PLQNullAnswerValue());
    EXPECT_EQ(recorder->answers.size(), 3u);
}

TEST_F(PLQMultipleValuePicker, ThreeColumnsRenderAsTheReferences) {
    auto picker = MultipleValuePicker::create(threeColumns(" / "), strings({"2", "in", "left"}), recorder);
    expectWheelMatchesReferences(*picker, "multiple-value-picker");
}

TEST_F(PLQDateTimePicker, ADateAndTimeWheelRendersAsTheReferences) {
    // The answer is a moment in UTC, so the zone is pinned before the picker is made; in another
    // zone the wheel would show a time other than 9:45 and not match the pictures. The fixture
    // resets the locale but not the zone, hence the reset at the end.
    fnd::TimeZone::setSystemOverride(fnd::TimeZone::gmt());
    auto format = PLQDateAnswerFormat::create(PLQDateAnswerStyle::DateAndTime);
    auto picker = DateTimePicker::create(
        format, fnd::Boxed<fnd::Date>::make(*fnd::dateFromISO8601("2024-03-01T09:45:00Z")), recorder);
    expectWheelMatchesReferences(*picker, "date-picker");
    fnd::TimeZone::setSystemOverride(std::nullopt);
}

} // namespace
