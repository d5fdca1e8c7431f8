/*
 * Tests a table step both as a value object, with its copies, equality, archive and row counts,
 * and as the code that fills a table cell for each bullet type. The model tests build a step and
 * query it directly. The cell tests use a fixture that points the main bundle at a temporary
 * directory with two icon images, then send a step and a row through configuredCell and pick the
 * labels and image views out of the content view. Most expected frames depend on the fixed 320 by
 * 120 cell size. The main bundle is shared by the whole process, so the fixture puts the former
 * one back.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQArrayCopyObjects.h"
#include "Pollaris/Common/Model/PLQBodyItem.h"
#include "Pollaris/Common/Model/PLQTableStep.h"
#include "foundation/Array.h"
#include "foundation/Bundle.h"
#include "foundation/Number.h"
#include "support/TempDirectory.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;

// Names are matched to rows by position, so the order given here decides which row gets which
// icon.
std::vector<std::shared_ptr<fnd::String>> names(std::initializer_list<const char*> texts) {
    std::vector<std::shared_ptr<fnd::String>> result;
    for (const char* text : texts) {
        result.push_back(makeString(text));
    }
    return result;
}

// The list is moved into the step, but the item objects in it stay shared with the caller, which
// lets a test compare pointers later.
std::shared_ptr<PLQTableStep> tableStep(std::vector<fnd::Id> items) {
    auto step = PLQTableStep::create("table");
    step->items = std::move(items);
    return step;
}

TEST(PLQTableStepModel, PropertiesTakePartAsTheirTableSays) {
    // isBulleted is the one property whose flags are all false, in line with the next test, where
    // copies and archives lose it. A new property needs a row of its own here.
    testing::expectParticipation(
        [] { return PLQTableStep::create("table"); },
        {
            {"items", fnd::Array::of({makeString("one"), Number::integer(2)}), true, true, true, true},
            {"isBulleted", Number::boolean(true), false, false, false, false},
            {"bulletType", Number::integer(3), true, true, true, true},
            {"bulletIconNames", fnd::Array::of({makeString("star")}), true, true, true, true},
            {"allowsSelection", Number::boolean(true), true, true, true, true},
            {"pinNavigationContainer", Number::boolean(true), true, true, true, true},
        });
}

TEST(PLQTableStepModel, CopiesHoldCopiesOfTheItemsAndDropTheBulletedFlag) {
    auto item = PLQBodyItem::create("Bring your ID", std::nullopt, nullptr, nullptr, PLQBodyItemStyle::text);
    auto step = tableStep({item, makeString("Sign")});
    step->bulletIconNames = names({"star", "heart"});
    step->bulletType = PLQTableStepBulletType::icon;
    step->pinNavigationContainer = true;
    // Set on the source so that the copy and the archive have something to drop. The equality
    // checks below then compare a step with true against one with false.
    step->isBulleted = true;

    auto copy = testing::copyOf(step);
    ASSERT_TRUE(copy->items && copy->bulletIconNames);
    // Different pointers show that the item was copied and not shared; the value comparison after
    // it shows that nothing was lost.
    EXPECT_NE((*copy->items)[0], item) << "each item is copied";
    EXPECT_TRUE((*copy->items)[0]->isEqual(*item));
    EXPECT_EQ(copy->bulletIconNames->size(), 2u);
    EXPECT_TRUE(copy->pinNavigationContainer);
    EXPECT_FALSE(copy->isBulleted);
    EXPECT_TRUE(copy->isEqual(*step));
    // Equal steps need equal hashes, so the hash has to leave out isBulleted just as isEqual does.
    EXPECT_EQ(copy->hash(), step->hash());

    auto restored = testsupport::archiveRoundTrip(step);
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->isBulleted);
    EXPECT_TRUE(restored->isEqual(*step));

    auto bulleted = testing::copyOf(step);
    bulleted->isBulleted = true;
    EXPECT_TRUE(bulleted->isEqual(*step)) << "steps that differ only in isBulleted are equal";
}

TEST(PLQTableStepModel, ArrayCopiesCopyEachElement) {
    std::optional<std::vector<std::shared_ptr<PLQBodyItem>>> none;
    // A list that is absent stays absent and does not turn into an empty one.
    EXPECT_FALSE(PLQArrayCopyObjects(none));
    auto item = PLQBodyItem::horizontalRule();
    // A null element keeps its place: two elements go in and two come out, with null still at
    // index 1, so positions match those of the source.
    auto copies = PLQArrayCopyObjects(std::optional(std::vector<std::shared_ptr<PLQBodyItem>>{item, nullptr}));
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->size(), 2u);
    EXPECT_NE((*copies)[0], item);
    EXPECT_TRUE((*copies)[0]->isEqual(*item));
    EXPECT_FALSE((*copies)[1]);
}

TEST(PLQTableStepModel, OneSectionWithARowPerItem) {
    auto step = tableStep({makeString("a"), makeString("b"), makeString("c")});
    EXPECT_EQ(step->stepViewControllerClass(), "PLQTableStepViewController");
    EXPECT_EQ(step->numberOfSections(), 1);
    EXPECT_EQ(step->numberOfRowsInSection(0), 3);
    EXPECT_EQ(step->customTableViewStyle(), ui::TableViewStyle::plain);
    // The row is an index into items, so row 1 gives "b". The comparison is by value because the
    // expected string is a new object.
    EXPECT_TRUE(step->objectForRowAtIndexPath(ui::IndexPath::forRow(1, 0))->isEqual(*makeString("b")));
    EXPECT_EQ(step->reuseIdentifierForRowAtIndexPath(ui::IndexPath::forRow(2, 0)), "PLQBasicCellReuseIdentifier");
    // A step whose items were never set reports no rows.
    EXPECT_EQ(PLQTableStep::create("empty")->numberOfRowsInSection(0), 0);

    auto table = ui::TableView::create();
    // The identifier registered here must be the one the step returns for its rows, or a table
    // could not dequeue a cell for them.
    step->registerCellsForTableView(*table);
    EXPECT_TRUE(table->dequeueReusableCell("PLQBasicCellReuseIdentifier", ui::IndexPath::forRow(0, 0)));
}

// Cells laid out at a fixed size, with icon images in a bundle of their own.
class PLQTableStepCells : public ::testing::Test {
protected:
    void SetUp() override {
        previousMain_ = fnd::Bundle::main();
        // At scale 1 this is a 4 by 4 pixel image, far smaller than the 40 point icon frame, so
        // that frame cannot come from the size of the image.
        auto image = ui::GraphicsImageRenderer({4, 4}, {.scale = 1}).image([](ui::GraphicsContext& context) {
            context.setFillColor(ui::Color::rgba(0, 0, 1));
            context.fill(ui::Rect(0, 0, 4, 4));
        });
        for (const char* name : {"star.png", "heart.png"}) {
            auto png = image->pngData();
            // The stream is a temporary that closes at the end of the statement, so each file is
            // complete before the bundle is created.
            std::ofstream(directory_.path() / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        }
        fnd::Bundle::setMain(fnd::Bundle::create(directory_.path()));
    }
    // The main bundle outlives the fixture; without this, later tests in the process would look
    // for resources in this test's directory.
    void TearDown() override { fnd::Bundle::setMain(previousMain_); }

    // Without a cell it makes a new one; with a cell it fills that one again, as a table does with
    // reused rows. The first layout gives the content view its size before configureCell runs, and
    // the second applies what configuring changed, so that frames can be read.
    std::shared_ptr<ui::TableViewCell> configuredCell(PLQTableStep& step, long row,
                                                      std::shared_ptr<ui::TableViewCell> cell = nullptr) {
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::defaultStyle, "PLQBasicCellReuseIdentifier");
        }
        cell->setFrame(ui::Rect(0, 0, 320, 120));
        cell->layoutIfNeeded();
        step.configureCell(*cell, ui::IndexPath::forRow(row, 0), *table_);
        cell->layoutIfNeeded();
        return cell;
    }

    // Looks only at direct children of the content view and keeps their order. Views nested deeper
    // are not found, so the counts in the tests are counts of top-level views.
    template <class View> static std::vector<std::shared_ptr<View>> subviewsOf(ui::TableViewCell& cell) {
        std::vector<std::shared_ptr<View>> found;
        for (const auto& subview : cell.contentView()->subviews()) {
            if (auto typed = std::dynamic_pointer_cast<View>(subview)) {
                found.push_back(typed);
            }
        }
        return found;
    }

    // The item's label: the one that is not the row number.
    static std::shared_ptr<ui::Label> textLabel(ui::TableViewCell& cell) {
        // Alignment is the only thing that tells the two labels apart, so this relies on the row
        // number being right aligned and the item text not.
        for (const auto& label : subviewsOf<ui::Label>(cell)) {
            if (label->textAlignment() != ui::TextAlignment::right) {
                return label;
            }
        }
        return nullptr;
    }

    // Lives as long as the fixture, so the images stay in place until TearDown has switched the
    // bundle back.
    testsupport::TempDirectory directory_;
    std::shared_ptr<fnd::Bundle> previousMain_;
    std::shared_ptr<ui::TableView> table_ = ui::TableView::create();
};

TEST_F(PLQTableStepCells, UnbulletedRowsShowTheItemTextInsideTheMargins) {
    auto step = tableStep({makeString("Bring your ID"), Number::integer(42), Number::floating(2.5)});
    // A raw value of 7 has to give the same layout as none: one label, no image view, same frame.
    for (auto type : {PLQTableStepBulletType::none, static_cast<PLQTableStepBulletType>(7)}) {
        step->bulletType = type;
        auto cell = configuredCell(*step, 0);
        ASSERT_EQ(subviewsOf<ui::Label>(*cell).size(), 1u);
        EXPECT_TRUE(subviewsOf<ui::ImageView>(*cell).empty());
        auto label = textLabel(*cell);
        EXPECT_EQ(label->text(), "Bring your ID");
        // Zero means no limit on lines, so long text wraps and is not cut off.
        EXPECT_EQ(label->numberOfLines(), 0);
        // With margins of 24 at the sides and 20 above and below, the label gets 320 - 48 = 272 by
        // 120 - 40 = 80.
        EXPECT_EQ(label->frame(), ui::Rect(24, 20, 320 - 48, 80));
    }
    EXPECT_EQ(textLabel(*configuredCell(*step, 1))->text(), "42");
    EXPECT_EQ(textLabel(*configuredCell(*step, 2))->text(), "2.5");
}

TEST_F(PLQTableStepCells, NumberedRowsShowTheRowNumberBeforeTheText) {
    auto step = tableStep({makeString("a"), makeString("b"), makeString("Third")});
    step->bulletType = PLQTableStepBulletType::number;
    auto cell = configuredCell(*step, 2);
    auto labels = subviewsOf<ui::Label>(*cell);
    ASSERT_EQ(labels.size(), 2u);
    std::shared_ptr<ui::Label> number;
    for (const auto& label : labels) {
        if (label->textAlignment() == ui::TextAlignment::right) {
            number = label;
        }
    }
    ASSERT_TRUE(number);
    // Rows count from zero but are shown from one, so row 2 reads "3.".
    EXPECT_EQ(number->text(), "3.");
    EXPECT_EQ(number->numberOfLines(), 0);
    EXPECT_EQ(number->frame().origin.x, 0);
    // The number fills the 24 points of the side margin, and the text starts 20 points after it,
    // at 44.
    EXPECT_EQ(number->frame().size.width, 24);
    auto text = textLabel(*cell);
    EXPECT_EQ(text->text(), "Third");
    EXPECT_EQ(number->frame().origin.y, text->frame().origin.y);
    EXPECT_EQ(text->frame().origin.x, 44);
}

TEST_F(PLQTableStepCells, CircleBulletsSitByWhetherIconNamesArePresent) {
    auto step = tableStep({makeString("a")});
    step->bulletType = PLQTableStepBulletType::circle;
    auto cell = configuredCell(*step, 0);
    auto images = subviewsOf<ui::ImageView>(*cell);
    ASSERT_EQ(images.size(), 1u);
    // Without icon names the 8 point dot is moved in by 4 points both ways from the margins at 24
    // and 20.
    EXPECT_EQ(images[0]->frame(), ui::Rect(28, 24, 8, 8));
    EXPECT_EQ(textLabel(*cell)->frame().origin.x, 28 + 8 + 20);
    ASSERT_TRUE(images[0]->image());
    // A template image is drawn in the tint colour, using only its alpha.
    EXPECT_EQ(images[0]->image()->renderingMode(), ui::Image::RenderingMode::alwaysTemplate);
    EXPECT_EQ(images[0]->image()->size(), (ui::Size{8, 8}));
    // The size is in points, so at a screen scale of 2 the dot is 16 pixels wide.
    EXPECT_EQ(images[0]->image()->scale(), ui::Screen::main().scale());

    // The type is still circle. The mere presence of names puts the dot back at the plain margins,
    // 24 and 20.
    step->bulletIconNames = names({"star"});
    images = subviewsOf<ui::ImageView>(*configuredCell(*step, 0));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->frame(), ui::Rect(24, 20, 8, 8));
}

TEST_F(PLQTableStepCells, IconBulletsFollowTheNamesAndFallBackToNoBullet) {
    auto step = tableStep({makeString("a"), makeString("b"), makeString("c"), makeString("d")});
    step->bulletType = PLQTableStepBulletType::icon;
    step->bulletIconNames = names({"star", "heart", "missing"});
    auto first = configuredCell(*step, 0);
    auto images = subviewsOf<ui::ImageView>(*first);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->frame(), ui::Rect(24, 20, 40, 40));
    EXPECT_EQ(images[0]->image()->renderingMode(), ui::Image::RenderingMode::alwaysTemplate);
    // Margin 24, icon 40 and gap 20 put the text at 84.
    EXPECT_EQ(textLabel(*first)->frame().origin.x, 84);

    // A name without an image, and a row beyond the names, show the text at the edge margin.
    for (long row : {2L, 3L}) {
        SCOPED_TRACE(row);
        auto cell = configuredCell(*step, row);
        EXPECT_TRUE(subviewsOf<ui::ImageView>(*cell).empty());
        EXPECT_EQ(textLabel(*cell)->frame().origin.x, 24);
    }

    // Icon bullets need names.
    step->bulletIconNames.reset();
    EXPECT_TRUE(subviewsOf<ui::ImageView>(*configuredCell(*step, 0)).empty());
}

TEST_F(PLQTableStepCells, ReconfiguredCellsKeepOneLabelAndOneBullet) {
    auto step = tableStep({makeString("a"), makeString("b")});
    step->bulletType = PLQTableStepBulletType::circle;
    auto cell = configuredCell(*step, 0);
    // The same cell is filled again for another row, so the views of row 0 have to go first;
    // otherwise there would be two labels and two dots.
    configuredCell(*step, 1, cell);
    EXPECT_EQ(subviewsOf<ui::Label>(*cell).size(), 1u);
    EXPECT_EQ(subviewsOf<ui::ImageView>(*cell).size(), 1u);
    EXPECT_EQ(textLabel(*cell)->text(), "b");

    // Changing the type on a used cell must also clear the old kind of bullet: the dot goes and
    // the number label joins the text label.
    step->bulletType = PLQTableStepBulletType::number;
    configuredCell(*step, 1, cell);
    EXPECT_EQ(subviewsOf<ui::Label>(*cell).size(), 2u);
    EXPECT_TRUE(subviewsOf<ui::ImageView>(*cell).empty());
}

TEST_F(PLQTableStepCells, RowsTakeTheHeightOfTheirContent) {
    auto step = tableStep({makeString("a")});
    step->bulletType = PLQTableStepBulletType::icon;
    step->bulletIconNames = names({"star"});
    auto cell = ui::TableViewCell::create();
    cell->setFrame(ui::Rect(0, 0, 320, 200));
    cell->layoutIfNeeded();
    step->configureCell(*cell, ui::IndexPath::forRow(0, 0), *table_);
    // The icon's 40 points and both margins are more than one line of text with its margins.
    EXPECT_DOUBLE_EQ(cell->fittingHeight(320), 80);

    step->bulletType = PLQTableStepBulletType::none;
    step->configureCell(*cell, ui::IndexPath::forRow(0, 0), *table_);
    double oneLine = cell->fittingHeight(320);
    // The two margins alone take 40, so one line of text lands between 40 and 80. A leftover icon
    // from the first configuration would keep the height at 80.
    EXPECT_GT(oneLine, 40);
    EXPECT_LT(oneLine, 80);
}

TEST(PLQTableStepModel, CircleImageIsSharedAndResizingDrawsAtScaleOne) {
    auto first = PLQTableStep::create("a");
    auto second = PLQTableStep::create("b");
    auto circle = first->circleImage();
    // Compared as pointers: both steps hand out one and the same image object.
    EXPECT_EQ(second->circleImage(), circle);
    // A light grey dot in the middle, transparent corners.
    const auto& bitmap = circle->bitmap();
    EXPECT_EQ(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2).alpha, 255);
    EXPECT_EQ(bitmap.pixel(0, 0).alpha, 0);

    auto resized = PLQTableStep::resizeImage(circle, {20, 10});
    // At scale 1 points equal pixels, so the bitmap is exactly 20 by 10 on any screen. The circle
    // is square, so its proportions are not kept.
    EXPECT_EQ(resized->scale(), 1);
    EXPECT_EQ(resized->bitmap().width(), 20);
    EXPECT_EQ(resized->bitmap().height(), 10);
}

} // namespace
} // namespace pollaris
