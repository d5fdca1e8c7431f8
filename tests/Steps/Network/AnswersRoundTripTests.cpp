// What a user enters in questions and a form, sent by a network step, is what the server receives: value and type,
// in a region with a decimal point, in one with a decimal comma and in a time zone west of UTC.

#include "Pollaris/Common/Screens/PLQDontKnowButton.h"
#include "Pollaris/Common/Screens/PLQFormStepViewController.h"
#include "Pollaris/Common/Screens/PLQQuestionStepViewController.h"
#include "Pollaris/Common/Views/PLQFormItemCell.h"
#include "Session/FileResult.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "Steps/StepsTestSupport.h"
#include "foundation/Calendar.h"
#include "foundation/Locale.h"
#include "foundation/TimeZone.h"
#include "geo/GeocodingService.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ui/PickerView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/TypingSimulation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pollaris::PLQFormItemCell;
using pollaris::PLQFormItemTextFieldBasedCell;
using pollaris::PLQFormStepViewController;
using pollaris::PLQQuestionStepViewController;

// Parameters of one run of the suite: the locale and zone that RegionScope installs, and how two
// numbers are spelt there. The members are bare pointers, so the texts must outlive the tests; the
// string literals in the instantiation at the end do.
struct Region {
    // Becomes the last part of the test's name through the lambda in the instantiation, so it must
    // be unique among the regions and hold nothing but letters, digits and underscores.
    const char* name;
    const char* locale;
    const char* timeZone;
    // What the user types for -7.5 and 12345.678 there.
    const char* negative;
    const char* large;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Region's own namespace.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Region& region, std::ostream* out) {
    *out << region.name;
}

// Every view under the root, depth first.
void collect(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<ui::View>>& into) {
    if (!view) {
        return;
    }
    // The view goes in ahead of its subviews, so the root itself is a candidate and the list is in
    // tree order. Callers that take just the first field or picker rely on that order.
    into.push_back(view);
    for (const auto& subview : view->subviews()) {
        collect(subview, into);
    }
}

// Filters the flat list of collect by dynamic type, so a subclass of T counts as well. A null root
// gives an empty list, which lets callers pass the view of a missing screen. The shared pointers
// keep the views alive even if the screen drops some of them while the caller loops.
template <class T> std::vector<std::shared_ptr<T>> viewsOf(const std::shared_ptr<ui::View>& root) {
    std::vector<std::shared_ptr<ui::View>> all;
    collect(root, all);
    std::vector<std::shared_ptr<T>> found;
    for (const auto& view : all) {
        if (auto typed = std::dynamic_pointer_cast<T>(view)) {
            found.push_back(typed);
        }
    }
    return found;
}

// The label's whole text must be equal; a label that merely contains the text is no match. The
// view itself is tried before its subviews, and the first hit ends the search.
bool showsText(const ui::View& view, const std::string& text) {
    if (auto* label = dynamic_cast<const ui::Label*>(&view); label && label->text() == text) {
        return true;
    }
    for (const auto& subview : view.subviews()) {
        if (showsText(*subview, text)) {
            return true;
        }
    }
    return false;
}

// Every row of the table in turn is scrolled into view, as a finger scrolls to it, until one matches.
std::optional<ui::IndexPath> scrollToRowWhere(ui::TableView& table,
                                              const std::function<bool(const ui::TableViewCell&)>& matches) {
    for (long section = 0; section < table.numberOfSections(); ++section) {
        for (long row = 0; row < table.numberOfRows(section); ++row) {
            auto path = ui::IndexPath::forRow(row, section);
            // The row is scrolled to and laid out before its cell is asked for, and a row that
            // still has no cell is passed over. On a match the table stays scrolled to that row,
            // so the caller can tap it at once.
            table.scrollToRow(path, ui::TableViewScrollPosition::middle, false);
            table.layoutIfNeeded();
            auto cell = table.cellForRow(path);
            if (cell && matches(*cell)) {
                return path;
            }
        }
    }
    return std::nullopt;
}

// The plain title wins; the attributed one is asked for when there is none, and its styling is
// dropped. A wheel without a delegate gives nullopt, which compares unequal to any text in spinTo.
std::optional<std::string> rowTitle(ui::PickerView& wheel, int row, int component) {
    auto delegate = wheel.delegate();
    if (!delegate) {
        return std::nullopt;
    }
    if (auto title = delegate->titleForRow(wheel, row, component)) {
        return title;
    }
    auto attributed = delegate->attributedTitleForRow(wheel, row, component);
    return attributed ? std::optional<std::string>(attributed->string()) : std::nullopt;
}

// A user's spin of the wheel (of those under the root, of its components) that has a row showing the text.
bool spinTo(const std::shared_ptr<ui::View>& root, const std::string& text) {
    for (const auto& wheel : viewsOf<ui::PickerView>(root)) {
        for (int component = 0; component < wheel->numberOfComponents(); ++component) {
            for (int row = 0; row < wheel->numberOfRowsInComponent(component); ++row) {
                // The first match in the order wheel, component, row is taken, so a text that
                // stands in two components turns the earlier one. A question with two parts needs
                // one call for each part, since a call turns a single component.
                if (rowTitle(*wheel, row, component) == text) {
                    wheel->selectRowByUser(row, component);
                    return true;
                }
            }
        }
    }
    return false;
}

// The wheels turned to the day (and time) the user wants, the other fields as they stood; false when the picker does
// not then show it.
bool turnTo(ui::DatePicker& picker, std::optional<int> year, std::optional<int> month, std::optional<int> day,
            std::optional<int> hour, std::optional<int> minute) {
    using C = fnd::Calendar::Component;
    // The date is split and rebuilt in one zone: the picker's own or, if it has none, the
    // system's, which RegionScope has set. With two different zones the hour, and near midnight
    // the day, would shift.
    fnd::Calendar calendar = picker.calendar();
    calendar.setTimeZone(picker.timeZone().value_or(fnd::TimeZone::system()));
    // The era is taken along because in a calendar with several eras a year number alone does not
    // say which year is meant.
    auto parts = calendar.dateComponents({C::era, C::year, C::month, C::day, C::hour, C::minute}, picker.date());
    // An argument left as nullopt keeps the picker's field. With 8 and 5 for hour and minute and
    // nullopt for the rest, the picker moves to 08:05 of the day it already had.
    parts.year = year ? year : parts.year;
    parts.month = month ? month : parts.month;
    parts.day = day ? day : parts.day;
    parts.hour = hour ? hour : parts.hour;
    parts.minute = minute ? minute : parts.minute;
    auto date = calendar.date(parts);
    // Fields that form no date end the call before the picker is touched.
    if (!date) {
        return false;
    }
    picker.selectDateByUser(*date);
    // Reading back what is displayed catches a picker that moved the date elsewhere, for example
    // to a limit of its range. Fields that were not asked for are not compared.
    auto shown = picker.displayedComponents();
    return (!year || shown.year == year) && (!month || shown.month == month) && (!day || shown.day == day) &&
           (!hour || shown.hour == hour) && (!minute || shown.minute == minute);
}

// The instant of a wall-clock time in the system's zone, as the server should receive it.
std::string instantText(int year, int month, int day, int hour, int minute) {
    // The expected text depends on the region under test. 2 March 2026, 14:45 is the instant 14:45
    // UTC in London, 13:45 UTC in Berlin and 22:45 UTC in Los Angeles, as none of the three has
    // summer time on that day.
    fnd::Calendar calendar = fnd::Calendar::gregorian();
    calendar.setTimeZone(fnd::TimeZone::system());
    fnd::DateComponents parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = 0;
    return fnd::iso8601String(calendar.date(parts).value_or(fnd::Date()));
}

// The region and the time zone of the process while it lives.
class RegionScope {
public:
    // Both settings belong to the whole process, so two scopes must not overlap: the destructor
    // clears the overrides and does not bring back earlier ones.
    explicit RegionScope(const Region& region) {
        fnd::Locale::setCurrent(fnd::Locale(region.locale));
        fnd::TimeZone::setSystemOverride(fnd::TimeZone::withIdentifier(region.timeZone));
    }
    ~RegionScope() {
        fnd::TimeZone::setSystemOverride(std::nullopt);
        fnd::Locale::setCurrent(std::nullopt);
    }
    // A copy would clear the settings at its own end while the original still counted on them.
    RegionScope(const RegionScope&) = delete;
    RegionScope& operator=(const RegionScope&) = delete;
};

// Drives the app through its controls, as a user would. The helpers return false or null when a
// control is missing, and the test decides whether to stop: ASSERT macros return from the function
// they stand in without a value, so they cannot be used in helpers that return one.
class AnswersRoundTrip : public ::testing::TestWithParam<Region> {
protected:
    // Declared first so that the locale and zone are set before the app is built and are cleared
    // after it is destroyed. Below app, the app would be built in the machine's own region.
    RegionScope region{GetParam()};
    // A lookup waits here until the test releases it with a placemark, so the address question
    // needs no network and gets its answer at a chosen moment.
    std::shared_ptr<geo::ScriptedGeocodingService> geocoding = std::make_shared<geo::ScriptedGeocodingService>();
    stepstest::FixtureApp app{"roundtrip", {}, "/api"};
    // Refers into app and so has to stay declared after it.
    testsupport::WorkflowHarness& h = app.harness;

    AnswersRoundTrip() {
        // In place before a workflow is run. The destructor sets the shared service back to null
        // so that a later test does not meet this test's scripted one.
        geo::GeocodingService::setShared(geocoding);
        app.setToken("engineer-token");
        // The file's text is compared with the body of the PUT at the end of the first test. The
        // file is offered as the result of an earlier step under boiler_plate, and the server asks
        // for it as boiler_plate.jpg, the identifier with the extension added.
        auto plate = app.container.manager()->documentsDirectory() / "plate.jpg";
        app.container.manager()->createFile(plate, fnd::dataFromString("jpeg of the data plate"));
        app.root->appendProvider(
            brivant::FileResult::create("boiler_plate", fnd::URL::fileURLWithPath(plate.string()), "image/jpeg"),
            "boiler_plate");
    }
    ~AnswersRoundTrip() override { geo::GeocodingService::setShared(nullptr); }

    std::shared_ptr<ui::ViewController> top() const { return h.top<ui::ViewController>(); }
    std::shared_ptr<ui::View> topView() const {
        auto screen = top();
        return screen ? screen->view() : nullptr;
    }

    // --- Questions

    bool atQuestion(const std::string& identifier) {
        h.window->layoutIfNeeded();
        EXPECT_EQ(h.topIdentifier(), identifier);
        // The class is checked besides the identifier, so a form step that carried the expected
        // identifier would be refused. The EXPECT above reports a wrong step by name; the returned
        // value lets the caller stop.
        return h.topIdentifier() == identifier && h.top<PLQQuestionStepViewController>();
    }
    // A choice row of the question, by its text.
    bool tapChoice(const std::string& text) {
        auto screen = h.top<PLQQuestionStepViewController>();
        auto table = screen ? screen->tableView() : nullptr;
        // A missing screen or table ends in the same failure as a missing row.
        auto path = table
                        ? scrollToRowWhere(*table, [&](const ui::TableViewCell& cell) { return showsText(cell, text); })
                        : std::nullopt;
        if (!path) {
            ADD_FAILURE() << "no row shows " << text;
            return false;
        }
        table->tapRow(*path);
        // Lets the effects of the tap finish before the next helper looks at the screen. After
        // "Something else" the text input is looked up straight away.
        h.settle();
        return true;
    }
    // Taps the screen's first text input, as a finger would, and types.
    bool typeInQuestion(const std::string& text) {
        // The loop returns on its first pass: it means the first text field, if there is one.
        // Fields are tried before text views wherever they stand on the screen, so a text view is
        // used when the screen has no field at all.
        for (const auto& field : viewsOf<ui::TextField>(topView())) {
            ui::simulateTap(*field);
            return h.typeText(*field, text);
        }
        for (const auto& area : viewsOf<ui::TextView>(topView())) {
            area->becomeFirstResponder();
            return h.typeText(*area, text);
        }
        ADD_FAILURE() << "no text input on " << h.topIdentifier();
        return false;
    }
    // Null when the screen has no picker. Callers check that first, because turnTo takes the
    // picker by reference.
    std::shared_ptr<ui::DatePicker> questionDatePicker() {
        auto pickers = viewsOf<ui::DatePicker>(topView());
        return pickers.empty() ? nullptr : pickers.front();
    }
    // The caller says where to look, since several rows of a form can have such a button: a
    // question passes its whole view, a form the one cell.
    bool tapDontKnow(const std::shared_ptr<ui::View>& within) {
        auto buttons = viewsOf<pollaris::PLQDontKnowButton>(within);
        if (buttons.empty()) {
            ADD_FAILURE() << "no don't-know button on " << h.topIdentifier();
            return false;
        }
        bool tapped = ui::simulateTap(*buttons.front());
        h.settle();
        return tapped;
    }
    bool next() {
        h.window->layoutIfNeeded();
        // A true result speaks for the tap alone. That the workflow moved on is shown by the
        // identifier check that follows each call.
        bool tapped = h.tapContinue();
        EXPECT_TRUE(tapped) << "Next on " << h.topIdentifier();
        return tapped;
    }

    // --- The form

    std::shared_ptr<PLQFormItemCell> formCell(const std::string& identifier) {
        auto screen = h.top<PLQFormStepViewController>();
        auto table = screen ? screen->tableView() : nullptr;
        auto path = table ? scrollToRowWhere(*table,
                                             [&](const ui::TableViewCell& cell) {
                                                 auto* item = dynamic_cast<const PLQFormItemCell*>(&cell);
                                                 // Rows of other kinds and item cells without an item
                                                 // are passed over. The identifier is matched rather
                                                 // than the visible label, so the wording of the form
                                                 // can change without breaking the search.
                                                 return item && item->formItem() &&
                                                        item->formItem()->identifier() == identifier;
                                             })
                          : std::nullopt;
        // A path can exist just when the table does, so testing the path also guards the use of
        // the table.
        auto cell = path ? std::dynamic_pointer_cast<PLQFormItemCell>(table->cellForRow(*path)) : nullptr;
        EXPECT_TRUE(cell) << "no row for " << identifier;
        return cell;
    }
    // A finger on the row's field, then the keyboard.
    bool typeInForm(const std::string& identifier, const std::string& text) {
        // A row that exists but is of another kind, or has no field, gives a plain false here;
        // formCell records a failure of its own for a missing row.
        auto cell = std::dynamic_pointer_cast<PLQFormItemTextFieldBasedCell>(formCell(identifier));
        auto field = cell ? cell->textField() : nullptr;
        if (!field) {
            return false;
        }
        ui::simulateTap(*field);
        h.settle();
        return h.typeText(*field, text);
    }
    // The wheel that takes the keyboard's place when the row's field is tapped.
    std::shared_ptr<ui::View> formInputView(const std::string& identifier) {
        auto cell = std::dynamic_pointer_cast<PLQFormItemTextFieldBasedCell>(formCell(identifier));
        auto field = cell ? cell->textField() : nullptr;
        if (!field) {
            return nullptr;
        }
        ui::simulateTap(*field);
        if (!field->isFirstResponder()) {
            field->becomeFirstResponder(); // a row the table keeps under the footer
        }
        h.settle();
        auto input = field->inputView();
        if (input) {
            // Gives the wheel the window's width and the standard wheel height and lays it out, so
            // that its subviews are in place before viewsOf or spinTo search it.
            input->setFrame({0, 0, h.window->bounds().width(), ui::PickerView::defaultHeight});
            input->layoutIfNeeded();
        }
        EXPECT_TRUE(input) << identifier << " shows no wheel";
        return input;
    }
    bool tapFormChoice(const std::string& text) {
        auto screen = h.top<PLQFormStepViewController>();
        auto table = screen ? screen->tableView() : nullptr;
        auto path =
            table ? scrollToRowWhere(*table,
                                     [&](const ui::TableViewCell& cell) {
                                         // Item cells are left out so that a field row whose label
                                         // has the same text is not tapped in place of the choice.
                                         // The search covers the whole form and takes the first
                                         // hit, so a choice's text has to be unique among the
                                         // form's choice rows.
                                         return !dynamic_cast<const PLQFormItemCell*>(&cell) && showsText(cell, text);
                                     })
                  : std::nullopt;
        if (!path) {
            ADD_FAILURE() << "no row shows " << text;
            return false;
        }
        table->tapRow(*path);
        h.settle();
        return true;
    }
};

// The questions must be answered in the workflow's own order, because each check names the step
// the last Next should lead to. ASSERT is used where a failure would leave the following steps on
// the wrong screen; the form rows mostly use EXPECT, as one row that cannot be filled does not
// stop the others.
TEST_P(AnswersRoundTrip, TheServerReceivesWhatWasEnteredWithItsType) {
    const Region& where = GetParam();
    // The answer to the POST asks for the photo and names a path for it. The PUT route has /api in
    // front of that path because the app was set up with /api as its base.
    app.server().route("POST", "/api/visits",
                       testsupport::jsonResponse(R"({"response": {"visit": "V-17"}, "binary_urls": [
                           {"identifier": "boiler_plate.jpg", "url": "/files/V-17/plate.jpg", "method": "put"}]})"));
    app.server().route("PUT", "/api/files/V-17/plate.jpg", testsupport::LoopbackResponse{201, {}, ""});
    ASSERT_TRUE(app.run("visit"));

    // Chosen.
    ASSERT_TRUE(atQuestion("running"));
    ASSERT_TRUE(tapChoice("Running"));
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("fuel"));
    ASSERT_TRUE(tapChoice("Oil"));
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("faults"));
    // The choices of this question add up to an array. The words typed after "Something else"
    // stand in the array in place of that choice: leak, pressure, Valve handle broken.
    ASSERT_TRUE(tapChoice("Leak"));
    ASSERT_TRUE(tapChoice("Pressure low"));
    ASSERT_TRUE(tapChoice("Something else"));
    ASSERT_TRUE(typeInQuestion("Valve handle broken"));
    EXPECT_TRUE(next());
    // Picked.
    ASSERT_TRUE(atQuestion("flue"));
    ASSERT_TRUE(spinTo(topView(), "Balanced"));
    h.settle();
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("valve"));
    // Two spins for one answer. The values behind the rows are sent, not the texts on show, so the
    // array expected is 22 and gate, both as texts.
    ASSERT_TRUE(spinTo(topView(), "22 mm"));
    ASSERT_TRUE(spinTo(topView(), "Gate"));
    h.settle();
    ASSERT_TRUE(next());
    // Typed.
    ASSERT_TRUE(atQuestion("outside"));
    // Typed as -7,5 in the German region and as -7.5 in the other two; the server must get the
    // number -7.5 from all three.
    ASSERT_TRUE(typeInQuestion(where.negative));
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("radiators"));
    ASSERT_TRUE(typeInQuestion("12"));
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("charge"));
    ASSERT_TRUE(typeInQuestion("4550")); // digits fill the pence first: 45.50
    for (const auto& field : viewsOf<ui::TextField>(topView())) {
        // The text is the same in the three regions, so the amount's format must not follow the
        // user's locale, not even where a comma is the decimal sign.
        EXPECT_EQ(field->text(), "£45.50") << "what the user sees";
        break;
    }
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("installed"));
    auto picker = questionDatePicker();
    ASSERT_TRUE(picker);
    // A day without a time is expected as midnight UTC of that same day in all regions. Sent as
    // local midnight it would be 08:00 UTC from Los Angeles, and 23:00 UTC of 1 January from
    // Berlin.
    ASSERT_TRUE(turnTo(*picker, 2026, 1, 2, std::nullopt, std::nullopt));
    h.settle();
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("arrived"));
    picker = questionDatePicker();
    ASSERT_TRUE(picker);
    // With a time, the entry is a real instant, so the expected text comes from instantText and
    // differs between the zones.
    ASSERT_TRUE(turnTo(*picker, 2026, 3, 2, 14, 45));
    h.settle();
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("slot"));
    picker = questionDatePicker();
    ASSERT_TRUE(picker);
    // A time of day alone goes out as the bare text 08:05: padded with zeros, without a day and
    // without a zone.
    ASSERT_TRUE(turnTo(*picker, std::nullopt, std::nullopt, std::nullopt, 8, 5));
    h.settle();
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("notes"));
    // The quotes need escaping in JSON, the multiplication sign lies outside ASCII, and 3,5 looks
    // like a number in one of the regions; the text must arrive unchanged.
    ASSERT_TRUE(typeInQuestion("Flue \"ok\", 2 × 3,5 mm"));
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("contact"));
    ASSERT_TRUE(typeInQuestion("jo.bloggs@example.org"));
    ASSERT_TRUE(next());
    ASSERT_TRUE(atQuestion("site"));
    ASSERT_TRUE(typeInQuestion("1 Quay Street, Hull"));
    for (const auto& field : viewsOf<ui::TextField>(topView())) {
        ui::pressReturn(*field);
        break;
    }
    h.settle();
    auto requests = geocoding->pendingRequests();
    // ASSERT, because requests[0] is read next.
    ASSERT_EQ(requests.size(), 1u);
    // The coordinate sent is the placemark's, while the address stays as typed: the body must hold
    // "1 Quay Street, Hull" and not the placemark's shorter name.
    ASSERT_TRUE(
        geocoding->release(requests[0].identifier, {fnd::Placemark{.coordinate = fnd::Coordinate{53.7446, -0.3315},
                                                                   .name = "1 Quay Street",
                                                                   .region = std::nullopt,
                                                                   .postalAddress = std::nullopt}}));
    h.settle();
    ASSERT_TRUE(next());
    // Don't know.
    ASSERT_TRUE(atQuestion("pressure"));
    ASSERT_TRUE(tapDontKnow(topView()));
    ASSERT_TRUE(next());

    // The form is a step of another class, for which atQuestion would return false.
    ASSERT_EQ(h.topIdentifier(), "reading");
    ASSERT_TRUE(h.top<PLQFormStepViewController>());
    EXPECT_TRUE(typeInForm("flow", where.negative));
    // Read with the wrong separator, 12345,678 could become 12345678; this value catches that,
    // which -7.5 alone might not.
    EXPECT_TRUE(typeInForm("gas_rate", where.large));
    EXPECT_TRUE(typeInForm("burners", "3"));
    EXPECT_TRUE(typeInForm("engineer", "Zoë O'Brien"));
    EXPECT_TRUE(typeInForm("reply_to", "office@example.org"));
    // A plain if, because formCell has already recorded a missing row and the rest of the form can
    // still be filled in.
    if (auto cell = formCell("key_safe")) {
        EXPECT_TRUE(tapDontKnow(cell));
    }
    if (auto input = formInputView("serviced")) {
        // The picker sits in the field's input view, so that is searched rather than the screen's
        // view.
        auto pickers = viewsOf<ui::DatePicker>(input);
        ASSERT_FALSE(pickers.empty());
        EXPECT_TRUE(turnTo(*pickers.front(), 2026, 1, 2, std::nullopt, std::nullopt));
        h.settle();
    }
    if (auto input = formInputView("return_at")) {
        auto pickers = viewsOf<ui::DatePicker>(input);
        ASSERT_FALSE(pickers.empty());
        EXPECT_TRUE(turnTo(*pickers.front(), std::nullopt, std::nullopt, std::nullopt, 17, 30));
        h.settle();
    }
    if (auto input = formInputView("seal")) {
        EXPECT_TRUE(spinTo(input, "Replaced"));
        h.settle();
    }
    // "Unsafe" answers a yes-or-no row and is expected as the boolean false. "Gasket" and "Fuse"
    // belong to one row and are expected together in an array.
    EXPECT_TRUE(tapFormChoice("Unsafe"));
    EXPECT_TRUE(tapFormChoice("Gasket"));
    EXPECT_TRUE(tapFormChoice("Fuse"));
    ASSERT_TRUE(next());

    // The answers, then the plate's photo under the server's path; the step goes on with the server's answer.
    ASSERT_TRUE(app.pumpUntilAnswers(1));
    h.clock.advance(dispatch::Seconds(2.5)); // the upload screen shows for two seconds at least
    // Advancing the clock makes the screen's timer due; draining the main queue runs what has
    // become due. The photo's PUT is awaited after both.
    dispatch::drainMain();
    ASSERT_TRUE(app.pumpUntilAnswers(2));
    // The step may move on some turns after the second answer, so the condition settles the app on
    // each try.
    EXPECT_TRUE(app.pumpUntil([&] {
        h.settle();
        return h.topIdentifier() == "sent";
    })) << "still on "
        << h.topIdentifier();
    if (auto sent = h.top<brivant::BVInstructionStepViewController>()) {
        // V-17 comes out of the response to the POST, so this text shows that the answer was
        // stored and reached the next step.
        EXPECT_EQ(sent->bodyLabel()->text(), "Visit V-17 recorded.");
    }
    auto received = app.server().requests();
    ASSERT_EQ(received.size(), 2u) << "one POST of the answers, one PUT of the photo";
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/api/visits");
    EXPECT_EQ(received[0].header("Authorization"), "Bearer engineer-token");
    EXPECT_EQ(received[1].method, "PUT");
    EXPECT_EQ(received[1].path, "/api/files/V-17/plate.jpg");
    EXPECT_EQ(fnd::stringFromData(received[1].body), "jpeg of the data plate");

    // With the last argument false a malformed body gives a discarded value instead of an
    // exception; the check for an object then fails and prints the raw body.
    auto body = fnd::Json::parse(fnd::stringFromData(received[0].body), nullptr, false);
    ASSERT_TRUE(body.is_object()) << fnd::stringFromData(received[0].body);
    const fnd::Json& payload = body["payload"];
    // An object with one key, which can be told apart from an empty text, a null and a missing
    // key.
    const fnd::Json dontKnow = {{"_class", "PLQDontKnowAnswer"}};
    // Each value compared as JSON, so a number sent as a text (or 7.0 for 7) is a difference.
    const std::vector<std::pair<std::string, fnd::Json>> expected = {
        {"running", true},
        {"fuel", "oil"},
        {"faults", fnd::Json::array({"leak", "pressure", "Valve handle broken"})},
        {"flue", "balanced"},
        {"valve", fnd::Json::array({"22", "gate"})},
        {"outside", -7.5},
        {"radiators", 12},
        {"charge", 45.5},
        {"installed", "2026-01-02T00:00:00Z"},
        {"arrived", instantText(2026, 3, 2, 14, 45)},
        {"slot", "08:05"},
        {"notes", "Flue \"ok\", 2 × 3,5 mm"},
        {"contact", "jo.bloggs@example.org"},
        {"site", {{"latitude", 53.7446}, {"longitude", -0.3315}, {"address", "1 Quay Street, Hull"}}},
        {"pressure", dontKnow},
        {"flow", -7.5},
        {"gas_rate", 12345.678},
        {"burners", 3},
        {"engineer", "Zoë O'Brien"},
        {"reply_to", "office@example.org"},
        {"key_safe", dontKnow},
        {"serviced", "2026-01-02T00:00:00Z"},
        {"return_at", "17:30"},
        {"seal", "replaced"},
        {"safe", false},
        {"parts", fnd::Json::array({"gasket", "fuse"})},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        // Has to come before the lookups below: on a const JSON object, operator[] with a missing
        // key is undefined behaviour.
        ASSERT_TRUE(payload.contains(key)) << "missing from " << payload.dump();
        EXPECT_EQ(payload[key], value) << payload[key].dump() << " instead of " << value.dump();
        // 12 and 12.0 compare equal as numbers; a whole number must still arrive as a whole number.
        EXPECT_EQ(payload[key].is_number_integer(), value.is_number_integer()) << payload[key].dump();
        EXPECT_EQ(payload[key].is_number_float(), value.is_number_float()) << payload[key].dump();
    }
    // The loop looks up just the keys it knows; an answer that should not have been sent shows up
    // here.
    EXPECT_EQ(payload.size(), expected.size()) << payload.dump();
    ASSERT_TRUE(body.contains("binaries"));
    // The POST announces the photo by name; its bytes travel in the PUT.
    EXPECT_EQ(body["binaries"][0]["identifier"], "boiler_plate.jpg");
}

// Amounts typed into currency fields are sent while their field is still editing, and a form text row's don't-know,
// tapped while its own field is editing or while nothing is, is sent as the don't-know answer, not as no answer.
TEST_P(AnswersRoundTrip, TypedAmountsAndAFormRowsDontKnowReachTheServer) {
    app.server().route("POST", "/api/charges", testsupport::jsonResponse(R"({"response": {}})"));
    ASSERT_TRUE(app.run("charges"));

    ASSERT_TRUE(atQuestion("callout"));
    ASSERT_TRUE(typeInQuestion("4550"));
    for (const auto& field : viewsOf<ui::TextField>(topView())) {
        EXPECT_EQ(field->text(), "£45.50");
        EXPECT_TRUE(field->isFirstResponder()) << "Next is tapped with the keyboard up";
        break;
    }
    ASSERT_TRUE(next());

    h.window->layoutIfNeeded();
    ASSERT_EQ(h.topIdentifier(), "access");
    ASSERT_TRUE(typeInForm("gate_code", "1234"));
    // The code 1234 has just been typed into this row, so the button has an entry to replace. The
    // key_safe row below gets the same answer without any typing.
    if (auto cell = formCell("gate_code")) {
        EXPECT_TRUE(tapDontKnow(cell));
        auto field = std::dynamic_pointer_cast<PLQFormItemTextFieldBasedCell>(cell)->textField();
        EXPECT_EQ(field->text(), "") << "the typed code gives way to the don't-know";
    }
    if (auto cell = formCell("key_safe")) {
        EXPECT_TRUE(tapDontKnow(cell));
    }
    // Fills the pence first, giving 19.99. Next is tapped straight afterwards, so the amount has
    // to be taken over without the user leaving the field.
    ASSERT_TRUE(typeInForm("parts_cost", "1999"));
    ASSERT_TRUE(next());

    // Waits for the request alone, as the test looks no further than what was sent.
    ASSERT_TRUE(app.pumpUntilRequests(1));
    auto received = app.server().requests();
    ASSERT_EQ(received.size(), 1u);
    auto body = fnd::Json::parse(fnd::stringFromData(received[0].body), nullptr, false);
    ASSERT_TRUE(body.is_object()) << fnd::stringFromData(received[0].body);
    const fnd::Json& payload = body["payload"];
    const fnd::Json dontKnow = {{"_class", "PLQDontKnowAnswer"}};
    const std::vector<std::pair<std::string, fnd::Json>> expected = {
        {"callout", 45.5}, {"gate_code", dontKnow}, {"key_safe", dontKnow}, {"parts_cost", 19.99}};
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(payload.contains(key)) << "missing from " << payload.dump();
        EXPECT_EQ(payload[key], value) << payload[key].dump() << " instead of " << value.dump();
        // The two amounts must be numbers with a fraction. For the two don't-know objects both
        // sides are false, so the check holds for them too.
        EXPECT_EQ(payload[key].is_number_float(), value.is_number_float()) << payload[key].dump();
    }
    EXPECT_EQ(payload.size(), expected.size()) << payload.dump();
}

// Each of the two tests runs once per region, six runs in all. A region added here needs its own
// spelling of both numbers, with its own decimal sign and no grouping.
INSTANTIATE_TEST_SUITE_P(Regions, AnswersRoundTrip,
                         ::testing::Values(Region{"UnitedKingdom", "en_GB", "Europe/London", "-7.5", "12345.678"},
                                           Region{"WestOfUTC", "en_US", "America/Los_Angeles", "-7.5", "12345.678"},
                                           Region{"DecimalComma", "de_DE", "Europe/Berlin", "-7,5", "12345,678"}),
                         [](const ::testing::TestParamInfo<Region>& info) { return std::string(info.param.name); });

} // namespace
