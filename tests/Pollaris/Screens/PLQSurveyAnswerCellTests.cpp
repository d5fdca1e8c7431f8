/*
 * Runs the survey answer cell, its picker variant and its location variant through their public
 * calls and checks what reaches the delegate and the layout. Each test builds a step with
 * questionWith, creates a cell from it and reads the reports and alerts gathered by a shared
 * AnswerCellRecorder. The fixtures replace process-wide services such as the clock, the locale,
 * the time zone or the geocoder, so results don't depend on the machine. Work put off to the main
 * queue runs when a test drains it, which has to happen before the outcome is checked.
 */
#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQLocation.h"
#include "Pollaris/Common/Model/PLQLocationAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Screens/PLQDateTimePicker.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCellForLocation.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCellForPicker.h"
#include "Pollaris/Views/ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "foundation/Boxed.h"
#include "foundation/Locale.h"
#include "foundation/Null.h"
#include "foundation/TimeZone.h"
#include "geo/GeocodingService.h"
#include "geo/LocationError.h"
#include "geo/LocationScript.h"
#include "ui/KeyboardNotifications.h"
#include "ui/TableView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using pollaris::PLQDateAnswerFormat;
using pollaris::PLQDateAnswerStyle;
using pollaris::PLQDontKnowAnswer;
using pollaris::PLQLocation;
using pollaris::PLQLocationAnswerFormat;
using pollaris::PLQNullAnswerValue;
using pollaris::PLQQuestionStep;
using pollaris::PLQTextAnswerFormat;
using Cell = pollaris::PLQSurveyAnswerCell;
using PickerCell = pollaris::PLQSurveyAnswerCellForPicker;
using LocationCell = pollaris::PLQSurveyAnswerCellForLocation;

// One delegate call as received. dueUserAction separates answers credited to the user from those
// the cell produced itself, and several tests turn on that difference.
struct AnswerCellReport {
    fnd::Id answer;
    bool dueUserAction = false;
};

// Stands in for the screen that owns the cell. It appends each call in order, so tests can check
// how often something was reported as well as what was reported.
struct AnswerCellRecorder : pollaris::PLQSurveyAnswerCellDelegate {
    std::vector<AnswerCellReport> reports;
    std::vector<std::string> alerts;

    void answerCellAnswerDidChangeTo(Cell& cell, const fnd::Id& answer, bool dueUserAction) override {
        (void)cell;
        reports.push_back({answer, dueUserAction});
    }
    void answerCellInvalidInputAlertWithMessage(Cell& cell, const std::string& message) override {
        (void)cell;
        alerts.push_back(message);
    }
    void answerCellInvalidInputAlertWithTitle(Cell& cell, const std::string& title,
                                              const std::string& message) override {
        (void)cell;
        // Joins title and message with a bar, so one list holds both kinds of alert and a test can
        // still tell them apart: "bad" had no title, "Oops | worse" had one.
        alerts.push_back(title + " | " + message);
    }
};

// The format may be null. Tests that look just at layout or the keyboard pass nullptr, so building
// a base cell must work without one.
std::shared_ptr<PLQQuestionStep> questionWith(std::shared_ptr<pollaris::PLQAnswerFormat> format) {
    return PLQQuestionStep::questionStepWithIdentifier("q", "Title", "Question?", std::move(format));
}

// A cell with a one-line input that reports what it holds while it builds, as cells with default answers do.
class ReportingTextCell : public fnd::Subclass<ReportingTextCell, Cell> {
public:
    static void describe(fnd::ClassBuilder<ReportingTextCell>& builder) { builder.name("ReportingTextCell"); }
    using Subclass::Subclass;

    std::shared_ptr<ui::TextField> textField() const override { return field_; }
    void prepareView() override {
        // The field has to exist before the base prepareView runs, so that textField() already
        // returns it while the base class sets itself up.
        field_ = ui::TextField::create();
        field_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(field_);
        Cell::prepareView();
        // Sends the stored answer back through the reporting setter in the middle of building.
        // This works just when the answer and the delegate were assigned before prepareView was
        // called.
        plq_setAnswer(answer());
        ++answerChanges;
    }
    void answerDidChange() override { ++answerChanges; }
    // Counts the pass through prepareView as well as each answerDidChange, so a freshly created
    // cell stands at 2.
    int answerChanges = 0;

private:
    std::shared_ptr<ui::TextField> field_;
};

// Rows 400 and 60 points high: the answer cell sits at y 400.
struct KeyboardTableSource : ui::TableViewDataSource, ui::TableViewDelegate {
    std::shared_ptr<ui::TableViewCell> answerRow;
    long numberOfRows(ui::TableView&, long) override { return 2; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath& indexPath) override {
        // Row 1 hands out the same cell object each time, so the test keeps a handle on the very
        // cell the table lays out. Row 0 is a blank spacer that pushes it down.
        return indexPath.row == 1 ? answerRow : ui::TableViewCell::create();
    }
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath& indexPath) override {
        return indexPath.row == 1 ? 60.0 : 400.0;
    }
};

// Posts a begin frame just below an 844 point high screen and an end frame resting on its bottom
// edge. A height of 336 puts the keyboard's top at 844 - 336 = 508. Test windows must be 390 by
// 844 for these numbers to hold.
void postKeyboard(const char* name, double height) {
    ui::KeyboardNotifications::post(name, {0, 844, 390, height}, {0, 844 - height, 390, height});
}

// The fixture has the same name as the class under test, which is why the tests reach that class
// through the alias Cell.
struct PLQSurveyAnswerCell : ::testing::Test {
    std::shared_ptr<AnswerCellRecorder> recorder = std::make_shared<AnswerCellRecorder>();
    dispatch::ManualClock clock;
    // Declared after clock because it is built from it. Members are destroyed in reverse order, so
    // the override ends while the clock still exists.
    dispatch::ClockOverride useClock{clock};
};

TEST_F(PLQSurveyAnswerCell, SetAnswerTellsNobodyWhilePlqSetAnswerReportsAUserAction) {
    auto step = questionWith(PLQTextAnswerFormat::create());
    auto cell = Cell::create(ui::TableViewCellStyle::defaultStyle, "id", step, fnd::makeString("a"), recorder);
    // The initial answer "a" was handed over by the caller, so creating the cell must not echo it
    // to the delegate.
    EXPECT_TRUE(recorder->reports.empty());
    EXPECT_EQ(cell->step(), step);
    EXPECT_TRUE(cell->clipsToBounds());
    cell->setAnswer(fnd::makeString("b"));
    EXPECT_TRUE(recorder->reports.empty());
    EXPECT_TRUE(fnd::isEqual(cell->answer(), fnd::makeString("b")));

    // Unlike setAnswer, this path stores the value and also tells the delegate, marked as the
    // user's doing. The list was empty until here, so exactly one report proves that setAnswer
    // stayed silent.
    cell->plq_setAnswer(fnd::makeString("c"));
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_TRUE(fnd::isEqual(recorder->reports[0].answer, fnd::makeString("c")));
    EXPECT_TRUE(recorder->reports[0].dueUserAction);
    EXPECT_TRUE(fnd::isEqual(cell->answer(), fnd::makeString("c")));

    cell->showValidityAlertWithMessage("bad");
    cell->showValidityAlertWithTitle("Oops", "worse");
    EXPECT_EQ(recorder->alerts, (std::vector<std::string>{"bad", "Oops | worse"}));
    EXPECT_FALSE(cell->shouldDisplayWithSeparators());
}

TEST_F(PLQSurveyAnswerCell, TheDelegateAndAnswerAreThereBeforeTheViewsAreBuilt) {
    auto cell = Cell::make<ReportingTextCell>(ui::TableViewCellStyle::defaultStyle, "", questionWith(nullptr),
                                              fnd::makeString("default"), recorder);
    // The single report comes from the plq_setAnswer call inside prepareView. Were the delegate
    // attached after building, the list would be empty; were the answer stored later, the reported
    // value would not be "default".
    ASSERT_EQ(recorder->reports.size(), 1u) << "reported while building";
    EXPECT_TRUE(fnd::isEqual(recorder->reports[0].answer, fnd::makeString("default")));
    EXPECT_EQ(cell->answerChanges, 2) << "built, then shown once more";
}

TEST_F(PLQSurveyAnswerCell, HeightAndWidthConstraintsAreMadeNotActivated) {
    auto cell = Cell::create(ui::TableViewCellStyle::defaultStyle, "", questionWith(nullptr), nullptr, recorder);
    auto view = std::make_shared<ui::View>();
    auto heights = cell->suggestedCellHeightConstraintsForView(view);
    ASSERT_EQ(heights.size(), 1u);
    // The caller decides when to activate the constraints, so the cell has to return them
    // inactive.
    EXPECT_FALSE(heights[0]->isActive());
    EXPECT_EQ(heights[0]->priority(), 750);
    EXPECT_EQ(heights[0]->constant(), cell->suggestedCellHeightForView(view));
    EXPECT_EQ(heights[0]->constant(), 44) << "window metric 23 of a window of no size";
    auto wide = Cell::fullWidthLayoutConstraint(view);
    EXPECT_FALSE(wide->isActive());
    // With a priority below required, the huge width of 10000 gives way to required constraints,
    // so a view stretches as far as those allow without a conflict.
    EXPECT_EQ(wide->priority(), 251);
    EXPECT_EQ(wide->constant(), 10000);
}

TEST_F(PLQSurveyAnswerCell, TheKeyboardMakesRoomInTheTableAndHidingRestoresTheInsets) {
    auto cell = Cell::make<ReportingTextCell>(ui::TableViewCellStyle::defaultStyle, "", questionWith(nullptr), nullptr,
                                              recorder);
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 390, 844});
    auto table = ui::TableView::create({0, 0, 390, 700});
    auto source = std::make_shared<KeyboardTableSource>();
    source->answerRow = cell;
    table->setDataSource(source);
    table->setDelegate(source);
    // Top and bottom differ and neither is zero, so a restore that swapped them or reset them to
    // zero would be noticed.
    const ui::EdgeInsets original{8, 0, 12, 0};
    table->setContentInset(original);
    table->setVerticalScrollIndicatorInsets(original);
    window->addSubview(table);
    table->reloadData();
    window->layoutIfNeeded();
    // The offsets expected below are worked out from a row at y 400 that is 60 high, so the test
    // stops here if the layout differs.
    ASSERT_EQ(cell->frame().minY(), 400);
    ASSERT_EQ(cell->frame().height(), 60);

    postKeyboard(ui::KeyboardNotifications::willShow, 336);
    // The keyboard's top at 508 covers 700 - 508 = 192 points of the table, and the expected inset
    // is 100 more than that. This leaves 700 - 292 = 408 points, the figure used in the offset
    // below. The former top inset of 8 is dropped as well.
    EXPECT_EQ(table->contentInset(), (ui::EdgeInsets{0, 0, 292, 0}));
    EXPECT_EQ(table->verticalScrollIndicatorInsets(), (ui::EdgeInsets{0, 0, 292, 0}));
    EXPECT_EQ(table->contentOffset(), (ui::Point{0, 47})) << "400 - 408 + 55";
    // The cell keeps the insets from before the keyboard came, and hiding has to bring back these
    // same values.
    EXPECT_EQ(cell->cachedContentInsets(), original);

    postKeyboard(ui::KeyboardNotifications::willHide, 336);
    // Time is moved by hand and the main queue emptied, so anything hiding has put off is finished
    // before the insets are read.
    clock.advance(2s);
    dispatch::drainMain();
    EXPECT_EQ(table->contentInset(), original);
    EXPECT_EQ(table->verticalScrollIndicatorInsets(), original);

    // A keyboard taller than the table leaves less than the row: the row goes to the middle of what stays.
    postKeyboard(ui::KeyboardNotifications::willShow, 724);
    // The keyboard's top is now at 844 - 724 = 120. Taking off the same 100 points leaves 20, less
    // than the row's 60, so the offset becomes 400 - 10 = 390.
    EXPECT_EQ(table->contentOffset(), (ui::Point{0, 400 - 20 / 2.0}));
}

TEST_F(PLQSurveyAnswerCell, OutsideATableTheKeyboardChangesNothing) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 390, 844});
    // Has the same frame as the table in the previous test but is a plain scroll view. The cell
    // does have a text field here, so the missing table is what makes the difference.
    auto holder = ui::ScrollView::create({0, 0, 390, 700});
    window->addSubview(holder);
    auto cell = Cell::make<ReportingTextCell>(ui::TableViewCellStyle::defaultStyle, "", questionWith(nullptr), nullptr,
                                              recorder);
    cell->setFrame({0, 400, 390, 60});
    holder->addSubview(cell);
    postKeyboard(ui::KeyboardNotifications::willShow, 336);
    EXPECT_EQ(holder->contentInset(), ui::EdgeInsets{});
    EXPECT_EQ(holder->contentOffset(), (ui::Point{0, 0}));
    postKeyboard(ui::KeyboardNotifications::willHide, 336);
    clock.advance(2s);
    dispatch::drainMain();
    EXPECT_EQ(holder->contentInset(), ui::EdgeInsets{});

    // A cell without any text input does not listen at all.
    auto plain = Cell::create(ui::TableViewCellStyle::defaultStyle, "", questionWith(nullptr), nullptr, recorder);
    EXPECT_EQ(plain->textField(), nullptr);
    postKeyboard(ui::KeyboardNotifications::willShow, 336);
    // The cached insets are still at their zero default after a show notification, which is how
    // the test sees that the cell took no notice.
    EXPECT_EQ(plain->cachedContentInsets(), ui::EdgeInsets{});
}

// --- Picker cell

// Dates read in a fixed zone and locale, whatever the machine's.
struct PLQSurveyAnswerCellForPicker : ::testing::Test {
    std::shared_ptr<AnswerCellRecorder> recorder = std::make_shared<AnswerCellRecorder>();
    PLQSurveyAnswerCellForPicker() {
        // Locale and time zone are set for the whole process, so the destructor must clear both or
        // later tests would inherit them.
        fnd::Locale::setCurrent(fnd::Locale("en_US"));
        fnd::TimeZone::setSystemOverride(fnd::TimeZone::gmt());
    }
    ~PLQSurveyAnswerCellForPicker() override {
        fnd::Locale::setCurrent(std::nullopt);
        fnd::TimeZone::setSystemOverride(std::nullopt);
    }

    std::shared_ptr<PLQDateAnswerFormat> dateFormat(bool dontKnow) {
        // The second argument is the date the wheel shows when there is no answer: day 100,
        // counted in days of 86400 seconds. Tests use days 200 and 300 for other values, so the
        // source of a reported date is clear.
        auto format = PLQDateAnswerFormat::create(PLQDateAnswerStyle::Date, fnd::Date(86400 * 100));
        format->showDontKnowButton = dontKnow;
        return format;
    }
    std::shared_ptr<PickerCell> make(bool dontKnow, fnd::Id answer) {
        return PickerCell::create(ui::TableViewCellStyle::defaultStyle, "", questionWith(dateFormat(dontKnow)),
                                  std::move(answer), recorder);
    }
    std::shared_ptr<ui::DatePicker> wheel(PickerCell& cell) {
        // Relies on the date format giving the cell a PLQDateTimePicker. With another kind of
        // picker the cast yields null and the call on it is invalid, so use this just for cells
        // from make().
        return std::dynamic_pointer_cast<pollaris::PLQDateTimePicker>(cell.picker())->datePicker();
    }
};

TEST_F(PLQSurveyAnswerCellForPicker, BuiltWithDontKnowShowsTheButtonActiveAndGivesThePickerNoAnswer) {
    auto cell = make(true, PLQDontKnowAnswer::answer());
    ASSERT_TRUE(cell->dontKnowButton());
    EXPECT_TRUE(cell->dontKnowButton()->isDontKnowButtonActive());
    ASSERT_FALSE(recorder->reports.empty());
    EXPECT_EQ(recorder->reports.back().answer, PLQDontKnowAnswer::answer()) << "reported while built";
    // The cell and its picker hold different answers here: the cell keeps the don't-know answer,
    // while the picker gets null because a wheel has no position for it.
    EXPECT_EQ(cell->picker()->answer(), nullptr);
    EXPECT_EQ(cell->answer(), PLQDontKnowAnswer::answer());
    EXPECT_FALSE(cell->valueChangedByUser());

    // Pressing the active button again does nothing.
    const auto reports = recorder->reports.size();
    cell->dontKnowButton()->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_EQ(recorder->reports.size(), reports);

    // Moving the wheel turns the button off and reports the wheel's date as the user's.
    wheel(*cell)->selectDateByUser(fnd::Date(86400 * 200));
    EXPECT_FALSE(cell->dontKnowButton()->isDontKnowButtonActive());
    ASSERT_EQ(recorder->reports.size(), reports + 1);
    EXPECT_TRUE(fnd::isEqual(recorder->reports.back().answer, fnd::Boxed<fnd::Date>::make(fnd::Date(86400 * 200))));
    EXPECT_TRUE(recorder->reports.back().dueUserAction);
    EXPECT_TRUE(cell->valueChangedByUser());
}

TEST_F(PLQSurveyAnswerCellForPicker, TheValueShownWhenAppearingCountsAsTheUsersButAnEarlyDontKnowDoesNot) {
    auto cell = make(true, PLQNullAnswerValue());
    // With a null answer the wheel still shows the format's default date, day 100. The picker
    // reports it while the cell is built, so a user who accepts the visible date without touching
    // the wheel has answered.
    ASSERT_EQ(recorder->reports.size(), 1u) << "the picker reported the date it shows";
    EXPECT_TRUE(fnd::isEqual(recorder->reports[0].answer, fnd::Boxed<fnd::Date>::make(fnd::Date(86400 * 100))));
    EXPECT_TRUE(recorder->reports[0].dueUserAction);
    EXPECT_FALSE(cell->dontKnowButton()->isDontKnowButtonActive());

    cell->dontKnowButton()->sendActions(ui::ControlEvents::touchUpInside);
    ASSERT_EQ(recorder->reports.size(), 2u);
    EXPECT_EQ(recorder->reports[1].answer, PLQDontKnowAnswer::answer());
    // The date reported during building was marked as the user's, but that mark must not carry
    // over to this press, which comes before any movement of the wheel.
    EXPECT_FALSE(recorder->reports[1].dueUserAction) << "the flag was cleared after building";
    EXPECT_TRUE(cell->dontKnowButton()->isDontKnowButtonActive());

    // Pushed answers reach the wheel, a don't-know answer leaves it as it is.
    cell->setAnswer(fnd::Boxed<fnd::Date>::make(fnd::Date(86400 * 300)));
    EXPECT_EQ(wheel(*cell)->date(), fnd::Date(86400 * 300));
    cell->setAnswer(PLQDontKnowAnswer::answer());
    EXPECT_EQ(wheel(*cell)->date(), fnd::Date(86400 * 300));
    // Neither setAnswer call added a report. Answers pushed in from outside must not come back to
    // the delegate as new ones.
    EXPECT_EQ(recorder->reports.size(), 2u);
}

TEST_F(PLQSurveyAnswerCellForPicker, WithoutTheButtonThePickerReachesTheCellsBottom) {
    auto cell = make(false, nullptr);
    EXPECT_EQ(cell->dontKnowButton(), nullptr);
    EXPECT_EQ(cell->dividerView(), nullptr);
    // A null view is accepted here. The suggested height of 192 is used as the cell's frame next,
    // and the picker must fill it from 0 to 192.
    EXPECT_EQ(cell->suggestedCellHeightForView(nullptr), 192);
    cell->setFrame({0, 0, 390, 192});
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->picker()->pickerView()->frame().maxY(), 192);
    EXPECT_EQ(cell->picker()->pickerView()->frame().minY(), 0);

    auto withButton = make(true, nullptr);
    withButton->setFrame({0, 0, 390, 300});
    withButton->layoutIfNeeded();
    const auto wheelFrame = withButton->picker()->pickerView()->frame();
    const auto divider = withButton->dividerView()->frame();
    const auto button = withButton->dontKnowButton()->frame();
    // From top to bottom the layout is wheel, 10 points, divider, 16 points, button, then 6 points
    // to the cell's edge. In a cell 300 high the button therefore ends at 294.
    EXPECT_EQ(divider.minY(), wheelFrame.maxY() + 10);
    EXPECT_EQ(divider.width(), 390);
    // A lower bound, so a divider thicker than a third of a point also passes. The button's
    // position is measured from the divider's real bottom edge for the same reason.
    EXPECT_GE(divider.height(), 1.0 / 3);
    // The divider's height can be a fraction such as 1/3, which binary floating point can't hold
    // exactly, so these sums are compared with a small tolerance.
    EXPECT_DOUBLE_EQ(button.minY(), divider.maxY() + 16);
    EXPECT_DOUBLE_EQ(button.maxY(), 300 - 6);
    EXPECT_DOUBLE_EQ(button.midX(), 195);
}

TEST_F(PLQSurveyAnswerCellForPicker, ADatePickerCellWithItsButtonRendersAsTheReferences) {
    auto cell = make(true, fnd::Boxed<fnd::Date>::make(fnd::Date(86400 * 100)));
    // Tall enough for the wheel, a hairline divider and the button.
    const double height = cell->picker()->pickerView()->intrinsicContentSize().height + 10 + 1.0 / 3 + 16 +
                          cell->dontKnowButton()->intrinsicContentSize().height + 6;
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 360, height});
    window->setBackgroundColor(ui::Color::systemGroupedBackground());
    cell->setFrame(window->bounds());
    window->addSubview(cell);
    // Frames must be settled before the window is drawn for the comparison in light and dark
    // appearance.
    window->layoutIfNeeded();
    viewstest::expectMatchesLightAndDarkReferences(*window, "picker-cell",
                                                   testsupport::sourcePath("tests/Pollaris/Screens/reference"));
}

// --- Location cell

struct PLQSurveyAnswerCellForLocation : ::testing::Test {
    std::shared_ptr<AnswerCellRecorder> recorder = std::make_shared<AnswerCellRecorder>();
    // Holds lookups until a test releases them with a chosen outcome, so the state while waiting
    // can be checked too.
    std::shared_ptr<geo::ScriptedGeocodingService> geocoding = std::make_shared<geo::ScriptedGeocodingService>();

    PLQSurveyAnswerCellForLocation() {
        geo::LocationScript::reset();
        geo::GeocodingService::setShared(geocoding);
    }
    ~PLQSurveyAnswerCellForLocation() override {
        // Empties the main queue while the scripted service is still installed, so late callbacks
        // from a test don't run after it is gone or spill into the next test.
        dispatch::drainMain();
        geo::GeocodingService::setShared(nullptr);
    }

    std::shared_ptr<PLQLocationAnswerFormat> format(std::optional<std::string> placeholder = std::nullopt) {
        auto made = PLQLocationAnswerFormat::create();
        // Turned off so that the tests depend on the answer they pass in and not on the device's
        // position.
        made->useCurrentLocation = false;
        made->placeholder = std::move(placeholder);
        return made;
    }
};

TEST_F(PLQSurveyAnswerCellForLocation, ASetAnswerComesBackThroughTheSelectionViewAsTheUsers) {
    // Coordinate, region, name and address are all filled in, so the answer is reported at once.
    // The failed lookup test passes a bare coordinate and has to wait for geocoding.
    auto place = PLQLocation::create({59.91, 10.75}, fnd::CircularRegion{{59.91, 10.75}, 50, ""}, "Oslo",
                                     fnd::PostalAddress{.city = "Oslo", .country = "Norway"});
    auto cell = LocationCell::create(ui::TableViewCellStyle::defaultStyle, "", questionWith(format()), place, recorder);
    ASSERT_TRUE(cell->selectionView());
    EXPECT_EQ(cell->selectionView()->delegate(), cell);
    EXPECT_EQ(cell->selectionView()->mapView()->superview(), cell->selectionView()) << "the question layout";
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_TRUE(fnd::isEqual(recorder->reports[0].answer, place));
    // The answer travels from the cell into the selection view and returns through its delegate
    // call, and so it counts as the user's even though the test supplied it.
    EXPECT_TRUE(recorder->reports[0].dueUserAction);
    EXPECT_EQ(cell->selectionView()->enteredLocation(), "Oslo");

    cell->setAnswer(PLQNullAnswerValue());
    // Here setAnswer does cause a report, unlike in the base and picker cells, because clearing
    // the selection view also comes back through the delegate.
    ASSERT_EQ(recorder->reports.size(), 2u);
    EXPECT_EQ(recorder->reports[1].answer, PLQNullAnswerValue());
    EXPECT_DOUBLE_EQ(cell->suggestedCellHeightForView(nullptr),
                     90 + pollaris::PLQLocationSelectionView::textFieldHeight() +
                         2 * pollaris::PLQLocationSelectionView::textFieldBottomMargin());
}

TEST_F(PLQSurveyAnswerCellForLocation, ThePlaceholderFallsBackFromTheFormatToTheStepToTheDefault) {
    struct {
        std::optional<std::string> formatPlaceholder;
        std::optional<std::string> stepPlaceholder;
        std::string shown;
    } cases[] = {
        {"Format's", "Step's", "Format's"},
        {std::nullopt, "Step's", "Step's"},
        {std::nullopt, std::nullopt, pollaris::PLQLocalizedString("PLACEHOLDER_TEXT_OR_NUMBER")},
    };
    // If the translation were missing and lookup returned the key itself, the last case would
    // compare the key with itself and prove nothing. This check rules that out.
    EXPECT_NE(pollaris::PLQLocalizedString("PLACEHOLDER_TEXT_OR_NUMBER"), "PLACEHOLDER_TEXT_OR_NUMBER");
    for (const auto& entry : cases) {
        auto step = questionWith(format(entry.formatPlaceholder));
        step->placeholder = entry.stepPlaceholder;
        // Both placeholders have to be set before the cell is created, since the text is read from
        // the finished cell with no further update.
        auto cell = LocationCell::create(ui::TableViewCellStyle::defaultStyle, "", step, nullptr, recorder);
        EXPECT_EQ(cell->selectionView()->textField()->placeholder(), entry.shown);
    }
}

TEST_F(PLQSurveyAnswerCellForLocation, AFailedLookupBecomesATitledAlertAndTheNullAnswer) {
    // Carries a coordinate without region, name or address, which makes the cell start a reverse
    // lookup before it can report anything.
    auto incomplete = PLQLocation::create({1, 2}, std::nullopt, std::nullopt, std::nullopt);
    auto cell =
        LocationCell::create(ui::TableViewCellStyle::defaultStyle, "", questionWith(format()), incomplete, recorder);
    EXPECT_TRUE(recorder->reports.empty()) << "waiting for reverse geocoding";
    // Takes a copy of the list, so releasing requests inside the loop can't disturb the iteration.
    auto requests = geocoding->pendingRequests();
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests) {
        geocoding->release(request.identifier, geo::LocationError::network);
    }
    // The outcome is looked at after the main queue is drained, so that callbacks queued by the
    // release have reached the cell.
    dispatch::drainMain();
    ASSERT_FALSE(recorder->alerts.empty());
    EXPECT_EQ(recorder->alerts.back(), pollaris::PLQLocalizedString("LOCATION_ERROR_TITLE") + " | " +
                                           pollaris::PLQLocalizedString("LOCATION_ERROR_GEOCODE_NETWORK"));
    ASSERT_FALSE(recorder->reports.empty());
    // The half-known place is not reported as an answer. After the failure the delegate is left
    // with the null answer, next to the alert that explains why.
    EXPECT_EQ(recorder->reports.back().answer, PLQNullAnswerValue());

    auto window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 390, 300});
    // A view needs a window to take the focus. The cell then passes first responder status on to
    // the text field inside its selection view.
    window->addSubview(cell);
    EXPECT_TRUE(cell->becomeFirstResponder());
    EXPECT_TRUE(cell->selectionView()->textField()->isFirstResponder());
}

} // namespace
