/*
 * Drives the form's rows (one-line and multi-line text, confirmation, number, currency, picker,
 * location) with simulated typing, pasting and focus changes, then checks their text, answers,
 * error lines and layout. The fixture makes each row with a recorder as its delegate, and the
 * recorder writes reported answers into the same saved-answers dictionary that the rows are given.
 * A test adds rows, calls show() to place them in the table, acts on them, and calls settle()
 * before it reads frames that may have changed. The suite names are aliases of one fixture, which
 * also sets the process-wide locale, time zone and geocoding service and resets them afterwards.
 */
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQLocationAnswerFormat.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Views/PLQFormItemLocationCell.h"
#include "Pollaris/Common/Views/PLQFormItemNumericCell.h"
#include "Pollaris/Common/Views/PLQFormItemPickerCell.h"
#include "Pollaris/Common/Views/PLQFormItemTextCell.h"
#include "Pollaris/Common/Views/PLQFormItemTextFieldCell.h"
#include "Session/Session.h"
#include "ViewsTestSupport.h"
#include "foundation/Boxed.h"
#include "foundation/Exception.h"
#include "foundation/FileManager.h"
#include "foundation/Locale.h"
#include "foundation/TimeZone.h"
#include "geo/GeocodingService.h"
#include "geo/LocationScript.h"
#include "ui/BezierPath.h"
#include "ui/TypingSimulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using pollaris::PLQDontKnowAnswer;
using pollaris::PLQFormItem;
using pollaris::PLQNullAnswerValue;

// The form screen's side, recorded; answers are kept in the shared saved answers as the screen keeps them.
struct FormCellRecorder : pollaris::PLQFormItemCellDelegate {
    // Must be set before a row can report, because the answer callback uses it without a null
    // check. The fixture does so in its constructor, as rows may report while they are being made.
    std::shared_ptr<fnd::Dictionary> saved;
    // Reports in the order they arrive, repeats included, so a test can prove that nothing was
    // reported by comparing the size before and after a step.
    std::vector<fnd::Id> answers;
    std::vector<std::string> alerts;
    int began = 0, resigned = 0, dismissAsked = 0;
    // The reply given to a row that asks whether the keyboard may go. A test sets it to false to
    // play a screen that keeps the keyboard up.
    bool dismiss = true;

    void formItemCellAnswerDidChangeTo(pollaris::PLQFormItemCell& cell, const fnd::Id& answer) override {
        answers.push_back(answer);
        // A row without an item or identifier still counts in answers but has no key to save
        // under. Rows that share an identifier share one entry, and the last report wins.
        if (cell.formItem() && cell.formItem()->identifier()) {
            saved->setObject(answer, *cell.formItem()->identifier());
        }
    }
    void formItemCellDidBecomeFirstResponder(pollaris::PLQFormItemCell&) override { ++began; }
    void formItemCellDidResignFirstResponder(pollaris::PLQFormItemCell&) override { ++resigned; }
    void formItemCellInvalidInputAlertWithMessage(pollaris::PLQFormItemCell&, const std::string& message) override {
        alerts.push_back(message);
    }
    void formItemCellInvalidInputAlertWithTitle(pollaris::PLQFormItemCell&, const std::string& title,
                                                const std::string&) override {
        // Only the title is kept; the message that comes with it is dropped.
        alerts.push_back(title);
    }
    bool formItemCellShouldDismissKeyboard(pollaris::PLQFormItemCell&) override {
        ++dismissAsked;
        return dismiss;
    }
};

struct FormCellSource : ui::TableViewDataSource {
    // Holds the rows themselves instead of a recipe for them, so a reload shows the same objects
    // and the cell pointers held by a test stay the ones on screen.
    std::vector<std::shared_ptr<ui::TableViewCell>> cells;
    long numberOfRows(ui::TableView&, long) override { return long(cells.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath& path) override {
        // The bounds-checked access throws on a row past the end instead of reading outside the
        // vector.
        return cells.at(std::size_t(path.row));
    }
};

// Form rows in one card section of a table in a window, on the manual clock, made and configured as the form
// screen makes them. Numbers, dates and labels are read in en_US and GMT.
struct FormCellTable : ::testing::Test {
    // Declared before useClock and the views: members are built in this order and destroyed in
    // reverse, so the override refers to a live clock for its whole life and covers the making and
    // destruction of the members below it.
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 390, 760));
    std::shared_ptr<ui::TableView> table = ui::TableView::create(ui::Rect(0, 0, 390, 760));
    std::shared_ptr<FormCellSource> source = std::make_shared<FormCellSource>();
    // One dictionary with two users: the recorder writes reported answers to it, and add() hands
    // it to each row.
    std::shared_ptr<fnd::Dictionary> saved = fnd::Dictionary::make();
    std::shared_ptr<FormCellRecorder> recorder = std::make_shared<FormCellRecorder>();
    // Shared by the rows of a test. Anything a row needs from it while being made, such as the
    // session for default texts, has to be set before add().
    std::shared_ptr<pollaris::PLQFormStep> step = pollaris::PLQFormStep::create("form", "Form", std::nullopt);
    std::shared_ptr<geo::ScriptedGeocodingService> geocoding = std::make_shared<geo::ScriptedGeocodingService>();

    FormCellTable() {
        // This script and the settings in the next lines are shared by the whole process, so
        // values left by earlier tests are replaced before a row is made.
        geo::LocationScript::reset();
        geo::GeocodingService::setShared(geocoding);
        fnd::Locale::setCurrent(fnd::Locale("en_US"));
        fnd::TimeZone::setSystemOverride(fnd::TimeZone::gmt());
        recorder->saved = saved;
        table->setDataSource(source);
        // Rows take their height from their content. The tests that expect a row to grow for an
        // error line, more text or a map depend on this.
        table->setRowHeight(ui::TableView::automaticDimension);
        table->setSeparatorStyle(ui::TableViewSeparatorStyle::none);
        table->setBackgroundColor(ui::Color::systemGroupedBackground());
        window->addSubview(table);
    }
    ~FormCellTable() override {
        // The rows are dropped and the table reloaded first, while the manual clock, the scripted
        // geocoding and the fixed locale are still in force. Work still queued on the main queue
        // is then run before those settings are reset.
        source->cells.clear();
        table->reloadData();
        dispatch::drainMain();
        geo::GeocodingService::setShared(nullptr);
        geo::LocationScript::reset();
        fnd::TimeZone::setSystemOverride(std::nullopt);
        fnd::Locale::setCurrent(std::nullopt);
    }

    // Makes a row and sets it up without showing it. A row can fill in and report a default answer
    // during this call, so a test may check the recorder before show(). Reuse names follow the row
    // count: row0, row1 and so on.
    template <class Cell>
    std::shared_ptr<Cell> add(const std::shared_ptr<PLQFormItem>& item, fnd::Id answer = nullptr,
                              fnd::Id defaultAnswer = nullptr) {
        auto cell = pollaris::PLQFormItemCell::make<Cell>("row" + std::to_string(source->cells.size()), step, item,
                                                          std::move(answer), 150, recorder);
        cell->setExpectedLayoutWidth(390);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::none);
        cell->setDefaultAnswer(defaultAnswer);
        cell->setSavedAnswers(saved);
        cell->setUseCardView(true);
        cell->setCardViewStyle(0);
        // Comes last, so a row that throws while being made or configured never gets into the
        // table.
        source->cells.push_back(cell);
        return cell;
    }
    // Shapes the card and shows the rows.
    void show() {
        // Flags depend on the place in the list: with three rows only row 0 is first and only row
        // 2 is last, while a single row is both. Call show() again after adding rows, or the old
        // last row keeps its flag.
        for (std::size_t i = 0; i < source->cells.size(); ++i) {
            auto cell = std::static_pointer_cast<pollaris::PLQFormItemCell>(source->cells[i]);
            cell->setIsFirstItemInSectionWithoutTitle(i == 0);
            cell->setIsLastItem(i + 1 == source->cells.size());
        }
        table->reloadData();
        settle();
    }
    void settle() {
        // A layout pass can queue main-queue work, and that work can ask for another layout, so
        // one round may not be enough. The fixed number of rounds ends even if the layout keeps
        // asking for more. The manual clock is not advanced here.
        for (int i = 0; i < 4; ++i) {
            window->layoutIfNeeded();
            dispatch::drainMain();
        }
    }
    // Gives an empty string when the label has no attributed text, so comparing with an empty
    // string means that no error is shown.
    static std::string errorText(const pollaris::PLQFormItemCell& cell) {
        const auto& shown = cell.errorLabel()->attributedText();
        return shown ? shown->string() : std::string();
    }
    // The marker keeps an answer without text apart from an empty text, which is a different
    // answer in the confirmation row.
    static std::string text(const fnd::Id& answer) { return pollaris::PLQTextOf(answer).value_or("<none>"); }
    // Anything that is not a number gives -1, so do not use it to check for an expected answer of
    // -1: a missing number would pass too.
    static double number(const fnd::Id& answer) {
        auto value = std::dynamic_pointer_cast<fnd::Number>(answer);
        return value ? value->doubleValue() : -1;
    }
};

// A maximum length of 0 sets no limit: the default text in the session test comes through uncut
// with it.
std::shared_ptr<PLQFormItem> formTextItem(const std::string& identifier, std::int64_t maximumLength = 0) {
    return PLQFormItem::create(identifier, "Name", pollaris::PLQTextAnswerFormat::create(maximumLength));
}

// The range is 0 to 100, so 500 is rejected, and as the minimum is not negative the row gets a
// keypad without a minus key.
std::shared_ptr<PLQFormItem> formNumberItem(const std::string& identifier, pollaris::PLQNumericAnswerStyle style,
                                            bool dontKnow = false) {
    auto format = pollaris::PLQNumericAnswerFormat::create(style, std::string("kg"), fnd::Number::floating(0),
                                                           fnd::Number::floating(100));
    format->showDontKnowButton = dontKnow;
    return PLQFormItem::create(identifier, "Weight", format);
}

// An error line starts with this character, which carries the icon as an attachment; a space and
// the message follow it.
const std::string errorSymbol = ui::AttributedString::attachmentCharacter;

using PLQFormItemCell = FormCellTable;
using PLQFormItemTextFieldBasedCell = FormCellTable;
using PLQFormItemTextFieldCell = FormCellTable;
using PLQFormItemConfirmTextCell = FormCellTable;
using PLQFormItemNumericCell = FormCellTable;
using PLQFormItemCurrencyCell = FormCellTable;
using PLQFormItemPickerCell = FormCellTable;
using PLQFormItemTextCell = FormCellTable;
using PLQFormItemLocationCell = FormCellTable;

// --- Base

TEST_F(PLQFormItemCell, TheCardShapeFollowsTheRowsPlaceAndStyle) {
    struct Case {
        bool last, firstWithoutTitle;
        // A set of corner flags. 0 means a plain rectangle, which the expected path below builds
        // separately from a rounded one.
        unsigned corners;
        bool inset, line;
    };
    // The first row rounds the top of the card and the last row rounds the bottom, so a row that
    // is both rounds all four corners. The separating line belongs to rows with another row below
    // them, so a last row has none.
    const Case cases[] = {
        {true, true, ui::allCorners, true, false},
        {true, false, ui::bottomLeft | ui::bottomRight, false, false},
        {false, true, ui::topLeft | ui::topRight, true, true},
        {false, false, 0, false, true},
    };
    for (const auto& c : cases) {
        for (std::int64_t style : {0, 1}) {
            SCOPED_TRACE(::testing::Message()
                         << "last " << c.last << " first " << c.firstWithoutTitle << " style " << style);
            // Made directly instead of through add() and show(), because show() would set both
            // flags to true for a lone row and overwrite the case under test.
            auto cell = pollaris::PLQFormItemCell::make<pollaris::PLQFormItemTextFieldCell>(
                "row", step, formTextItem("a"), nullptr, 150, recorder);
            cell->setSavedAnswers(saved);
            cell->setUseCardView(true);
            cell->setCardViewStyle(style);
            cell->setIsLastItem(c.last);
            cell->setIsFirstItemInSectionWithoutTitle(c.firstWithoutTitle);
            source->cells = {cell};
            table->reloadData();
            settle();
            const ui::Rect bounds = cell->containerView()->bounds();
            // Makes sure the row was really laid out: with an empty container the path comparisons
            // below would prove little.
            ASSERT_GT(bounds.height(), 40);
            ASSERT_TRUE(cell->maskLayer());
            EXPECT_EQ(cell->containerView()->layer()->sublayers().front(), cell->maskLayer());
            auto expected =
                c.corners ? ui::BezierPath::roundedRect(bounds, c.corners, {10, 10}) : ui::BezierPath::rect(bounds);
            EXPECT_EQ(cell->maskLayer()->path()->elements(), expected->elements());
            EXPECT_EQ(cell->maskLayer()->fillColor(),
                      style == 1 ? ui::Color::separator() : ui::Color::secondarySystemGroupedBackground());
            EXPECT_EQ(cell->foregroundLayer()->fillColor(), ui::Color::secondarySystemGroupedBackground());
            EXPECT_EQ(cell->foregroundLayer()->path()->bounds(), ui::Rect(0, 0, bounds.width(), bounds.height()))
                << "the border is 0, so the foreground covers the mask";
            ASSERT_EQ(bool(cell->lineLayer()->path()), c.line);
            if (c.line) {
                // The line starts 1 point above the bottom edge and is 0.5 high: in a container 60
                // high it runs from 59 to 59.5.
                EXPECT_EQ(cell->lineLayer()->path()->bounds(), ui::Rect(0, bounds.height() - 1, bounds.width(), 0.5));
                EXPECT_EQ(cell->lineLayer()->fillColor(), ui::Color::separator());
            }
            // Set up before the row is in a window, so the first window's margin.
            EXPECT_DOUBLE_EQ(cell->containerView()->frame().minX(), pollaris::PLQCardLeftRightMarginForWindow(nullptr));
        }
    }
}

// Covers two setters that must hold back: the layout width asks for new constraints only when it
// differs, and a default answer is taken only while the row has not been answered or cleared.
TEST_F(PLQFormItemCell, WidthsAndDefaultsTakeEffectOnlyWhenTheyMatter) {
    auto cell = add<pollaris::PLQFormItemTextFieldCell>(formTextItem("a"));
    show();
    EXPECT_FALSE(cell->needsUpdateConstraints());
    cell->setExpectedLayoutWidth(390);
    EXPECT_FALSE(cell->needsUpdateConstraints()) << "the same width asks for nothing";
    cell->setExpectedLayoutWidth(500);
    EXPECT_TRUE(cell->needsUpdateConstraints());
    settle();

    // On a row without an answer, the default both fills the field and is reported to the screen,
    // as if it had been entered.
    cell->setDefaultAnswer(fnd::makeString("Ada"));
    EXPECT_EQ(cell->textField()->text(), "Ada");
    ASSERT_EQ(recorder->answers.size(), 1u);
    EXPECT_EQ(text(recorder->answers.back()), "Ada");

    // Either way of emptying the field counts as the user's edit. If the clear button cannot be
    // tapped, the three letters of Ada are deleted instead.
    ASSERT_TRUE(ui::tapClearButton(*cell->textField()) || ui::deleteBackward(*cell->textField(), 3));
    EXPECT_EQ(cell->answer(), PLQNullAnswerValue());
    EXPECT_TRUE(cell->hasChangedAnswer());
    const auto reports = recorder->answers.size();
    cell->setDefaultAnswer(fnd::makeString("Grace"));
    EXPECT_EQ(cell->textField()->text(), "") << "ignored after the user cleared";
    EXPECT_EQ(recorder->answers.size(), reports);

    // This row was never edited, so the changed flag cannot be what stops the default here.
    // Holding the null answer value is enough by itself.
    auto heldNull = add<pollaris::PLQFormItemTextFieldCell>(formTextItem("b"), PLQNullAnswerValue());
    heldNull->setDefaultAnswer(fnd::makeString("Grace"));
    EXPECT_EQ(heldNull->answer(), PLQNullAnswerValue()) << "ignored while the null value is held";
    EXPECT_FALSE(heldNull->hasChangedAnswer());
}

TEST_F(PLQFormItemCell, SavedAnswersMustBeGivenAndErrorLinesShowTheTextBeforeTheColon) {
    auto cell = add<pollaris::PLQFormItemTextFieldCell>(formTextItem("a"));
    show();
    try {
        cell->setSavedAnswers(nullptr);
        FAIL() << "no exception";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), "NSGenericException");
        EXPECT_EQ(exception.reason(), "Saved answers cannot be nil.");
    }
    const double before = cell->frame().height();
    // Without a message the row falls back to the localized range alert title, shortened in the
    // same way as a given message.
    cell->updateErrorLabelWithMessage(std::nullopt);
    std::string range = pollaris::PLQLocalizedString("RANGE_ALERT_TITLE");
    // If the localized title has no colon, find gives npos and substr keeps the whole title, so
    // the expectation holds for either wording.
    range = range.substr(0, range.find(':'));
    EXPECT_EQ(errorText(*cell), errorSymbol + " " + range);
    const auto attachment = cell->errorLabel()->attributedText()->attributesAt(0).attachment;
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->image->renderingMode(), ui::Image::RenderingMode::alwaysTemplate);
    settle();
    EXPECT_GT(cell->frame().height(), before) << "the row grew for the error line";
    // With the colon in first place nothing comes before it, so only the icon and the space
    // remain.
    cell->updateErrorLabelWithMessage(std::string(": all of it"));
    EXPECT_EQ(errorText(*cell), errorSymbol + " ");
}

// --- Text-field based rows

// Only the return key asks: an edit that ends otherwise (another field tapped) never moves the focus.
TEST_F(PLQFormItemTextFieldBasedCell, EndingEditingTrimsAndReturnAsksTheScreenWhetherTheKeyboardGoes) {
    auto cell = add<pollaris::PLQFormItemTextFieldCell>(formTextItem("a"));
    show();
    auto field = cell->textField();
    // Spaces alone are trimmed away when editing ends. The row then counts as empty, and its
    // answer is the null value without an error line.
    ASSERT_TRUE(ui::typeText(*field, "   "));
    EXPECT_EQ(recorder->began, 1);
    EXPECT_TRUE(cell->editingHighlight());
    EXPECT_EQ(field->textColor(), cell->tintColor());
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(errorText(*cell), "");
    EXPECT_EQ(recorder->dismissAsked, 0);
    EXPECT_EQ(recorder->resigned, 1);
    EXPECT_EQ(cell->answer(), PLQNullAnswerValue()) << "the answer follows the trimmed field";
    EXPECT_FALSE(cell->editingHighlight());

    // With the screen refusing, return still ends the highlight and keeps the answer, but the
    // field stays first responder. Highlight and focus are therefore separate states and can
    // differ.
    recorder->dismiss = false;
    ASSERT_TRUE(ui::typeText(*field, "Ada"));
    EXPECT_TRUE(ui::pressReturn(*field));
    EXPECT_EQ(recorder->dismissAsked, 1);
    EXPECT_TRUE(field->isFirstResponder()) << "the screen kept the keyboard up";
    EXPECT_FALSE(cell->editingHighlight());
    EXPECT_EQ(text(cell->answer()), "Ada");
}

// A rejected text must not trap the user in the field: return asks the screen, resigns when
// allowed, and leaves the reason in the error line.
TEST_F(PLQFormItemTextFieldBasedCell, ReturnShowsTheErrorOfARejectedTextAndStillResigns) {
    auto numeric = add<pollaris::PLQFormItemNumericCell>(formNumberItem("n", pollaris::PLQNumericAnswerStyle::Integer));
    auto item = formTextItem("t");
    item->placeholder = "Required";
    auto textCell = add<pollaris::PLQFormItemTextFieldCell>(item);
    show();
    EXPECT_EQ(textCell->textField()->placeholder(), "Required");

    ASSERT_TRUE(ui::pressReturn(*textCell->textField()));
    EXPECT_FALSE(textCell->textField()->isFirstResponder()) << "an empty, rejected text still resigns";
    EXPECT_EQ(recorder->dismissAsked, 1);

    ASSERT_TRUE(ui::typeText(*numeric->textField(), "500"));
    ui::pressReturn(*numeric->textField());
    EXPECT_FALSE(numeric->textField()->isFirstResponder());
    EXPECT_EQ(errorText(*numeric), errorSymbol + " 500 is above the highest allowed value, 100.");
    // One deletion turns 500 into 50, which is inside the range of 0 to 100, so the error goes and
    // the number becomes the answer without a further return.
    ASSERT_TRUE(ui::deleteBackward(*numeric->textField()));
    EXPECT_EQ(errorText(*numeric), "") << "the next edit removes the error";
    EXPECT_EQ(number(numeric->answer()), 50);
}

TEST_F(PLQFormItemTextFieldBasedCell, TheDontKnowButtonEndsEditingAndTypingTurnsItOff) {
    auto cell =
        add<pollaris::PLQFormItemNumericCell>(formNumberItem("n", pollaris::PLQNumericAnswerStyle::Decimal, true));
    show();
    auto field = cell->textField();
    auto button = cell->dontKnowButton();
    ASSERT_TRUE(button);
    ASSERT_TRUE(ui::typeText(*field, "3"));
    // One press has to do everything at once: end editing, empty the field, and report the
    // don't-know answer so that it reaches the saved answers.
    button->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_TRUE(button->isDontKnowButtonActive());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(cell->answer(), PLQDontKnowAnswer::answer());
    EXPECT_EQ(saved->objectForKey("n"), PLQDontKnowAnswer::answer());

    // The button is not a toggle. A second press leaves it on and must not send the same answer
    // again.
    const auto reports = recorder->answers.size();
    button->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_EQ(recorder->answers.size(), reports) << "pressed again, nothing happens";

    // Focus alone turns the button off, before a key is pressed. The answer becomes the null
    // value, since the field is still empty.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(button->isDontKnowButtonActive());
    EXPECT_EQ(cell->answer(), PLQNullAnswerValue());
    ASSERT_TRUE(ui::typeText(*field, "4"));
    EXPECT_EQ(number(cell->answer()), 4);

    // Made with the don't-know answer, the row starts with the button on and an empty field.
    auto built = add<pollaris::PLQFormItemNumericCell>(
        formNumberItem("m", pollaris::PLQNumericAnswerStyle::Decimal, true), PLQDontKnowAnswer::answer());
    EXPECT_TRUE(built->dontKnowButton()->isDontKnowButtonActive());
    EXPECT_EQ(built->answer(), PLQDontKnowAnswer::answer());
    EXPECT_EQ(built->textField()->text(), "");
}

TEST_F(PLQFormItemTextFieldBasedCell, TheFieldGoesUnderTheLabelFromExtraExtraLargeText) {
    // The loop changes the text size on the shared application, which would otherwise carry over
    // into later tests.
    viewstest::ContentSizeRestorer restore;
    struct Case {
        ui::ContentSizeCategory category;
        bool stacked;
    };
    // The first two sizes lie on either side of the switch: extra large is still side by side,
    // extra extra large is already stacked. The accessibility size checks that it stays stacked
    // beyond that.
    for (const auto& c :
         {Case{ui::ContentSizeCategory::extraLarge, false}, Case{ui::ContentSizeCategory::extraExtraLarge, true},
          Case{ui::ContentSizeCategory::accessibilityLarge, true}}) {
        SCOPED_TRACE(static_cast<int>(c.category));
        ui::Application::shared()->sendContentSizeCategoryChange(c.category);
        // The row is made anew after the size change, so each case checks a row built at that size
        // and alone in the table.
        source->cells.clear();
        auto cell = add<pollaris::PLQFormItemTextFieldCell>(PLQFormItem::create(
            "a", "A label long enough to need two lines here", pollaris::PLQTextAnswerFormat::create()));
        show();
        const auto label = cell->labelLabel()->frame();
        const auto fieldView = cell->textFieldView()->frame();
        EXPECT_EQ(fieldView.minY() >= label.maxY(), c.stacked);
        if (c.stacked) {
            EXPECT_DOUBLE_EQ(fieldView.minY(), label.maxY() + 12);
            EXPECT_DOUBLE_EQ(fieldView.minX(), pollaris::PLQSurveyItemMargin);
        } else {
            // 150 is the width that add() passes when it makes the row. The long label has to wrap
            // within it instead of pushing the field aside.
            EXPECT_LE(label.width(), 150);
            EXPECT_DOUBLE_EQ(fieldView.minX(), label.maxX() + 10);
            EXPECT_DOUBLE_EQ(fieldView.midY(), label.midY());
        }
        EXPECT_DOUBLE_EQ(label.minY(), 12);
    }
}

// --- One-line text and confirmation

TEST_F(PLQFormItemTextFieldCell, DefaultTextsAreFilledFromTheSessionAndCutButNeverBeatASavedAnswer) {
    auto session = std::make_shared<brivant::Session>(brivant::Session::ProviderTable{},
                                                      fnd::FileManager::defaultManager(), brivant::ValueFormatter(),
                                                      brivant::URLFormatter(), std::nullopt, std::nullopt);
    // The value is nested, and the template reaches it with a dotted path: {profile.name} looks up
    // name inside profile.
    session->appendSessionValues({{"profile", fnd::Any::Map{{"name", fnd::Any(std::string("Ada Lovelace"))}}}});
    // Has to come before the rows, which resolve their default text while add() runs.
    step->bvSession = session;
    auto templated = [](std::int64_t maximumLength) {
        auto format = pollaris::PLQTextAnswerFormat::create(maximumLength);
        format->defaultTextAnswer = "Dear {profile.name}";
        // The limit is part of the identifier, so the uncut and the cut row save under different
        // keys, t0 and t8.
        return PLQFormItem::create("t" + std::to_string(maximumLength), "Greeting", format);
    };
    auto filled = add<pollaris::PLQFormItemTextFieldCell>(templated(0));
    EXPECT_EQ(filled->textField()->text(), "Dear Ada Lovelace");
    EXPECT_EQ(text(saved->objectForKey("t0")), "Dear Ada Lovelace") << "reported to the screen";

    // The limit applies after the session value is filled in: the first 8 characters of "Dear Ada
    // Lovelace" are "Dear Ada", whereas cutting the template first would have broken the
    // placeholder.
    auto cut = add<pollaris::PLQFormItemTextFieldCell>(templated(8));
    EXPECT_EQ(cut->textField()->text(), "Dear Ada");
    EXPECT_EQ(text(saved->objectForKey("t8")), "Dear Ada");

    // Uses the same key, t0, as the first row, but the answer handed to the row decides what it
    // shows, and the template is not used.
    auto kept = add<pollaris::PLQFormItemTextFieldCell>(templated(0), fnd::makeString("Hello"));
    EXPECT_EQ(kept->textField()->text(), "Hello");
    EXPECT_EQ(text(kept->answer()), "Hello");

    const auto reports = recorder->answers.size();
    // A row that was never answered holds a null pointer, while a cleared one holds the null
    // answer value. Only the second is an answer that gets reported.
    auto none = add<pollaris::PLQFormItemTextFieldCell>(formTextItem("plain"));
    EXPECT_EQ(none->answer(), nullptr) << "no default, no answer";
    EXPECT_EQ(recorder->answers.size(), reports);
}

TEST_F(PLQFormItemTextFieldCell, PastesPastTheLimitAreRefusedAndLineBreaksAreDropped) {
    auto cell = add<pollaris::PLQFormItemTextFieldCell>(formTextItem("a", 10));
    show();
    auto field = cell->textField();
    // Line breaks are removed before the text is entered, in both the \n and the \r\n form, which
    // leaves 6 characters of the 10 allowed.
    ASSERT_TRUE(ui::paste(*field, "one\ntwo\r\n"));
    EXPECT_EQ(field->text(), "onetwo");
    EXPECT_EQ(text(cell->answer()), "onetwo");
    // 6 characters plus 9 make 15, over the limit of 10. The whole paste is refused instead of
    // being cut to fit, unlike a default text, and the earlier answer stays.
    ASSERT_TRUE(ui::paste(*field, "-too-long"));
    EXPECT_EQ(field->text(), "onetwo") << "refused";
    EXPECT_EQ(errorText(*cell), errorSymbol + " The text must not be longer than 10 characters.");
    EXPECT_EQ(text(cell->answer()), "onetwo");
    ASSERT_TRUE(ui::deleteBackward(*field, 6));
    EXPECT_EQ(cell->answer(), PLQNullAnswerValue()) << "an emptied field is the null value, not an empty text";
}

// The confirmation row has three outcomes: the text itself while it matches, an empty text while
// it is being typed and differs, and the null value once it has been emptied.
TEST_F(PLQFormItemConfirmTextCell, TheAnswerIsTheTextOnlyWhileItMatchesTheOriginal) {
    auto original = formTextItem("email");
    auto confirmation = original->confirmationAnswerFormItemWithIdentifier("again", "Again", "Does not match: retype");
    auto first = add<pollaris::PLQFormItemTextFieldCell>(original);
    auto second = add<pollaris::PLQFormItemConfirmTextCell>(confirmation);
    show();
    EXPECT_EQ(second->originalItemIdentifier(), "email");
    // The first row's text is saved under its identifier, email, the same identifier by which the
    // second row names its original.
    ASSERT_TRUE(ui::typeText(*first->textField(), "a@b.c"));
    first->textField()->resignFirstResponder();

    ASSERT_TRUE(ui::typeText(*second->textField(), "a@b"));
    EXPECT_EQ(text(second->answer()), "") << "an empty text while it differs";
    ASSERT_TRUE(ui::typeText(*second->textField(), ".c"));
    EXPECT_EQ(text(second->answer()), "a@b.c");
    second->textField()->resignFirstResponder();

    // A single edit to the original empties the confirmation at once, without waiting for the
    // first field to end editing, so an outdated match cannot remain as an answer.
    ASSERT_TRUE(ui::typeText(*first->textField(), "m"));
    EXPECT_EQ(second->textField()->text(), "") << "the original changed";
    EXPECT_EQ(second->answer(), PLQNullAnswerValue());
    first->textField()->resignFirstResponder();

    // While typing, a mismatch only changes the answer. The field is emptied and the message shown
    // when editing ends, so a half-typed text is not taken away.
    ASSERT_TRUE(ui::typeText(*second->textField(), "x"));
    EXPECT_TRUE(second->textField()->resignFirstResponder());
    EXPECT_EQ(second->textField()->text(), "") << "a mismatch is emptied at the end of editing";
    EXPECT_EQ(second->answer(), PLQNullAnswerValue());
    // The item's message is "Does not match: retype", and the error line shows only the part
    // before the colon.
    EXPECT_EQ(errorText(*second), errorSymbol + " Does not match");
}

// --- Numbers

TEST_F(PLQFormItemNumericCell, KeyboardsFollowTheQuestionType) {
    struct Case {
        std::shared_ptr<pollaris::PLQAnswerFormat> format;
        ui::KeyboardType keyboard;
    };
    auto decimal = pollaris::PLQNumericAnswerFormat::create(pollaris::PLQNumericAnswerStyle::Decimal);
    auto integer = pollaris::PLQNumericAnswerFormat::create(pollaris::PLQNumericAnswerStyle::Integer);
    auto currency = pollaris::PLQCurrencyAnswerFormat::create("en_US", "USD");
    for (const auto& c : {Case{decimal, ui::KeyboardType::decimalPad}, Case{integer, ui::KeyboardType::numberPad},
                          Case{currency, ui::KeyboardType::decimalPad}}) {
        SCOPED_TRACE(static_cast<int>(c.keyboard));
        auto item = PLQFormItem::create("n", "Amount", c.format);
        // Currency rows need their own class. The cast to the numeric base gives both branches of
        // the conditional the same type.
        auto cell = c.format == currency ? std::static_pointer_cast<pollaris::PLQFormItemNumericCell>(
                                               add<pollaris::PLQFormItemCurrencyCell>(item))
                                         : add<pollaris::PLQFormItemNumericCell>(item);
        EXPECT_EQ(cell->textField()->keyboardType(), c.keyboard);
    }
}

// One locale for showing, sanitising and reading: after a change to de_DE, "1,5" is 1.5.
TEST_F(PLQFormItemNumericCell, ALocaleChangeReformatsAndCommaDecimalsReadBack) {
    auto cell = add<pollaris::PLQFormItemNumericCell>(formNumberItem("n", pollaris::PLQNumericAnswerStyle::Decimal),
                                                      fnd::Number::floating(2.5));
    show();
    auto field = cell->textField();
    EXPECT_EQ(field->text(), "2.5");
    EXPECT_EQ(field->unit(), "kg");
    // The shown text changes as soon as the locale is set, without a reload or settle().
    fnd::Locale::setCurrent(fnd::Locale("de_DE"));
    EXPECT_EQ(field->text(), "2,5");
    ASSERT_TRUE(ui::deleteBackward(*field, 3));
    // The first comma is the decimal separator in de_DE, the second is dropped as it is typed, and
    // the 2 joins the fraction: 1,52 reads as 1.52.
    ASSERT_TRUE(ui::typeText(*field, "1,5,2"));
    EXPECT_EQ(field->text(), "1,52") << "a second separator is dropped";
    EXPECT_DOUBLE_EQ(number(cell->answer()), 1.52);
    ASSERT_TRUE(ui::deleteBackward(*field));
    EXPECT_DOUBLE_EQ(number(saved->objectForKey("n")), 1.5);
}

// The field keeps what is typed while it can still become a number, without an answer until it is one; a text
// that cannot become one shows the format's message, and nothing is ever erased.
TEST_F(PLQFormItemNumericCell, TypedTextStaysWhileItCanBecomeANumber) {
    auto format = pollaris::PLQNumericAnswerFormat::create(pollaris::PLQNumericAnswerStyle::Decimal, std::string("°C"),
                                                           fnd::Number::floating(-30), fnd::Number::floating(45));
    auto cell = add<pollaris::PLQFormItemNumericCell>(PLQFormItem::create("t", "Outdoor", format));
    show();
    auto field = cell->textField();
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::numbersAndPunctuation) << "the minimum asks for a minus key";
    // Each step adds to the text left by the step before, so shown is the whole field and not only
    // what was typed. The steps cannot be reordered on their own.
    struct Step {
        std::string typed;
        std::string shown;
        double answer; // NaN: the null answer value
        bool message;
    };
    // NaN can stand for no number because no answer equals it, while 0 and negative values are
    // real answers here. It has to be tested with isnan, as it is not equal even to itself.
    const double none = std::nan("");
    // A lone minus has no answer yet but can still become a number, so no message appears. "-7."
    // already reads as -7. A minus after the digits can never be completed, so the answer is
    // dropped and the message shown.
    for (const auto& step : {Step{"-", "-", none, false}, Step{"7", "-7", -7, false}, Step{".", "-7.", -7, false},
                             Step{"5", "-7.5", -7.5, false}, Step{"-", "-7.5-", none, true}}) {
        SCOPED_TRACE(step.shown);
        ASSERT_TRUE(ui::typeText(*field, step.typed));
        EXPECT_EQ(field->text(), step.shown);
        if (std::isnan(step.answer)) {
            EXPECT_EQ(cell->answer(), PLQNullAnswerValue());
        } else {
            EXPECT_DOUBLE_EQ(number(cell->answer()), step.answer);
        }
        EXPECT_EQ(errorText(*cell).empty(), !step.message) << errorText(*cell);
    }
    EXPECT_EQ(errorText(*cell), errorSymbol + " -7.5- is not a valid value.");
    // Removing the stray minus leaves "-7.5", so the message goes and the number is reported and
    // saved again.
    ASSERT_TRUE(ui::deleteBackward(*field));
    EXPECT_EQ(errorText(*cell), "");
    EXPECT_DOUBLE_EQ(number(saved->objectForKey("t")), -7.5);

    // A start of a number that editing leaves unfinished says so when editing ends.
    ASSERT_TRUE(ui::deleteBackward(*field, 4));
    ASSERT_TRUE(ui::typeText(*field, "-"));
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(field->text(), "-");
    EXPECT_EQ(cell->answer(), PLQNullAnswerValue());
    EXPECT_EQ(errorText(*cell), errorSymbol + " - is not a valid value.");
}

// A region's separator, or the other one where it cannot group thousands; the decimal pad without a negative
// minimum.
TEST_F(PLQFormItemNumericCell, EitherSeparatorReadsWhereItIsUnambiguous) {
    auto cell = add<pollaris::PLQFormItemNumericCell>(formNumberItem("n", pollaris::PLQNumericAnswerStyle::Decimal));
    show();
    auto field = cell->textField();
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::decimalPad);
    // In en_US a comma groups thousands, but one digit after it cannot be a group, so it is read
    // as a decimal separator: 3.5.
    ASSERT_TRUE(ui::typeText(*field, "3,5"));
    EXPECT_DOUBLE_EQ(number(cell->answer()), 3.5);
    ASSERT_TRUE(ui::deleteBackward(*field, 3));
    // Three digits after the comma fit both 1250 and 1.25. The row picks neither and holds the
    // null value until more typing settles it.
    ASSERT_TRUE(ui::typeText(*field, "1,250"));
    EXPECT_EQ(field->text(), "1,250");
    EXPECT_EQ(cell->answer(), PLQNullAnswerValue()) << "thousands or a fraction: no answer, and no message yet";
    EXPECT_EQ(errorText(*cell), "");
    // A fourth digit rules out thousands, so "1,2505" can only be the fraction 1.2505.
    ASSERT_TRUE(ui::typeText(*field, "5"));
    EXPECT_DOUBLE_EQ(number(cell->answer()), 1.2505);
}

TEST_F(PLQFormItemCurrencyCell, ShowsAndReportsZeroAtOnceAndReadsTheAmountWhenEditingEnds) {
    auto format = pollaris::PLQCurrencyAnswerFormat::create("en_US", "USD");
    auto cell = add<pollaris::PLQFormItemCurrencyCell>(PLQFormItem::create("c", "Price", format));
    // Checked before show(): the currency row fills in zero and reports it exactly once while it
    // is being made, unlike a plain number row, which waits for input.
    EXPECT_EQ(cell->textField()->text(), "$0.00");
    ASSERT_EQ(recorder->answers.size(), 1u);
    EXPECT_EQ(number(recorder->answers.front()), 0);
    EXPECT_EQ(cell->dontKnowButton(), nullptr);
    show();
    auto field = cell->textField();
    // Digits enter from the right with the last two as cents, so 1234 becomes $12.34 and no
    // separator needs to be typed.
    ASSERT_TRUE(ui::typeText(*field, "1234"));
    EXPECT_EQ(field->text(), "$12.34");
    field->resignFirstResponder();
    EXPECT_DOUBLE_EQ(number(cell->answer()), 12.34);
    // Differs from the plain text row, where ending an edit is passed on to the screen and
    // counted.
    EXPECT_EQ(recorder->resigned, 0) << "the end of editing only reads the amount";
}

// --- Pickers

TEST_F(PLQFormItemPickerCell, OpeningAnswersAnUnansweredDateAndClearingStoresTheNullValue) {
    auto format = pollaris::PLQDateAnswerFormat::create(pollaris::PLQDateAnswerStyle::Date, fnd::Date(5000000));
    auto cell = add<pollaris::PLQFormItemPickerCell>(PLQFormItem::create("d", "Born", format));
    show();
    auto field = cell->textField();
    // Showing the row must not answer the question, even though the format has a default date.
    // Only opening the picker does.
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(recorder->answers.empty());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->inputView(), cell->picker()->pickerView());
    // 5000000 s after the reference date is in the 58th day after it: a date alone answers that day's start.
    EXPECT_TRUE(fnd::isEqual(cell->answer(), fnd::Boxed<fnd::Date>::make(fnd::Date(57 * 86400))));
    EXPECT_EQ(field->text(), cell->picker()->selectedLabelText());
    // The simulated typing may be refused or accepted; either passes as long as the letter does
    // not end up in the field.
    EXPECT_FALSE(ui::typeText(*field, "x") && field->text().find('x') != std::string::npos) << "nothing is typed";

    EXPECT_TRUE(ui::tapClearButton(*field));
    // Clearing can leave work on the main queue, so the queue is run before the focus is checked.
    dispatch::drainMain();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(cell->answer(), PLQNullAnswerValue());
    // The key stays in the saved answers with the null value, so a cleared date can be told from
    // one that was never answered.
    EXPECT_EQ(saved->objectForKey("d"), PLQNullAnswerValue());
    EXPECT_EQ(field->text(), "");
}

TEST_F(PLQFormItemPickerCell, ADontKnowTimeShowsAnEmptyFieldAndOtherFormatsAreRefused) {
    auto format = pollaris::PLQTimeOfDayAnswerFormat::create();
    format->showDontKnowButton = true;
    auto cell =
        add<pollaris::PLQFormItemPickerCell>(PLQFormItem::create("t", "When", format), PLQDontKnowAnswer::answer());
    show();
    EXPECT_EQ(cell->textField()->text(), "");
    EXPECT_TRUE(cell->dontKnowButton()->isDontKnowButtonActive());
    EXPECT_EQ(cell->answer(), PLQDontKnowAnswer::answer());
    // The don't-know answer belongs to the row and its button. The picker holds a null pointer
    // instead, as it has no value to select.
    EXPECT_EQ(cell->picker()->answer(), nullptr) << "the picker is given no answer";

    try {
        // The row is refused while add() runs, so it never joins the table. The full reason is
        // compared, so a change to the list of accepted formats in that message also needs a
        // change here.
        add<pollaris::PLQFormItemPickerCell>(formTextItem("x"));
        FAIL() << "no exception";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), "NSGenericException");
        EXPECT_EQ(exception.reason(), "formItem.answerFormat should be an PLQDateAnswerFormat, "
                                      "PLQTimeOfDayAnswerFormat, PLQValuePicker, PLQMultipleValuePickerAnswerFormat, "
                                      "instance");
    }
}

// --- Multi-line text and location

TEST_F(PLQFormItemTextCell, TheRowGrowsALineAndKeepsTheCaretInSight) {
    auto format = pollaris::PLQTextAnswerFormat::create();
    format->multipleLines = true;
    format->defaultTextAnswer = "Default";
    // The format has a default text as well, but the saved answer wins, as in the one-line row.
    auto kept = add<pollaris::PLQFormItemTextCell>(PLQFormItem::create("k", "Kept", format), fnd::makeString("Saved"));
    EXPECT_EQ(kept->textView()->text(), "Saved");
    EXPECT_FALSE(kept->labelLabel()->text()) << "the row shows no label";
    // Six filler rows after the first put the tested row at index 7, which is the row scrolled to
    // below.
    for (int i = 0; i < 6; ++i) {
        add<pollaris::PLQFormItemTextFieldCell>(formTextItem("f" + std::to_string(i)));
    }
    auto cell = add<pollaris::PLQFormItemTextCell>(PLQFormItem::create("m", "Notes", format));
    EXPECT_EQ(cell->textView()->text(), "Default");
    EXPECT_EQ(text(saved->objectForKey("m")), "Default");
    show();
    // The row starts at the bottom edge of the table, so the lines typed next would grow out of
    // sight unless the table scrolls along.
    table->scrollToRow(ui::IndexPath::forRow(7, 0), ui::TableViewScrollPosition::bottom, false);
    settle();
    const double height = cell->frame().height();
    // Seven line breaks after "Default" make eight lines, the count expected below.
    ASSERT_TRUE(ui::typeText(*cell->textView(), "\n2\n3\n4\n5\n6\n7\nline four"));
    settle();
    EXPECT_EQ(cell->lastSeenLineCount(), 8);
    EXPECT_GT(cell->frame().height(), height);
    EXPECT_EQ(text(cell->answer()), "Default\n2\n3\n4\n5\n6\n7\nline four") << "line breaks stay";
    const auto caret = cell->textView()->caretRect(cell->textView()->selectedTextRange()->start);
    // Table coordinates run over the whole scrolled content, so the visible part goes from the
    // content offset to the offset plus the table's height. The caret has to lie completely inside
    // it.
    const auto inTable = cell->textView()->convertTo(caret, table);
    EXPECT_GE(inTable.minY(), table->contentOffset().y);
    EXPECT_LE(inTable.maxY(), table->contentOffset().y + table->bounds().height());
}

TEST_F(PLQFormItemLocationCell, TheRowGrowsWithItsMap) {
    auto cell = add<pollaris::PLQFormItemLocationCell>(
        PLQFormItem::create("l", "Where", pollaris::PLQLocationAnswerFormat::create()));
    show();
    EXPECT_TRUE(cell->labelLabel()->isHidden()) << "the row shows no label";
    const double height = cell->frame().height();
    // Focus goes to the row itself and brings in the map. The height taken before it is therefore
    // that of the row without a map.
    ASSERT_TRUE(cell->becomeFirstResponder());
    settle();
    EXPECT_EQ(recorder->began, 1);
    EXPECT_TRUE(cell->editingHighlight());
    EXPECT_TRUE(cell->selectionView()->mapView()->superview());
    // The row's height comes from this constraint, so it must follow the selection view when the
    // map is added; otherwise the table would size the row for the old content.
    EXPECT_DOUBLE_EQ(cell->heightConstraint()->constant(), cell->selectionView()->intrinsicContentSize().height);
    EXPECT_GT(cell->frame().height(), height + 100);
}

// --- Looks

TEST_F(PLQFormItemCell, ACardOfTextNumberDateAndLocationRowsRendersAsTheReferences) {
    // One window holds several kinds of row, including a number row with its don't-know button and
    // a location row without focus, so the picture also covers how they join into one card.
    auto name = formTextItem("name");
    auto text = add<pollaris::PLQFormItemTextFieldCell>(name, fnd::makeString("Ada"));
    add<pollaris::PLQFormItemNumericCell>(formNumberItem("n", pollaris::PLQNumericAnswerStyle::Decimal, true),
                                          fnd::Number::floating(72.5));
    add<pollaris::PLQFormItemPickerCell>(
        PLQFormItem::create("d", "Born", pollaris::PLQDateAnswerFormat::create(pollaris::PLQDateAnswerStyle::Date)),
        fnd::Boxed<fnd::Date>::make(fnd::Date(5000000)));
    add<pollaris::PLQFormItemLocationCell>(
        PLQFormItem::create("l", "Where", pollaris::PLQLocationAnswerFormat::create()));
    show();
    // Set after the first layout, so the picture includes a row that has grown. Only "Too short"
    // is shown, as the text is cut at the colon.
    text->updateErrorLabelWithMessage(std::string("Too short: at least five letters"));
    settle();
    // Compares the whole window in light and dark looks, so a deliberate change to how these rows
    // are drawn also needs new reference images. The fixed locale and time zone keep the date and
    // number texts the same on every machine.
    viewstest::expectMatchesLightAndDarkReferences(*window, "form-cells");
}

} // namespace
