/*
 * Measures a step header by its baselines. Parts are given text, an image or a button item, layout
 * is settled, and the distance from one part's last baseline to the next part's first is compared
 * with a screen metric. The metrics are looked up for the same window, so one set of expectations
 * serves both a 568 and an 844 window. Further tests tap the learn-more button to see where its
 * action goes and compare three stacked headers with reference images.
 */
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQStepHeaderView.h"
#include "ViewsTestSupport.h"
#include "ui/Image.h"
#include "ui/Control.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// A header across the top of a window of the chosen height, as high as its own constraints make it.
struct StepHeaderFixture : viewstest::PageWindow {
    std::shared_ptr<PLQStepHeaderView> header = PLQStepHeaderView::create();

    explicit StepHeaderFixture(double height) : PageWindow(height, 390) {
        // Left on, the autoresizing mask would add constraints of its own that fix the header's
        // frame and conflict with the ones below.
        header->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(header);
        ui::LayoutConstraint::activate({header->topAnchor().constraintEqualTo(window->topAnchor()),
                                        header->leftAnchor().constraintEqualTo(window->leftAnchor()),
                                        header->rightAnchor().constraintEqualTo(window->rightAnchor())});
    }
    double m(int metric) { return PLQGetMetricForWindow(metric, window); }
    double height() {
        settle();
        return header->frame().height();
    }
    // Baselines in the header's coordinates, through the views that stand for the parts' baselines.
    double firstBaseline(const std::shared_ptr<ui::View>& part) {
        settle();
        auto view = part->viewForFirstBaselineLayout();
        // A view may report no offset, and its top edge then stands for the baseline.
        return view->convertTo(view->bounds(), header).minY() + view->firstBaselineOffsetFromTop().value_or(0);
    }
    double lastBaseline(const std::shared_ptr<ui::View>& part) {
        settle();
        auto view = part->viewForLastBaselineLayout();
        return view->convertTo(view->bounds(), header).maxY() - view->lastBaselineOffsetFromBottom().value_or(0);
    }
};

std::shared_ptr<ui::Image> stepHeaderIcon() {
    return viewstest::imageFromPixels(48, 48, std::vector<ui::Bitmap::Pixel>(48 * 48, {200, 40, 40, 255}));
}

} // namespace

// The last part decides the bottom distance: metric 12 under an instruction, metric 11 once a
// learn-more button follows it. Parts without content take no space, so an untouched header is 0
// high.
TEST(PLQStepHeaderView, ItsPartsSetTheDistancesToTheTopAndBottomInBothWindowSizes) {
    for (double windowHeight : {568.0, 844.0}) {
        SCOPED_TRACE(testing::Message() << "window " << windowHeight);
        {
            StepHeaderFixture f(windowHeight);
            EXPECT_DOUBLE_EQ(f.height(), 0) << "nothing present";
            EXPECT_DOUBLE_EQ(f.header->learnMoreButton()->alpha(), 0);
        }
        {
            StepHeaderFixture f(windowHeight);
            f.header->instructionLabel()->setText("Hold the card flat inside the frame.");
            EXPECT_GT(f.height(), 0);
            EXPECT_DOUBLE_EQ(f.height() - f.lastBaseline(f.header->instructionLabel()), f.m(12));
            // The instruction is the last text present and hugs its height less (249) than the
            // empty caption (250), so spare height would stretch it first. When the caption is the
            // last text, it is the one that gets 249.
            EXPECT_EQ(float(f.header->instructionLabel()->contentHuggingPriority(ui::LayoutAxis::vertical)), 249.f);
            EXPECT_EQ(float(f.header->captionLabel()->contentHuggingPriority(ui::LayoutAxis::vertical)), 250.f);
            double alone = f.height();

            // An item with an empty title counts as no button: the button stays transparent, and
            // the bottom distance remains metric 12 and does not switch to metric 11.
            f.header->setLearnMoreButtonItem(ui::BarButtonItem::withTitle(""));
            EXPECT_DOUBLE_EQ(f.header->learnMoreButton()->alpha(), 0);
            EXPECT_DOUBLE_EQ(f.height(), alone) << "an empty learn-more title adds no space";
            EXPECT_DOUBLE_EQ(f.height() - f.lastBaseline(f.header->instructionLabel()), f.m(12));
        }
        {
            StepHeaderFixture f(windowHeight);
            f.header->captionLabel()->setText("Front of your card");
            f.header->instructionLabel()->setText("Hold the card flat inside the frame.");
            f.header->setLearnMoreButtonItem(ui::BarButtonItem::withTitle("Why we ask"));
            EXPECT_DOUBLE_EQ(f.header->learnMoreButton()->alpha(), 1);
            EXPECT_DOUBLE_EQ(f.height() - f.lastBaseline(f.header->learnMoreButton()), f.m(11));
            EXPECT_DOUBLE_EQ(f.firstBaseline(f.header->learnMoreButton()) -
                                 f.lastBaseline(f.header->instructionLabel()),
                             f.m(10));
            EXPECT_DOUBLE_EQ(f.firstBaseline(f.header->instructionLabel()) - f.lastBaseline(f.header->captionLabel()),
                             f.m(9));
            EXPECT_DOUBLE_EQ(f.firstBaseline(f.header->captionLabel()), f.m(0) - 64);
            EXPECT_EQ(f.header->learnMoreButton()->currentTitle(), "Why we ask");
        }
    }
}

TEST(PLQStepHeaderView, TheCaptionStartsByTheContentAboveAndTheIcon) {
    struct Case {
        bool icon, contentAbove;
    };
    for (double windowHeight : {568.0, 844.0}) {
        for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
            SCOPED_TRACE(testing::Message() << "window " << windowHeight << " icon " << c.icon << " above "
                                            << c.contentAbove);
            StepHeaderFixture f(windowHeight);
            f.header->captionLabel()->setText("Front of your card");
            if (c.icon) {
                f.header->iconImageView()->setImage(stepHeaderIcon());
            }
            f.header->setHasContentAbove(c.contentAbove);
            // Content above wins over the icon, so the caption starts at metric 16 in both of
            // those cases. With an icon alone, its baseline is the icon's top (metric 36), plus 60
            // for the icon, plus metric 37.
            double expected = c.contentAbove ? f.m(16) : c.icon ? f.m(36) + 60 + f.m(37) : f.m(0) - 64;
            EXPECT_DOUBLE_EQ(f.firstBaseline(f.header->captionLabel()), expected);
            EXPECT_DOUBLE_EQ(f.height() - f.lastBaseline(f.header->captionLabel()), 44) << "the caption ends it";
            EXPECT_EQ(float(f.header->captionLabel()->contentHuggingPriority(ui::LayoutAxis::vertical)), 249.f);
            if (c.icon) {
                // The icon's own top stays at metric 36 even with content above, when the caption
                // no longer takes the icon into account.
                EXPECT_DOUBLE_EQ(f.header->iconImageView()->frame().minY(), f.m(36));
                EXPECT_LE(f.header->iconImageView()->frame().width(), 60);
            }
        }
    }
}

TEST(PLQStepHeaderView, TheLearnMoreButtonSendsTheItemsActionWithTheHeaderAsSender) {
    StepHeaderFixture f(844);
    f.header->instructionLabel()->setText("Hold the card flat inside the frame.");
    std::vector<fnd::Id> senders;
    // The target can be an arbitrary object, because its lifetime is what matters here. The test
    // holds it and lets it go later.
    auto target = std::make_shared<int>(0);
    f.header->setLearnMoreButtonItem(ui::BarButtonItem::withTitle(
        "Why we ask", ui::BarButtonItem::Style::plain,
        ui::Action("showHelp:", [&](const fnd::Id& sender) { senders.push_back(sender); }), target));
    f.settle();
    // Converting to a null view gives window coordinates, which the simulated tap uses. Layout has
    // to be settled first, or the button's frame would not be final.
    auto button = f.header->learnMoreButton()->convertTo(f.header->learnMoreButton()->bounds(), nullptr);
    EXPECT_EQ(ui::simulateTap(*f.window, {button.midX(), button.midY()}), f.header->learnMoreButton());
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], f.header);

    // Once the target is released the same button sends nothing, so the item must not keep its
    // target alive. The event is sent directly, which leaves hit testing out of the result.
    target.reset();
    f.header->learnMoreButton()->sendActions(ui::ControlEvents::touchUpInside);
    EXPECT_EQ(senders.size(), 1u) << "an item whose target has gone sends nothing";
}

TEST(PLQStepHeaderView, RendersAsTheReference) {
    viewstest::PageWindow page(520, 390);
    std::shared_ptr<ui::View> above;
    // Chains headers downwards: the first is pinned to the window's top and each later one to the
    // bottom of the header stacked before it. The lambda holds above by reference, so the order of
    // the calls is the order on the page.
    auto stack = [&](const std::shared_ptr<PLQStepHeaderView>& header) {
        header->setTranslatesAutoresizingMaskIntoConstraints(false);
        page.window->addSubview(header);
        ui::LayoutConstraint::activate(
            {header->topAnchor().constraintEqualTo(above ? above->bottomAnchor() : page.window->topAnchor()),
             header->leftAnchor().constraintEqualTo(page.window->leftAnchor()),
             header->rightAnchor().constraintEqualTo(page.window->rightAnchor())});
        above = header;
    };
    auto full = PLQStepHeaderView::create();
    full->iconImageView()->setImage(stepHeaderIcon());
    full->captionLabel()->setText("Front of your card");
    full->instructionLabel()->setText("Hold the card flat inside the frame, with all four corners showing.");
    full->setLearnMoreButtonItem(ui::BarButtonItem::withTitle("Why we ask"));
    stack(full);
    auto instructionOnly = PLQStepHeaderView::create();
    instructionOnly->instructionLabel()->setText("Only an instruction.");
    stack(instructionOnly);
    auto captionBelowContent = PLQStepHeaderView::create();
    captionBelowContent->setHasContentAbove(true);
    captionBelowContent->captionLabel()->setText("Below other content");
    stack(captionBelowContent);
    page.settle();
    viewstest::expectMatchesLightAndDarkReferences(*page.window, "step-header");
}
