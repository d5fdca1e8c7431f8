/*
 * Checks how a group of choice rows turns taps and typed text into selected indexes and an answer.
 * The tests play the table's part: they call the tap and text methods with index paths, then
 * compare the selection, the answer and the reports that reached a recording delegate. Text set in
 * a row's text view is followed by a change or end of edit call, which is where the group is
 * expected to take it up. The last test puts the same rows into a real table and compares the
 * picture with references.
 */
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQTextChoice.h"
#include "Pollaris/Common/Screens/PLQTextChoiceCellGroup.h"
#include "Pollaris/Views/ViewsTestSupport.h"
#include "foundation/Array.h"
#include "foundation/Null.h"
#include "ui/TableView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pollaris::PLQChoiceAnswerStyle;
using pollaris::PLQChoiceOtherViewCell;
using pollaris::PLQNullAnswerValue;
using pollaris::PLQTextChoice;
using pollaris::PLQTextChoiceAnswerFormat;
using pollaris::PLQTextChoiceOther;
using Group = pollaris::PLQTextChoiceCellGroup;
using Indexes = std::vector<std::size_t>;

// Keeps the reported paths in order, so tests can check both how many reports came and which row
// the last one named. Height updates are counted apart, because opening a text view changes a
// row's height without changing the answer.
struct ChoiceGroupRecorder : pollaris::PLQTextChoiceCellGroupDelegate {
    std::vector<ui::IndexPath> changes;
    int heightUpdates = 0;
    void answerChangedForIndexPath(const ui::IndexPath& indexPath) override { changes.push_back(indexPath); }
    void tableViewCellHeightUpdated() override { ++heightUpdates; }
};

// Builds the form in which the group gives its answer, an array of string objects in the order of
// the choices, so expected values can be written as texts({"A", "B"}).
fnd::Id texts(std::vector<std::string> values) {
    std::vector<fnd::Id> objects;
    for (auto& value : values) {
        objects.push_back(fnd::makeString(value));
    }
    return fnd::Array::make(std::move(objects));
}

std::shared_ptr<PLQTextChoice> plainChoice(const std::string& text, bool exclusive = false) {
    // The value is the same string as the text, so the answer texts({"A"}) stands for the choice
    // shown as "A".
    return PLQTextChoice::create(text, std::nullopt, fnd::makeString(text), exclusive);
}

// An other choice that starts hidden and needs text.
std::shared_ptr<PLQTextChoiceOther> requiredOther() {
    // The value "other" differs from what the tests type, so an answer that carried the value in
    // place of the typed text would be noticed.
    return PLQTextChoiceOther::create("Other", std::nullopt, std::nullopt, std::nullopt, fnd::makeString("other"),
                                      false, "Tell us more", false, true);
}

ui::IndexPath row(long index) {
    // Section 1 and not 0, so that code which ignored the section of a path would fail the tests.
    return ui::IndexPath::forRow(index, 1);
}

// Choice rows start at row 0 of section 1.
struct PLQTextChoiceCellGroup : ::testing::Test {
    // The fixture holds the recorder itself, so it lives as long as the test whatever the group
    // keeps of its delegate.
    std::shared_ptr<ChoiceGroupRecorder> recorder = std::make_shared<ChoiceGroupRecorder>();
    std::shared_ptr<Group> group;

    // Builds the group first and sets the delegate afterwards, so nothing the constructor does
    // with the starting answer can reach the recorder. Tests can then count reports from zero.
    void make(PLQChoiceAnswerStyle style, std::vector<fnd::Id> choices, fnd::Id answer = nullptr) {
        group = std::make_shared<Group>(PLQTextChoiceAnswerFormat::create(style, choices), std::move(answer), row(0),
                                        false);
        group->setDelegate(recorder);
    }
    std::shared_ptr<PLQChoiceOtherViewCell> otherRow(std::size_t index) {
        // The cast gives null for a row of another kind, so tests that keep the result assert it
        // before use.
        return std::dynamic_pointer_cast<PLQChoiceOtherViewCell>(group->cellAtIndex(index));
    }
};

TEST_F(PLQTextChoiceCellGroup, MultipleChoiceWithAnExclusiveNone) {
    make(PLQChoiceAnswerStyle::MultipleChoice, {plainChoice("A"), plainChoice("B"), plainChoice("None", true)});
    // One group goes through all the steps, so each starts from the selection the last one left. A
    // and B add up, None clears both, A clears None, and a second tap on A leaves nothing
    // selected, which must answer with the null value.
    struct {
        long tap;
        Indexes selected;
        fnd::Id answer;
    } steps[] = {
        {0, {0}, texts({"A"})}, {1, {0, 1}, texts({"A", "B"})}, {2, {2}, texts({"None"})},
        {0, {0}, texts({"A"})}, {0, {}, PLQNullAnswerValue()},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        group->didSelectCellAtIndexPath(row(steps[i].tap));
        EXPECT_EQ(group->selectedIndexes(), steps[i].selected) << "step " << i;
        EXPECT_TRUE(fnd::isEqual(group->answer(), steps[i].answer)) << "step " << i;
        // Fatal, because back() on an empty vector is undefined. It also proves that each tap is
        // reported exactly once.
        ASSERT_EQ(recorder->changes.size(), i + 1);
        EXPECT_EQ(recorder->changes.back(), row(steps[i].tap));
    }
    EXPECT_EQ(group->answer(), PLQNullAnswerValue()) << "the null value, not an empty array";
}

TEST_F(PLQTextChoiceCellGroup, SingleChoiceKeepsATappedSelectedRowAndReportsAgain) {
    // The answer given at construction selects B at index 1 before any tap.
    make(PLQChoiceAnswerStyle::SingleChoice, {plainChoice("A"), plainChoice("B")}, texts({"B"}));
    EXPECT_EQ(group->selectedIndexes(), Indexes{1}) << "rows the answer selects exist at once";
    EXPECT_TRUE(recorder->changes.empty());
    group->didSelectCellAtIndexPath(row(0));
    EXPECT_EQ(group->selectedIndexes(), Indexes{0});
    // In a single choice a second tap does not take the selection away, yet it is reported, which
    // makes the two changes counted below.
    group->didSelectCellAtIndexPath(row(0));
    EXPECT_EQ(group->selectedIndexes(), Indexes{0});
    EXPECT_TRUE(fnd::isEqual(group->answer(), texts({"A"})));
    EXPECT_EQ(recorder->changes.size(), 2u);

    group->setAnswer(texts({"B"}));
    EXPECT_EQ(group->selectedIndexes(), Indexes{1});
    EXPECT_EQ(recorder->changes.size(), 2u) << "set answers are not reported";
}

TEST_F(PLQTextChoiceCellGroup, AnOtherChoiceOpensItsTextAndTextSelectsIt) {
    make(PLQChoiceAnswerStyle::MultipleChoice, {plainChoice("A"), requiredOther()});
    auto other = otherRow(1);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->textViewHidden());
    EXPECT_EQ(other->textView()->placeholder(), "Tell us more");

    // This choice needs text and has none, so the tap only opens the text view: one height update,
    // no selection and no report.
    group->didSelectCellAtIndexPath(row(1));
    EXPECT_FALSE(other->textViewHidden()) << "the first tap shows the empty text view";
    EXPECT_EQ(recorder->heightUpdates, 1);
    EXPECT_TRUE(group->selectedIndexes().empty());
    EXPECT_TRUE(recorder->changes.empty());

    other->textView()->setText("Bikes");
    // Ending the edit is what selects the row here. No second tap is made.
    group->textViewDidResignResponderForCellAtIndexPath(row(1));
    EXPECT_EQ(group->selectedIndexes(), Indexes{1});
    EXPECT_TRUE(fnd::isEqual(group->answer(), texts({"Bikes"}))) << "the typed text in place of the value";
    EXPECT_EQ(recorder->changes, std::vector<ui::IndexPath>{row(1)});
    // The choice is looked up through the format, at the same index as its row, to show that the
    // typed text is stored there and not only in the cell.
    auto choice = std::dynamic_pointer_cast<PLQTextChoiceOther>(group->answerFormat()->textChoices()[1]);
    EXPECT_EQ(choice->textViewText, "Bikes") << "kept in the format's own choice";

    // Editing a selected row again keeps it selected with the new text.
    group->didSelectCellAtIndexPath(row(0));
    other->textView()->setText("Boats");
    group->textViewDidResignResponderForCellAtIndexPath(row(1));
    EXPECT_EQ(group->selectedIndexes(), (Indexes{0, 1}));
    EXPECT_TRUE(fnd::isEqual(group->answer(), texts({"A", "Boats"})));
    EXPECT_FALSE(other->textViewHidden()) << "a text view with text is never hidden by a tap";

    // An empty text clears what was stored and deselects the row that needs text.
    other->textView()->setText("");
    group->textViewDidResignResponderForCellAtIndexPath(row(1));
    EXPECT_EQ(group->selectedIndexes(), Indexes{0});
    EXPECT_FALSE(choice->textViewText);
    EXPECT_TRUE(fnd::isEqual(group->answer(), texts({"A"})));
    // Four reports: the end of the "Bikes" edit, the tap on A, the end of the "Boats" edit and the
    // end of the emptied one. The tap that opened the text view is not among them.
    EXPECT_EQ(recorder->changes.size(), 4u);
}

// Each change of the text counts at once, so an edit that never ends (nothing on the screen ends it) still
// selects the row, applies its exclusivity and answers with the text.
TEST_F(PLQTextChoiceCellGroup, TypingIntoAnExclusiveOtherSelectsItAtOnce) {
    auto exclusiveOther = PLQTextChoiceOther::create("Something else", std::nullopt, std::nullopt, std::nullopt,
                                                     fnd::makeString("other"), true, "What else?", false, true);
    make(PLQChoiceAnswerStyle::MultipleChoice, {plainChoice("A"), plainChoice("B"), exclusiveOther});
    group->didSelectCellAtIndexPath(row(0));
    // Opening the exclusive row must leave A selected. Exclusivity applies only once the row
    // itself is selected, which takes a text.
    group->didSelectCellAtIndexPath(row(2));
    auto other = otherRow(2);
    ASSERT_TRUE(other);
    EXPECT_EQ(group->selectedIndexes(), Indexes{0}) << "the tap opens the text view only";

    // The first character already moves the selection from A to this row, and the longer text has
    // to replace the answer without toggling the row off.
    for (const std::string text : {"V", "Valve handle broken"}) {
        other->textView()->setText(text);
        group->textViewDidChangeForCellAtIndexPath(row(2));
        EXPECT_EQ(group->selectedIndexes(), Indexes{2}) << text;
        EXPECT_TRUE(fnd::isEqual(group->answer(), texts({text}))) << text;
    }
    group->textViewDidResignResponderForCellAtIndexPath(row(2));
    EXPECT_EQ(group->selectedIndexes(), Indexes{2}) << "the end of the edit keeps the row";

    other->textView()->setText("");
    group->textViewDidChangeForCellAtIndexPath(row(2));
    EXPECT_TRUE(group->selectedIndexes().empty()) << "emptied, the row that needs a text lets go";
    EXPECT_EQ(group->answer(), PLQNullAnswerValue());
    // Five reports: the tap on A, the two texts, the end of the edit, which reports although the
    // text stayed the same, and the emptying.
    EXPECT_EQ(recorder->changes.size(), 5u);
}

TEST_F(PLQTextChoiceCellGroup, SingleChoiceOtherEndOfEditSelectsIt) {
    make(PLQChoiceAnswerStyle::SingleChoice, {plainChoice("A"), requiredOther()}, texts({"A"}));
    group->didSelectCellAtIndexPath(row(1));
    otherRow(1)->textView()->setText("Mine");
    group->textViewDidResignResponderForCellAtIndexPath(row(1));
    // The end of the edit is sent twice on purpose. The second call must leave the row selected
    // with the same answer and not toggle it off.
    group->textViewDidResignResponderForCellAtIndexPath(row(1));
    EXPECT_EQ(group->selectedIndexes(), Indexes{1});
    EXPECT_TRUE(fnd::isEqual(group->answer(), texts({"Mine"})));
}

TEST_F(PLQTextChoiceCellGroup, UnknownAnswersAndForeignIndexPathsAreLeftAlone) {
    // No choice has the value "Zebra", so nothing is selected, and the answer must survive until a
    // real change replaces it.
    make(PLQChoiceAnswerStyle::MultipleChoice, {plainChoice("A"), plainChoice("B")}, texts({"Zebra"}));
    EXPECT_TRUE(group->selectedIndexes().empty());
    EXPECT_TRUE(fnd::isEqual(group->answer(), texts({"Zebra"}))) << "kept as given";

    // Four paths outside the group: the right row in the section before, one past the last of two
    // rows, one before the first, and a row in the section after. Each must give no cell and cause
    // no report.
    for (auto path : {ui::IndexPath::forRow(0, 0), row(2), row(-1), ui::IndexPath::forRow(1, 2)}) {
        EXPECT_FALSE(group->containsIndexPath(path));
        EXPECT_EQ(group->cellAtIndexPath(path, "id"), nullptr);
        group->didSelectCellAtIndexPath(path);
        group->textViewDidResignResponderForCellAtIndexPath(path);
    }
    EXPECT_TRUE(recorder->changes.empty());
    EXPECT_TRUE(fnd::isEqual(group->answer(), texts({"Zebra"})));

    EXPECT_EQ(group->size(), 2u);
    auto first = group->cellAtIndexPath(row(0), "row-0");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reuseIdentifier(), "row-0");
    // The identifier counts only when the row is first made. Later requests return the same cell
    // whatever identifier they pass.
    EXPECT_EQ(group->cellAtIndexPath(row(0), "ignored"), first) << "each row is made once";
}

// The group's rows in a table: the question screen's part played by a small data source.
struct ChoiceTableSource : ui::TableViewDataSource, ui::TableViewDelegate {
    // Has to be set before the table loads, since the row count and the cells are read through it
    // without a null check.
    std::shared_ptr<Group> group;
    long numberOfRows(ui::TableView&, long) override { return long(group->size()); }
    // Rows come from the group and not from the table's reuse queue, so a cell keeps its typed
    // text and its open text view.
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath& indexPath) override {
        return group->cellAtIndexPath(indexPath, "choice-" + std::to_string(indexPath.row));
    }
    // Each row's own fitting height, measured once before the table lays out.
    std::vector<double> heights;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath& indexPath) override {
        // at() throws when a row has not been measured, so the list needs one height per row
        // before the table asks.
        return heights.at(std::size_t(indexPath.row));
    }
};

TEST_F(PLQTextChoiceCellGroup, ATableWithAnOpenOtherRowRendersAsTheReferences) {
    // Built without make(), because this table has a single section and the rows must start at
    // section 0. No delegate is set either, as the reports do not matter here.
    group = std::make_shared<Group>(PLQTextChoiceAnswerFormat::create(
                                        PLQChoiceAnswerStyle::MultipleChoice,
                                        {PLQTextChoice::create("By bike", "Most days", fnd::makeString("bike"), false),
                                         plainChoice("On foot"), requiredOther()}),
                                    texts({"bike"}), ui::IndexPath::forRow(0, 0), false);
    // Opens the text view of the third row. The text and the end of the edit below then select it
    // beside "By bike", which the starting answer selected.
    group->didSelectCellAtIndexPath(ui::IndexPath::forRow(2, 0));
    group->cellAtIndex(2);
    std::dynamic_pointer_cast<PLQChoiceOtherViewCell>(group->cellAtIndex(2))->textView()->setText("By boat");
    group->textViewDidResignResponderForCellAtIndexPath(ui::IndexPath::forRow(2, 0));

    auto window = std::make_shared<uitest::TestWindow>(ui::Rect{0, 0, 360, 300});
    window->setBackgroundColor(ui::Color::systemBackground());
    auto table = ui::TableView::create(window->bounds());
    auto source = std::make_shared<ChoiceTableSource>();
    source->group = group;
    for (std::size_t index = 0; index < group->size(); ++index) {
        // The width of 360, the same as the window's, is held at the highest priority and the
        // height at a low one, so the result is the height the row needs at that width. Measuring
        // has to follow the typing above, since the open text view makes its row taller.
        source->heights.push_back(group->cellAtIndex(index)->systemLayoutSizeFitting({360, 0}, 1000, 50).height);
    }
    // The source already holds the group and all heights at this point, so the table may ask for
    // rows as soon as it is connected.
    table->setDataSource(source);
    table->setDelegate(source);
    window->addSubview(table);
    table->reloadData();
    window->layoutIfNeeded();
    viewstest::expectMatchesLightAndDarkReferences(*window, "choice-table",
                                                   testsupport::sourcePath("tests/Pollaris/Screens/reference"));
}

} // namespace
