/*
 * Checks how a choice row turns its texts, card flags and selection into constraints, layers and a
 * check image. Much of that work happens during layout, so the tests set properties, force a
 * layout pass on the window and then read frames and layers. Keeping a pointer to the content mask
 * layer is how they tell a rebuilt card from a kept one. The flash test also replaces the clock,
 * since a running flash holds back the rebuild.
 */
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQChoiceViewCell.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "ui/StackView.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// A row in a window, laid out at the window's width with its own height.
struct ChoiceRowFixture {
    // The width of 390 is the base for the horizontal positions expected below; the height only
    // has to be large enough.
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 390, 400));

    // Pins the leading, trailing and top edges and leaves the bottom free, so the row's height
    // comes from its own content. Several rows placed in one window overlap at the top, which does
    // not matter because only their frames are compared.
    template <class Row> std::shared_ptr<Row> place(std::shared_ptr<Row> row) {
        // Without this the autoresizing mask would add constraints of its own that conflict with
        // the anchors below.
        row->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(row);
        ui::LayoutConstraint::activate({row->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                        row->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
                                        row->topAnchor().constraintEqualTo(window->topAnchor())});
        return row;
    }
};

TEST(ChoiceRows, TextsMakeTheRowsConstraints) {
    ChoiceRowFixture f;
    auto empty = f.place(PLQChoiceViewCell::create());
    // With neither text there is nothing to lay out: no container constraints are made, and no
    // primary label either.
    empty->setPrimaryText(std::nullopt);
    empty->setDetailText(std::nullopt);
    EXPECT_TRUE(empty->containerConstraints().empty());
    EXPECT_FALSE(empty->primaryLabel());

    auto detailOnly = f.place(PLQChoiceViewCell::create());
    detailOnly->setDetailText("Only a detail");
    f.window->layoutIfNeeded();
    EXPECT_FALSE(detailOnly->primaryLabel());
    EXPECT_DOUBLE_EQ(detailOnly->detailLabel()->frame().minY(), 14);
    EXPECT_DOUBLE_EQ(detailOnly->detailLabel()->frame().minX(), PLQSurveyItemMargin);
    // A margin of 14 sits above and below the text, so a label 20 high would give a container of
    // 14 + 20 + 14 = 48.
    EXPECT_DOUBLE_EQ(detailOnly->containerView()->frame().height(), detailOnly->detailLabel()->frame().maxY() + 14);
    EXPECT_DOUBLE_EQ(detailOnly->frame().height(), detailOnly->containerView()->frame().height());

    auto both = f.place(PLQChoiceViewCell::create());
    both->setPrimaryText("Yes");
    both->setDetailText("I agree");
    f.window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(both->detailLabel()->frame().minY(), both->primaryLabel()->frame().maxY());
    auto check = both->checkView()->frame();
    // The check mark ends at 390 - 16 = 374, and the primary label stops 10 before the check mark
    // begins.
    EXPECT_DOUBLE_EQ(check.maxX(), 390 - 16);
    EXPECT_DOUBLE_EQ(check.midY(), both->containerView()->bounds().midY());
    EXPECT_DOUBLE_EQ(both->primaryLabel()->frame().maxX(), check.minX() - 10);
}

TEST(ChoiceRows, CardCornersFollowThePlaceInTheSection) {
    struct Case {
        bool last, firstWithoutTitle;
        unsigned corners;
        bool separatorLine;
    };
    // A row that is both first and last rounds all four corners, and a row that is only one of
    // them rounds just its outer side. The separator line is expected only when both flags are
    // false.
    for (const Case& c :
         {Case{true, true, ui::allCorners, false}, Case{true, false, ui::bottomLeft | ui::bottomRight, false},
          Case{false, true, ui::topLeft | ui::topRight, false}, Case{false, false, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << "last " << c.last << " first " << c.firstWithoutTitle);
        ChoiceRowFixture f;
        auto row = f.place(PLQChoiceViewCell::create());
        row->setPrimaryText("A choice");
        row->setUseCardView(true);
        row->setIsLastItem(c.last);
        row->setIsFirstItemInSectionWithoutTitle(c.firstWithoutTitle);
        f.window->layoutIfNeeded();
        EXPECT_EQ(row->roundedCorners(), c.corners);
        ASSERT_TRUE(row->contentMaskLayer());
        // The front of the sublayer list is drawn first, so the card background lies behind the
        // rest of the container's content.
        EXPECT_EQ(row->containerView()->layer()->sublayers().front(), row->contentMaskLayer());
        // The line layer is there in all four cases; a null path is what means that no line is
        // drawn.
        EXPECT_EQ(bool(row->lineLayer()->path()), c.separatorLine);
        double margin = PLQCardLeftRightMarginForWindow(f.window);
        EXPECT_DOUBLE_EQ(row->containerView()->frame().minX(), margin);
        if (c.separatorLine) {
            auto line = row->lineLayer()->path()->bounds();
            EXPECT_DOUBLE_EQ(line.minX(), 16);
            EXPECT_DOUBLE_EQ(line.height(), 0.5);
        }
    }
}

TEST(ChoiceRows, CardStyleOffKeepsTheMarginsAndStopsRebuilding) {
    ChoiceRowFixture f;
    auto row = f.place(PLQChoiceViewCell::create());
    row->setPrimaryText("A choice");
    row->setUseCardView(true);
    f.window->layoutIfNeeded();
    // Kept so that identity can show whether a later layout replaced the layer.
    auto built = row->contentMaskLayer();
    row->setUseCardView(false);
    // Forces a real layout pass; without it an unchanged layer would say nothing about rebuilding.
    row->setNeedsLayout();
    f.window->layoutIfNeeded();
    EXPECT_EQ(row->contentMaskLayer(), built) << "kept, not rebuilt";
    EXPECT_EQ(row->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(row->selectionStyle(), ui::TableViewCellSelectionStyle::none);
    EXPECT_DOUBLE_EQ(row->containerView()->frame().minX(), PLQCardLeftRightMarginForWindow(f.window));
}

// The grey of the card's other rows, in the light and the dark, on the screen and on a sheet above it.
TEST(ChoiceRows, TheFillIsTheCardGreyOfTheOtherRows) {
    ChoiceRowFixture f;
    auto row = f.place(PLQChoiceViewCell::create());
    row->setPrimaryText("A choice");
    row->setUseCardView(true);
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        for (auto level : {ui::UserInterfaceLevel::base, ui::UserInterfaceLevel::elevated}) {
            auto traits = ui::TraitCollection::current();
            traits.userInterfaceStyle = style;
            traits.userInterfaceLevel = level;
            f.window->setOverrideTraitCollection(traits);
            // The card layers are refreshed during layout, so a pass is needed after the traits
            // change and before the layer's fill is read.
            row->setNeedsLayout();
            f.window->layoutIfNeeded();
            const auto card = ui::Color::secondarySystemGroupedBackground().resolved(row->traitCollection());
            // Both colours are dynamic, so they are resolved against the same traits before being
            // compared.
            EXPECT_EQ(row->fillColor().resolved(row->traitCollection()), card);
            ASSERT_TRUE(row->foreLayer()->fillColor());
            EXPECT_EQ(row->foreLayer()->fillColor()->resolved(row->traitCollection()), card);
        }
    }
    // The loops end on dark and elevated. Lowering only the level in this copy shows that the fill
    // is still a dynamic colour: it resolves to the base dark grey although the row was last laid
    // out as elevated.
    auto traits = f.window->traitCollection();
    traits.userInterfaceLevel = ui::UserInterfaceLevel::base;
    EXPECT_EQ(row->fillColor().resolved(traits), ui::Color::rgba(28 / 255.0, 28 / 255.0, 30 / 255.0, 1));
}

TEST(ChoiceRows, AFlashPostponesLayerRebuildsUntilItStops) {
    // The manual clock has to be in force before the flash starts, so that the flash ends only
    // when the test moves time on.
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    ChoiceRowFixture f;
    auto row = f.place(PLQChoiceViewCell::create());
    row->setPrimaryText("A choice");
    row->setUseCardView(true);
    f.window->layoutIfNeeded();
    auto before = row->contentMaskLayer();
    // With the second argument true the check image changes at once and the flash begins; compare
    // the one-argument setter, which waits for a layout.
    row->setCellSelected(true, true);
    ASSERT_TRUE(row->animationLayer());
    auto flash = std::dynamic_pointer_cast<ui::BasicAnimation>(row->animationLayer()->animation("backgroundColor"));
    ASSERT_TRUE(flash);
    EXPECT_DOUBLE_EQ(flash->duration, 0.45);
    EXPECT_EQ(row->checkView()->image(), row->checkView()->checkedImage());
    row->setNeedsLayout();
    f.window->layoutIfNeeded();
    EXPECT_EQ(row->contentMaskLayer(), before) << "no rebuild during the flash";

    // Half a second passes the 0.45 second duration, and draining the main loop then runs whatever
    // is queued there. The test asks for no further layout, so the new mask layer must come from
    // the end of the flash itself.
    clock.advance(dispatch::Seconds(0.5));
    dispatch::drainMain();
    EXPECT_FALSE(row->animationLayer());
    EXPECT_NE(row->contentMaskLayer(), before) << "rebuilt when it stopped";
}

TEST(ChoiceRows, TheOtherRowLaysOutLikeAPlainRowWithItsTextViewHidden) {
    ChoiceRowFixture f;
    // Both rows share the window's width and the same text, so their frames can be compared
    // directly.
    auto plain = f.place(PLQChoiceViewCell::create());
    plain->setPrimaryText("Something else");
    auto other = PLQChoiceOtherViewCell::create();
    f.place(other);
    other->setPrimaryText("Something else");
    // A hidden text view must take no space at all, neither its height nor the gap above it, or
    // the two heights would differ.
    other->hideTextView(true);
    f.window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(other->frame().height(), plain->frame().height());
    EXPECT_EQ(other->primaryLabel()->frame(), plain->primaryLabel()->frame());

    other->hideTextView(false);
    f.window->layoutIfNeeded();
    auto text = other->textView()->frame();
    EXPECT_GE(text.height(), 100);
    EXPECT_DOUBLE_EQ(text.minY(), other->primaryLabel()->frame().maxY() + 20);
    // Below the label come a gap of 20, the text view of at least 100 and a margin of 14, which
    // makes at least 134.
    EXPECT_DOUBLE_EQ(other->containerView()->frame().height(), text.maxY() + 14);
}

TEST(ChoiceRows, ThePlainSelectionSetterWaitsForTheNextLayout) {
    ChoiceRowFixture f;
    auto row = f.place(PLQChoiceViewCell::create());
    row->setPrimaryText("A choice");
    f.window->layoutIfNeeded();
    auto unchecked = row->checkView()->image();
    row->setCellSelected(true);
    EXPECT_EQ(row->checkView()->image(), unchecked);
    // The selection is already stored at this point, but the check image catches up only in this
    // pass.
    row->setNeedsLayout();
    f.window->layoutIfNeeded();
    EXPECT_EQ(row->checkView()->image(), row->checkView()->checkedImage());
}

TEST(ChoiceRows, ACardOfThreeRowsRendersAsTheReference) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 360, 190));
    window->setBackgroundColor(ui::Color::systemGroupedBackground());
    // The stack view gives the rows their vertical positions, so their heights again follow from
    // their texts.
    auto column = ui::StackView::create();
    column->setAxis(ui::LayoutAxis::vertical);
    column->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(column);
    ui::LayoutConstraint::activate({column->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                    column->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
                                    column->topAnchor().constraintEqualTo(window->topAnchor(), 10)});
    const char* titles[] = {"Every day", "Once a week", "Rarely"};
    for (int i = 0; i < 3; ++i) {
        auto row = PLQChoiceViewCell::create();
        row->setPrimaryText(titles[i]);
        // The detail text makes the middle row taller, so the picture covers rows of unequal
        // height.
        if (i == 1) {
            row->setDetailText("Most people choose this");
        }
        column->addArrangedSubview(row);
        // The flags give the first row rounded top corners, the middle one square corners and a
        // separator, and the last one rounded bottom corners. Selection uses the setter that waits
        // for layout, which is enough because nothing has been laid out yet.
        row->setUseCardView(true);
        row->setIsFirstItemInSectionWithoutTitle(i == 0);
        row->setIsLastItem(i == 2);
        row->setCellSelected(i == 1);
    }
    viewstest::expectMatchesLightAndDarkReferences(*window, "choice-rows");
}

} // namespace
