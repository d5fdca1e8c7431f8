/*
 * Checks that a view fitted at a required width gets the height its wrapped text needs at that
 * width, whatever width it was laid out or fitted at before. The expected height comes from the
 * label's own measurement plus the margins, so no font-dependent number is written down. The same
 * card is fitted alone, fitted again after its content changes, and used as a section header and
 * as a table header view. Tables of text rows are compared with each other at two widths.
 */
#include "support/ViewTestSupport.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ui;

namespace {

const std::string wrappingParagraph =
    "Wrapped text takes as many lines as the width it is given leaves it, so its height "
    "follows the width the view gets, not the one it had before.";

std::shared_ptr<Label> wrappingLabel() {
    auto label = Label::create();
    // Zero lifts the limit on the number of lines; with a limit the height would stop following
    // the width.
    label->setNumberOfLines(0);
    label->setText(wrappingParagraph);
    // Otherwise the autoresizing mask would become constraints of its own and conflict with the
    // ones the tests activate.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

// A view with a wrapped label pinned 8 from its top and bottom and 16 from its sides.
struct WrappedCard {
    std::shared_ptr<View> view = View::create();
    std::shared_ptr<Label> label = wrappingLabel();

    WrappedCard() {
        view->addSubview(label);
        LayoutConstraint::activate({
            label->topAnchor().constraintEqualTo(view->topAnchor(), 8),
            label->bottomAnchor().constraintEqualTo(view->bottomAnchor(), -8),
            label->leadingAnchor().constraintEqualTo(view->leadingAnchor(), 16),
            label->trailingAnchor().constraintEqualTo(view->trailingAnchor(), -16),
        });
    }
    // What the label's own measurement says the card needs at a width.
    double expectedHeight(double width) const { return label->sizeThatFits({width - 32, 0}).height + 16; }
    // The width is required while the height has only the fitting-size priority, so the target
    // height of 0 gives way to the constraints and the result is the smallest height that
    // satisfies them at this width.
    double fittedHeight(double width) {
        return view->systemLayoutSizeFitting({width, 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel)
            .height;
    }
    // Gives the card a real frame first, so that a later fitting at another width starts from an
    // earlier layout.
    void layOut(double width) {
        view->setFrame(Rect(0, 0, width, 400));
        view->layoutIfNeeded();
    }
};

// The paragraph does not reach a width of 10000, so it stays on one line and this is the height of
// a single line.
double oneLineHeight() {
    return wrappingLabel()->sizeThatFits({10000, 0}).height;
}

struct WrappedFittingCase {
    const char* name;
    double laidOutAt;     // 0: never laid out
    double fittedFirstAt; // 0: fitted only once
    // The width under test. Where a case has an earlier width, this one differs from it, so a
    // height kept from before would not match.
    double width;
};

class FittingWrappedText : public testing::TestWithParam<WrappedFittingCase> {};

} // namespace

TEST_P(FittingWrappedText, MeasuresTheTextAtTheWidthItWillGet) {
    const WrappedFittingCase& c = GetParam();
    WrappedCard card;
    if (c.laidOutAt > 0) {
        card.layOut(c.laidOutAt);
    }
    if (c.fittedFirstAt > 0) {
        EXPECT_EQ(card.fittedHeight(c.fittedFirstAt), card.expectedHeight(c.fittedFirstAt));
    }
    double expected = card.expectedHeight(c.width);
    // Guards the test itself: with fewer lines, two widths could give the same height and a stale
    // measurement would pass. The 16 is the card's top and bottom margin, 8 each.
    ASSERT_GT(expected, 2 * oneLineHeight() + 16) << "the text wraps to three lines or more";
    EXPECT_EQ(card.fittedHeight(c.width), expected);
    // The fitting solve leaves the view as it was.
    EXPECT_EQ(card.view->bounds().width(), c.laidOutAt);
}

// The case names become the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FittingWrappedText,
                         testing::Values(WrappedFittingCase{"fresh", 0, 0, 375},
                                         WrappedFittingCase{"afterLayout", 375, 0, 200},
                                         WrappedFittingCase{"narrower", 0, 375, 250},
                                         WrappedFittingCase{"wider", 0, 200, 375},
                                         WrappedFittingCase{"laidOutNarrowerFittedWider", 200, 0, 375}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FittingWrappedText, ALabelThatHugsItsLinesTakesTheWidthOfTheLongest) {
    auto view = View::create();
    auto label = wrappingLabel();
    view->addSubview(label);
    LayoutConstraint::activate({
        label->topAnchor().constraintEqualTo(view->topAnchor()),
        label->bottomAnchor().constraintEqualTo(view->bottomAnchor()),
        label->leadingAnchor().constraintEqualTo(view->leadingAnchor()),
        label->trailingAnchor().constraintLessThanOrEqualTo(view->trailingAnchor()),
    });
    // The trailing edge is only bounded, so the label may end up narrower than 300. Its height
    // must still be that of the text wrapped at 300.
    Size fitted = view->systemLayoutSizeFitting({300, 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel);
    EXPECT_EQ(fitted.height, label->sizeThatFits({300, 0}).height);
}

// A view fitted again (a reused cell) follows what changed in it since: its text, its font, its subviews.
TEST(FittingWrappedText, AViewFittedAgainFollowsItsNewContent) {
    WrappedCard card;
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes add up on one card, so their order matters: the larger font meets the short
    // text, the long text then returns in that larger font, and the smaller font shrinks it. Each
    // step has to alter the height at 320.
    const Change changes[] = {
        {"short text", [&] { card.label->setText("Short"); }},
        {"larger font", [&] { card.label->setFont(Font::systemFont(30)); }},
        {"long text again", [&] { card.label->setText(wrappingParagraph); }},
        {"smaller font", [&] { card.label->setFont(Font::systemFont(12)); }},
    };
    EXPECT_EQ(card.fittedHeight(320), card.expectedHeight(320));
    for (const Change& change : changes) {
        // Fitting just before the change makes sure there is an earlier result that could wrongly
        // be used again.
        double before = card.fittedHeight(320);
        change.apply();
        EXPECT_NE(card.fittedHeight(320), before) << change.what;
        EXPECT_EQ(card.fittedHeight(320), card.expectedHeight(320)) << change.what;
        // A second width after the same change shows that the height just found at 320 is not
        // given out for 250.
        EXPECT_EQ(card.fittedHeight(250), card.expectedHeight(250)) << change.what;
    }
    // Its label gone, the card fits as an empty view does.
    card.label->removeFromSuperview();
    EXPECT_EQ(card.fittedHeight(320),
              View::create()
                  ->systemLayoutSizeFitting({320, 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel)
                  .height);
}

namespace {

// Rows of wrapped text in a table, with a plain view as the section header.
class WrappedTableRows : public TableViewDataSource, public TableViewDelegate {
public:
    long numberOfSections(TableView&) override { return 1; }
    long numberOfRows(TableView&, long) override { return 3; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& path) override {
        auto cell = table.dequeueReusableCell("text", path);
        // Both properties are set on every call, because a dequeued cell may still hold the text
        // of another row.
        cell->textLabel()->setNumberOfLines(0);
        cell->textLabel()->setText(path.row == 1 ? "Short" : wrappingParagraph);
        return cell;
    }
    // The card is a temporary, but the returned pointer shares ownership of its view and keeps it
    // alive.
    std::shared_ptr<View> viewForHeader(TableView&, long) override { return WrappedCard().view; }
};

struct WrappedTableFixture {
    std::shared_ptr<uitest::TestWindow> window;
    std::shared_ptr<TableView> table = TableView::create(Rect(), TableViewStyle::plain);
    std::shared_ptr<WrappedTableRows> rows = std::make_shared<WrappedTableRows>();

    explicit WrappedTableFixture(double width) : window(std::make_shared<uitest::TestWindow>(Rect(0, 0, width, 800))) {
        table->setFrame(window->bounds());
        table->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::never);
        // The registration has to come before the table asks for its rows, since cellForRow
        // dequeues by this identifier.
        table->registerCell("text", [](const std::string& identifier) {
            return TableViewCell::create(TableViewCellStyle::defaultStyle, identifier);
        });
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->layoutIfNeeded();
    }
    // The table copies the window's bounds, so the window must be resized first.
    void resize(double width) {
        window->setFrame(Rect(0, 0, width, 800));
        table->setFrame(window->bounds());
        window->layoutIfNeeded();
    }
    // The header comes first, so row n is at index n + 1 and the short row 1 is at index 2.
    std::vector<double> heights() {
        std::vector<double> result{table->rectForHeader(0).height()};
        for (long row = 0; row < 3; ++row) {
            result.push_back(table->rectForRow({0, row}).height());
        }
        return result;
    }
};

} // namespace

TEST(FittingWrappedText, TableRowsAndHeaderViewsMeasureAtTheTablesWidth) {
    WrappedTableFixture table(375);
    auto heights = table.heights();
    EXPECT_EQ(heights[0], WrappedCard().expectedHeight(375)) << "a plain view as the header";
    auto cell = table.table->cellForRow({0, 0});
    ASSERT_TRUE(cell);
    double textWidth = cell->textLabel()->frame().width();
    EXPECT_EQ(cell->textLabel()->frame().height(), cell->textLabel()->sizeThatFits({textWidth, 0}).height)
        << "the label gets all its lines";
    EXPECT_EQ(heights[2], TableView::defaultRowHeight) << "a short row keeps the standard height\n"
                                                       << describeTree(*table.window);
    EXPECT_GT(heights[0], 2 * oneLineHeight() + 16);
}

TEST(FittingWrappedText, TableRowsMeasureAgainWhenTheTablesWidthChanges) {
    // The first two tables only ever have one width and serve as references for the third, which
    // moves between both widths.
    WrappedTableFixture narrow(250), wide(375), changing(375);
    ASSERT_NE(narrow.heights(), wide.heights());
    changing.resize(250);
    EXPECT_EQ(changing.heights(), narrow.heights()) << "narrowed";
    changing.resize(375);
    EXPECT_EQ(changing.heights(), wide.heights()) << "widened again";
}

TEST(FittingWrappedText, ATableHeaderViewFitsAtTheTablesWidth) {
    WrappedTableFixture fixture(320);
    WrappedCard header;
    double width = fixture.table->bounds().width();
    double height = header.fittedHeight(width);
    // The fitted height goes into the frame before the view is handed to the table; the last check
    // expects the first section header to start right below it.
    header.view->setFrame(Rect(0, 0, width, height));
    fixture.table->setTableHeaderView(header.view);
    fixture.window->layoutIfNeeded();
    EXPECT_EQ(height, header.expectedHeight(320));
    EXPECT_EQ(header.label->frame().height(), height - 16) << "all its lines show";
    EXPECT_EQ(fixture.table->rectForHeader(0).minY(), height);
}
