/*
 * Drives controls and small display views by simulated taps and by setters, then checks values,
 * events, accessibility text and rendered pixels. Interactive controls sit in a test window where
 * the tap has to find them, while a counter attached through countChanges separates changes made
 * by the user from those made in code. Appearance is checked by rendering a view or a whole window
 * to an image and sampling pixels away from edges. Toolbar tests look up the view that stands for
 * an item and must lay the window out before they read its frame.
 */
#include "support/ViewTestSupport.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ProgressView.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/Toolbar.h"
#include "ui/ViewRenderer.h"
#include "ui/VisualEffectView.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Counts the value-changed events a control sends.
std::shared_ptr<int> countChanges(Control& control) {
    // The action holds its own share of the counter, so the count stays valid whichever of control
    // and test lets go first.
    auto count = std::make_shared<int>(0);
    control.addAction(Action("changed", [count] { ++*count; }), ControlEvents::valueChanged);
    return count;
}

TEST(Switch, ATapFlipsItAndSendsValueChangedCodeDoesNot) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 100, 100));
    auto toggle = std::make_shared<Switch>(Rect(10, 10, 0, 0));
    window->addSubview(toggle);
    auto changes = countChanges(*toggle);
    // The frame was given no size; the switch brings its own.
    EXPECT_EQ(toggle->frame().size, (Size{51, 31}));

    EXPECT_TRUE(simulateTap(*toggle));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->accessibilityValue(), "1");
    // A change from code is silent: the count stays at the 1 that the tap made.
    toggle->setOn(false);
    EXPECT_EQ(*changes, 1);
    toggle->setEnabled(false);
    EXPECT_FALSE(simulateTap(*toggle));
    EXPECT_FALSE(toggle->isOn());

    toggle->setEnabled(true);
    // The switch must be on here, because the tint sampled below colours the track only in that
    // state.
    toggle->setOn(true);
    toggle->setOnTintColor(Color::rgba(0, 0, 1));
    auto image = renderToImage(*toggle);
    EXPECT_EQ(image->bitmap().pixel(4, 15), (Bitmap::Pixel{0, 0, 255, 255})); // the track, left of the thumb
}

TEST(Slider, ClampsItsValueAndMovesToATap) {
    auto slider = std::make_shared<Slider>(Rect(0, 0, 228, 31));
    slider->setMinimumValue(10);
    slider->setMaximumValue(20);
    EXPECT_EQ(slider->value(), 10); // pulled up by the new minimum
    struct Case {
        float set, expected;
    };
    for (Case c : {Case{15, 15}, Case{-3, 10}, Case{25, 20}}) {
        slider->setValue(c.set);
        EXPECT_EQ(slider->value(), c.expected) << c.set;
    }
    auto changes = countChanges(*slider);
    // The thumb's centre travels from 14 to 214 in a width of 228, so x 64 is (64 - 14) / 200 =
    // 0.25 of the way, and 10 + 0.25 * 10 gives 12.5.
    slider->handleTap({14 + 50, 15}); // a quarter along the 200-point travel of the thumb's centre
    EXPECT_FLOAT_EQ(slider->value(), 12.5f);
    slider->handleTap({14 + 50, 15}); // the same place: no change to report
    EXPECT_EQ(*changes, 1);
    // The percentage is the position within the range, (12.5 - 10) / (20 - 10), not the value
    // itself.
    EXPECT_EQ(slider->accessibilityValue(), "25%");
    slider->setMaximumValue(5); // below the minimum: both bounds and the value follow
    EXPECT_EQ(slider->minimumValue(), 5);
    EXPECT_EQ(slider->value(), 5);
}

TEST(SegmentedControl, ATapSelectsTheSegmentUnderItAndReportsAChange) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 400, 100));
    auto control = std::make_shared<SegmentedControl>(std::vector<std::string>{"Day", "Week", "Month"});
    control->setFrame(Rect(0, 0, 300, 32));
    window->addSubview(control);
    auto changes = countChanges(*control);
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::noSegment);

    // The taps count on segments of equal width, 300 / 3 = 100 points each: x 150 and 160 fall in
    // index 1, x 250 in index 2. Tapping the window also checks that hit testing finds the
    // control.
    EXPECT_EQ(simulateTap(*window, {150, 16}), control);
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    simulateTap(*window, {160, 16}); // the selected one again
    EXPECT_EQ(*changes, 1);
    // Disables the segment at index 2 alone; the control still takes taps, but this one changes
    // neither the selection nor the count.
    control->setEnabled(false, 2);
    simulateTap(*window, {250, 16});
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    EXPECT_EQ(*changes, 1);

    control->insertSegment("Year", 0); // the selection moves with its segment
    EXPECT_EQ(control->selectedSegmentIndex(), 2);
    EXPECT_EQ(control->titleForSegment(2), "Week");
    // Index 2 is now the selected "Week"; removing it clears the selection instead of passing it
    // to a neighbour.
    control->removeSegment(2);
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::noSegment);
    // Three segments are left, so 7 is out of range and selects nothing.
    control->setSelectedSegmentIndex(7);
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::noSegment);

    control->setMomentary(true);
    simulateTap(*window, {10, 16});
    // Only the tap on "Week" and this momentary tap count; inserting, removing and selecting from
    // code sent no event.
    EXPECT_EQ(*changes, 2);
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::noSegment);
}

TEST(ProgressView, ClampsItsProgressAndFillsThatShare) {
    auto progress = std::make_shared<ProgressView>(Rect(0, 0, 100, 4));
    progress->setProgressTintColor(Color::rgba(1, 0, 0));
    progress->setTrackTintColor(Color::rgba(0, 0, 1));
    progress->setProgress(1.5f);
    EXPECT_EQ(progress->progress(), 1);
    progress->setProgress(0.3f);
    auto image = renderToImage(*progress);
    // A share of 0.3 fills 30 of the 100 points, so the samples at 25 and 35 lie 5 points to each
    // side of the boundary.
    EXPECT_EQ(image->bitmap().pixel(25, 2), (Bitmap::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(image->bitmap().pixel(35, 2), (Bitmap::Pixel{0, 0, 255, 255}));
    EXPECT_EQ(progress->accessibilityValue(), "30%");
}

TEST(ActivityIndicatorView, HidesWhileStoppedWhenAskedTo) {
    ActivityIndicatorView spinner(ActivityIndicatorView::Style::large);
    EXPECT_EQ(spinner.bounds().size, (Size{37, 37}));
    // Not animating yet and hiding when stopped by default, so it starts hidden.
    EXPECT_TRUE(spinner.isHidden());
    spinner.startAnimating();
    EXPECT_TRUE(spinner.isAnimating());
    EXPECT_FALSE(spinner.isHidden());
    // Has to come before the stop, which would otherwise hide the spinner again.
    spinner.setHidesWhenStopped(false);
    spinner.stopAnimating();
    EXPECT_FALSE(spinner.isHidden());
}

TEST(VisualEffectView, ItsContentViewFillsItAndTheBlurFollowsTheStyle) {
    auto view = std::make_shared<VisualEffectView>(BlurEffect{BlurEffect::Style::systemMaterial});
    view->setFrame(Rect(0, 0, 100, 50));
    auto label = View::create(Rect(0, 0, 10, 10));
    view->contentView()->addSubview(label);
    view->setFrame(Rect(0, 0, 200, 80));
    // The content view follows the second resize too, from 100 by 50 to 200 by 80.
    EXPECT_EQ(view->contentView()->frame(), Rect(0, 0, 200, 80));

    // Starting from the current traits leaves the interface style as the only thing set
    // differently.
    TraitCollection dark = TraitCollection::current();
    dark.userInterfaceStyle = UserInterfaceStyle::dark;
    view->setOverrideTraitCollection(dark);
    auto darkPixel = renderToImage(*view)->bitmap().pixel(50, 40);
    // Clearing the override returns the view to its inherited style, which the brightness check
    // below expects to be light.
    view->setOverrideTraitCollection(std::nullopt);
    auto lightPixel = renderToImage(*view)->bitmap().pixel(50, 40);
    EXPECT_LT(darkPixel.red, 60);
    EXPECT_GT(lightPixel.red, 200);
    view->setEffect(std::nullopt);
    // With no effect the view paints nothing of its own, so the pixel is fully transparent.
    EXPECT_EQ(renderToImage(*view)->bitmap().pixel(50, 40).alpha, 0);
}

// Black bars 2 points wide every 4 points, a blur over their lower half: under it the bars run together, beside it
// they stay sharp, also inside a translucent container and at scale 2; a half transparent blur lets half show.
TEST(VisualEffectView, BlursWhatLiesUnderIt) {
    struct Case {
        double scale, containerAlpha, effectAlpha;
        // Bounds for the difference in red between a gap and a bar, where 255 is sharp black on
        // white and 0 is fully blurred together.
        int leastContrast, mostContrast;
    };
    // The half transparent blur lets through about half of the sharp contrast, 255 / 2 or roughly
    // 127, hence 60 to 140. A container at alpha 0.9 turns black bars on white into about 25,
    // which still leaves some 230 beside the blur, above the 200 asked for.
    for (auto c : {Case{1, 1, 1, 0, 12}, Case{2, 1, 1, 0, 12}, Case{1, 0.9, 1, 0, 12}, Case{2, 1, 0.5, 60, 140}}) {
        auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 120, 60));
        window->setBackgroundColor(Color::white());
        auto container = View::create(window->bounds());
        container->setAlpha(c.containerAlpha);
        window->addSubview(container);
        for (int x = 0; x < 120; x += 4) {
            auto bar = View::create(Rect(x, 0, 2, 60));
            bar->setBackgroundColor(Color::black());
            container->addSubview(bar);
        }
        auto blur = std::make_shared<VisualEffectView>(BlurEffect{BlurEffect::Style::systemUltraThinMaterial});
        blur->setFrame(Rect(0, 30, 120, 30));
        blur->setAlpha(c.effectAlpha);
        // Added after the bars, so that it lies over them in the same container.
        container->addSubview(blur);
        auto image = renderToImage(*window, c.scale);
        auto contrast = [&](double y) {
            // The bar starting at 60 covers 60 to 62 and the gap 62 to 64, so 61 and 63 are their
            // middles; multiplying by the scale turns points into pixels, 122 and 126 at scale 2.
            auto bar = image->bitmap().pixel(int(61 * c.scale), int(y * c.scale));
            auto gap = image->bitmap().pixel(int(63 * c.scale), int(y * c.scale));
            return std::abs(int(gap.red) - int(bar.red));
        };
        std::string context = "scale " + std::to_string(c.scale) + ", container alpha " +
                              std::to_string(c.containerAlpha) + ", blur alpha " + std::to_string(c.effectAlpha);
        EXPECT_GT(contrast(15), 200) << context << ": beside the blur";
        // The blur starts at y 30, so this row is 2 points outside it and shows whether the blur
        // spills upwards.
        EXPECT_GT(contrast(28), 200) << context << ": just above it";
        EXPECT_GE(contrast(45), c.leastContrast) << context;
        EXPECT_LE(contrast(45), c.mostContrast) << context;
    }

    // What lies beside a blur stays out of it: black just above leaves its top row as light as the rest.
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 60, 60));
    window->setBackgroundColor(Color::white());
    auto black = View::create(Rect(0, 0, 60, 30));
    black->setBackgroundColor(Color::black());
    window->addSubview(black);
    auto blur = std::make_shared<VisualEffectView>(BlurEffect{BlurEffect::Style::systemUltraThinMaterial});
    blur->setFrame(Rect(0, 30, 60, 30));
    window->addSubview(blur);
    auto image = renderToImage(*window, 2);
    // At scale 2 the blur covers pixel rows 60 to 119: this compares its first row, right under
    // the black, with one next to its bottom, in the middle column.
    EXPECT_EQ(image->bitmap().pixel(60, 60), image->bitmap().pixel(60, 118));
}

TEST(Toolbar, SpacesPlaceItemsAndATapPressesTheItem) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 320, 44));
    auto toolbar = std::make_shared<Toolbar>(Rect(0, 0, 320, 44));
    window->addSubview(toolbar);
    int cancels = 0, dones = 0;
    auto cancel = BarButtonItem::system(BarButtonItem::SystemItem::cancel, Action("cancel", [&] { ++cancels; }));
    auto done = BarButtonItem::system(BarButtonItem::SystemItem::done, Action("done", [&] { ++dones; }));
    toolbar->setItems({cancel, BarButtonItem::flexibleSpace(), done});
    // Item frames are read next, and they depend on the toolbar having been laid out.
    window->layoutIfNeeded();

    auto cancelView = toolbar->viewForItem(cancel), doneView = toolbar->viewForItem(done);
    ASSERT_TRUE(cancelView && doneView);
    EXPECT_EQ(cancelView->frame().minX(), Toolbar::edgeMargin);
    // The flexible space takes up all the free width, which pushes the last item to the right
    // margin.
    EXPECT_DOUBLE_EQ(doneView->frame().maxX(), 320 - Toolbar::edgeMargin);
    EXPECT_EQ(cancelView->accessibilityLabel(), "Cancel");

    EXPECT_TRUE(simulateTap(*std::static_pointer_cast<Control>(doneView)));
    EXPECT_EQ(dones, 1);
    // The state is set on the item, not on its view; after the reload a tap on the view fetched
    // earlier presses nothing.
    done->setEnabled(false);
    toolbar->reloadItemViews();
    EXPECT_FALSE(simulateTap(*std::static_pointer_cast<Control>(doneView)));
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(cancels, 0);

    toolbar->setItems({BarButtonItem::fixedSpace(40), cancel});
    window->layoutIfNeeded();
    // The fixed space counts as an item of its own, so one item spacing follows its 40 points.
    EXPECT_EQ(toolbar->viewForItem(cancel)->frame().minX(), Toolbar::edgeMargin + 40 + Toolbar::itemSpacing);
    EXPECT_EQ(toolbar->viewForItem(done), nullptr);
}

TEST(Toolbar, ALandscapePhoneShowsTheItemsLandscapeImage) {
    auto window = std::make_shared<uitest::TestWindow>(Rect(0, 0, 320, 44));
    auto toolbar = std::make_shared<Toolbar>(Rect(0, 0, 320, 44));
    window->addSubview(toolbar);
    auto portrait = Image::systemNamed("chevron.left"), landscape = Image::systemNamed("chevron.right");
    auto both = BarButtonItem::withImage(portrait);
    both->setLandscapeImagePhone(landscape);
    auto portraitOnly = BarButtonItem::withImage(portrait);
    toolbar->setItems({both, portraitOnly});
    // Looks the view up anew on each call, so the answer comes from whichever view stands for the
    // item after a trait change.
    auto shown = [&](const std::shared_ptr<BarButtonItem>& item) {
        return std::static_pointer_cast<Button>(toolbar->viewForItem(item))->image(ControlState::normal);
    };
    EXPECT_EQ(shown(both), portrait);

    TraitCollection traits = window->traitCollection();
    // Compact height on a phone is what counts as landscape here; the other traits stay as the
    // window has them.
    traits.verticalSizeClass = UserInterfaceSizeClass::compact;
    window->setOverrideTraitCollection(traits);
    EXPECT_EQ(shown(both), landscape);
    // An item without a landscape image keeps its ordinary one.
    EXPECT_EQ(shown(portraitOnly), portrait);

    // The height is still compact, so this shows that the idiom decides as well: a pad keeps the
    // ordinary image.
    traits.userInterfaceIdiom = UserInterfaceIdiom::pad;
    window->setOverrideTraitCollection(traits);
    EXPECT_EQ(shown(both), portrait);
}

} // namespace
