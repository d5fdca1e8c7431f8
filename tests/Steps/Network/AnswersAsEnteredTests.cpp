#include "Pollaris/Common/Screens/PLQDateTimePicker.h"
#include "Pollaris/Common/Screens/PLQFormStepViewController.h"
#include "Pollaris/Common/Screens/PLQQuestionStepViewController.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCellForPicker.h"
#include "Pollaris/Common/Views/PLQChoiceViewCell.h"
#include "Pollaris/Common/Views/PLQFormItemNumericCell.h"
#include "Pollaris/Common/Views/PLQFormItemPickerCell.h"
#include "Steps/StepsTestSupport.h"
#include "foundation/Locale.h"
#include "foundation/TimeZone.h"
#include "ui/DatePicker.h"
#include "ui/TypingSimulation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// What the user types, picks and chooses is what the server reads: the fixture answers.json, uploaded to the
// loopback server, in a region and a time zone of the test's choosing.

namespace {

testsupport::LoopbackResponse uploaded() {
    return testsupport::LoopbackResponse{200, {{"Content-Type", "application/json"}}, R"({"response": {}})"};
}

// The device's region and time zone while it lives.
class DeviceSettings {
public:
    DeviceSettings(const char* locale, const char* zone) {
        fnd::Locale::setCurrent(fnd::Locale(locale));
        fnd::TimeZone::setSystemOverride(fnd::TimeZone::withIdentifier(zone));
    }
    ~DeviceSettings() {
        fnd::TimeZone::setSystemOverride(std::nullopt);
        fnd::Locale::setCurrent(std::nullopt);
    }
    DeviceSettings(const DeviceSettings&) = delete;
    DeviceSettings& operator=(const DeviceSettings&) = delete;
};

// Turns the picker's wheels to a day, as a finger does: the year, month and day wheels change, the rest of what
// the wheels hold (the time of day) stays.
void turnWheelsTo(ui::DatePicker& picker, int year, int month, int day) {
    fnd::Calendar calendar = picker.calendar();
    calendar.setTimeZone(picker.timeZone().value_or(fnd::TimeZone::system()));
    auto shown = calendar.dateComponents({fnd::Calendar::Component::era, fnd::Calendar::Component::year,
                                          fnd::Calendar::Component::month, fnd::Calendar::Component::day,
                                          fnd::Calendar::Component::hour, fnd::Calendar::Component::minute},
                                         picker.date());
    shown.year = year;
    shown.month = month;
    shown.day = day;
    auto picked = calendar.date(shown);
    ASSERT_TRUE(picked);
    picker.selectDateByUser(*picked);
}

fnd::Json payloadOf(stepstest::FixtureApp& app) {
    const auto& requests = app.server().requests();
    if (requests.empty()) {
        ADD_FAILURE() << "nothing was uploaded";
        return nullptr;
    }
    return fnd::Json::parse(fnd::stringFromData(requests.back().body))["payload"];
}

} // namespace

// The form's numbers as typed (a negative one, a comma one, in a comma region and, typed with a comma, in a point
// region) and its day as picked west of UTC.
TEST(AnswersAsEntered, AFormUploadsNegativeAndCommaNumbersAndThePickedDay) {
    struct Case {
        const char* locale;
        const char* outdoor;
        const char* gas;
        double gasValue;
        const char* shownDay;
    };
    for (const auto& c :
         {Case{"de_DE", "-7,5", "12345,678", 12345.678, "2.1.2026"}, Case{"en_US", "-7.5", "3,5", 3.5, "1/2/2026"}}) {
        SCOPED_TRACE(c.locale);
        DeviceSettings device(c.locale, "America/Los_Angeles");
        stepstest::FixtureApp app("answers");
        app.server().route("POST", "/readings", uploaded());
        ASSERT_TRUE(app.run("visit"));
        auto form = app.harness.top<pollaris::PLQFormStepViewController>();
        ASSERT_TRUE(form);
        app.harness.window->layoutIfNeeded();
        auto row = [&](long index) { return form->tableView()->cellForRow(ui::IndexPath::forRow(index, 0)); };
        auto outdoor = std::dynamic_pointer_cast<pollaris::PLQFormItemNumericCell>(row(0));
        auto gas = std::dynamic_pointer_cast<pollaris::PLQFormItemNumericCell>(row(1));
        auto serviced = std::dynamic_pointer_cast<pollaris::PLQFormItemPickerCell>(row(2));
        ASSERT_TRUE(outdoor && gas && serviced);
        EXPECT_EQ(outdoor->textField()->keyboardType(), ui::KeyboardType::numbersAndPunctuation)
            << "a minimum below zero needs a minus key";

        ASSERT_TRUE(app.harness.typeText(*outdoor->textField(), c.outdoor));
        EXPECT_EQ(outdoor->textField()->text(), c.outdoor);
        ASSERT_TRUE(app.harness.typeText(*gas->textField(), c.gas));
        EXPECT_EQ(gas->textField()->text(), c.gas);

        ASSERT_TRUE(serviced->textField()->becomeFirstResponder());
        app.harness.settle();
        auto picker = std::dynamic_pointer_cast<pollaris::PLQDateTimePicker>(serviced->picker());
        ASSERT_TRUE(picker);
        EXPECT_EQ(serviced->textField()->text(), std::string(c.locale) == "de_DE" ? "30.12.2025" : "12/30/2025")
            << "the default's day";
        turnWheelsTo(*picker->datePicker(), 2026, 1, 2);
        app.harness.settle();
        EXPECT_EQ(serviced->textField()->text(), c.shownDay);

        ASSERT_TRUE(app.harness.tapContinue());
        ASSERT_TRUE(app.pumpUntilAnswers(1));
        const auto readings = payloadOf(app);
        EXPECT_TRUE(readings["outdoor"].is_number()) << readings.dump();
        EXPECT_DOUBLE_EQ(readings["outdoor"].get<double>(), -7.5) << readings.dump();
        EXPECT_DOUBLE_EQ(readings["gas"].get<double>(), c.gasValue) << readings.dump();
        EXPECT_EQ(readings["serviced"], "2026-01-02T00:00:00Z") << readings.dump();
    }
}

// An exclusive "other" row that needs a text: typing selects it (and clears the other rows) without the text view
// ever losing the keyboard; Next sends the text. A date-only question west of UTC sends the day picked.
TEST(AnswersAsEntered, TheOtherChoicesTextAndADateOnlyQuestionReachTheServer) {
    DeviceSettings device("en_US", "America/Los_Angeles");
    stepstest::FixtureApp app("answers");
    app.server().route("POST", "/checks", uploaded());
    ASSERT_TRUE(app.run("checks"));
    auto question = app.harness.top<pollaris::PLQQuestionStepViewController>();
    ASSERT_TRUE(question);
    app.harness.window->layoutIfNeeded();
    ASSERT_TRUE(app.harness.tapRow(0));
    ASSERT_TRUE(app.harness.tapRow(2));
    app.harness.window->layoutIfNeeded();
    auto other = std::dynamic_pointer_cast<pollaris::PLQChoiceOtherViewCell>(
        question->tableView()->cellForRow(ui::IndexPath::forRow(2, 0)));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->textViewHidden());
    EXPECT_FALSE(other->cellSelected()) << "the tap only opens the text view";
    ASSERT_TRUE(app.harness.typeText(*other->textView(), "Valve handle broken"));
    EXPECT_TRUE(other->textView()->isFirstResponder());
    EXPECT_TRUE(other->cellSelected());
    ASSERT_TRUE(app.harness.tapContinue());
    ASSERT_EQ(app.harness.topIdentifier(), "next-visit");

    auto day = app.harness.top<pollaris::PLQQuestionStepViewController>();
    auto cell = day ? std::dynamic_pointer_cast<pollaris::PLQSurveyAnswerCellForPicker>(day->answerCell()) : nullptr;
    auto picker = cell ? std::dynamic_pointer_cast<pollaris::PLQDateTimePicker>(cell->picker()) : nullptr;
    ASSERT_TRUE(picker);
    EXPECT_EQ(fnd::iso8601String(picker->datePicker()->date()), "2025-12-30T00:00:00Z") << "the default's day";
    turnWheelsTo(*picker->datePicker(), 2026, 1, 2);
    app.harness.settle();
    EXPECT_EQ(picker->selectedLabelText(), "1/2/2026");
    ASSERT_TRUE(app.harness.tapContinue());

    ASSERT_TRUE(app.pumpUntilAnswers(1));
    const auto payload = payloadOf(app);
    // Burner, ticked first, gave way to the exclusive row.
    EXPECT_EQ(payload["checked"], fnd::Json::array({"Valve handle broken"})) << payload.dump();
    EXPECT_EQ(payload["next-visit"], "2026-01-02T00:00:00Z") << payload.dump();
}
