/*
 * Checks that a list of body items becomes a stack of item views with the right gaps, labels,
 * images, rules and tags, and that a scroll observer reports offset changes. Small helpers turn a
 * style and a few texts into an item, and a list of items into a container, so a test states just
 * what it varies. Presses travel from an item's learn-more button through the container to a
 * recording delegate. The build-in test depends on call order, because each update starts from the
 * state the one before it left.
 */
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Views/PLQBodyItemView.h"
#include "Pollaris/Common/Views/PLQObserver.h"
#include "Pollaris/Common/Views/PLQTagLabel.h"
#include "ViewsTestSupport.h"
#include "foundation/Exception.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"
#include "ui/SymbolConfiguration.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

using Style = PLQBodyItemStyle;

// The image argument is null here even for Style::image and Style::bulletPoint, so these items
// suit spacing and label tests. Tests that need a picture call PLQBodyItem::create themselves.
std::shared_ptr<PLQBodyItem> bodyItem(Style style, std::optional<std::string> text = "Text",
                                      std::optional<std::string> detail = std::nullopt, bool learnMore = false) {
    // Without learnMore the item gets a null pointer, not an empty learn-more item, and so takes
    // the ordinary spacing path.
    auto more = learnMore ? PLQLearnMoreItem::learnMoreItemWithText("More", PLQLearnMoreInstructionStep::create("more"))
                          : nullptr;
    return PLQBodyItem::create(text, detail, nullptr, more, style);
}

// Keeps the step pointers it receives, so a test can check both how often the delegate was called
// and that the very same step object came through.
struct BodyLearnMoreRecorder : PLQBodyContainerViewDelegate {
    std::vector<std::shared_ptr<PLQLearnMoreInstructionStep>> steps;
    void bodyContainerLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) override {
        steps.push_back(step);
    }
};

std::shared_ptr<PLQBodyContainerView> bodyContainer(std::vector<std::shared_ptr<PLQBodyItem>> items,
                                                    ui::TextAlignment alignment = ui::TextAlignment::left,
                                                    std::shared_ptr<PLQBodyContainerViewDelegate> delegate = nullptr) {
    return PLQBodyContainerView::initWithBodyItems(std::move(items), alignment, delegate);
}

} // namespace

TEST(PLQBodyContainerView, SpacesNeighboursByTheirStyles) {
    // The expected gap belongs to the view above, since that is the view whose custom spacing the
    // loop reads.
    struct Case {
        const char* name;
        std::shared_ptr<PLQBodyItem> above, below;
        double spacing;
    };
    // The rows also pin down precedence. A learn-more item below normally gives 15, but a rule
    // above it still gives 22. Two text items give 22 when the lower one has a text and 12 when it
    // has just a detail.
    const Case cases[] = {
        {"text, then text with a text", bodyItem(Style::text), bodyItem(Style::text), 22},
        {"text, then detail only", bodyItem(Style::text), bodyItem(Style::text, std::nullopt, "Detail"), 12},
        {"before a learn-more item", bodyItem(Style::text), bodyItem(Style::text, "T", std::nullopt, true), 15},
        {"rule even before learn-more", bodyItem(Style::horizontalRule, std::nullopt),
         bodyItem(Style::text, "T", std::nullopt, true), 22},
        {"text, then rule", bodyItem(Style::text), bodyItem(Style::horizontalRule, std::nullopt), 22},
        {"after a tag", bodyItem(Style::tag), bodyItem(Style::bulletPoint), 8},
        {"bullet, then text", bodyItem(Style::bulletPoint), bodyItem(Style::text), 26},
        {"image, then bullet", bodyItem(Style::image), bodyItem(Style::bulletPoint), 22},
        {"text, then bullet", bodyItem(Style::text), bodyItem(Style::bulletPoint), 26},
    };
    for (const auto& c : cases) {
        auto container = bodyContainer({c.above, c.below});
        ASSERT_EQ(container->views().size(), 2u) << c.name;
        EXPECT_EQ(container->customSpacing(container->views()[0]), c.spacing) << c.name;
        // The last view has no neighbour below it, so it must carry no custom spacing.
        EXPECT_FALSE(container->customSpacing(container->views()[1])) << c.name;
    }
    auto single = bodyContainer({bodyItem(Style::text)});
    EXPECT_FALSE(single->customSpacing(single->views()[0])) << "one item, no spacing";
}

TEST(PLQBodyContainerView, BuildsInOneItemAtATimeWithACrossDissolve) {
    // Text, bullet, text: the first pair has a normal gap of 26, which the checks on views[0]
    // below come back to.
    auto container = bodyContainer({bodyItem(Style::text), bodyItem(Style::bulletPoint), bodyItem(Style::text)});
    const auto& views = container->views();
    EXPECT_TRUE(container->hasShownAllBodyItem() == false);
    // Until building in is switched on, an update must neither hide views nor move the index on.
    // Otherwise the first real update would start from the wrong item.
    container->updateBodyItemViews();
    EXPECT_EQ(views[1]->alpha(), 1.0) << "nothing happens unless building in";
    EXPECT_EQ(container->currentBodyItemIndex(), 0u);

    // Switching it on hides what follows the first item through alpha, so the views stay in the
    // container and views[1] and views[2] can still be read.
    container->setBuildsInBodyItems(true);
    EXPECT_EQ(views[0]->alpha(), 1.0);
    EXPECT_EQ(views[1]->alpha(), 0.0);
    EXPECT_EQ(views[2]->alpha(), 0.0);
    // While its neighbour is hidden, the last visible view has a gap of 31 in place of the pair's
    // own 26.
    EXPECT_EQ(container->customSpacing(views[0]), 31);
    EXPECT_EQ(container->lastVisibleBodyItem(), views[0]);

    // One update reveals one item and puts the gap above it back to the 26 of a text followed by a
    // bullet.
    container->updateBodyItemViews();
    EXPECT_EQ(views[1]->alpha(), 1.0);
    EXPECT_EQ(container->customSpacing(views[0]), 26);
    // The cast gives null both for a missing animation and for one of another kind, so the
    // assertion covers both before the fields are read.
    auto transition = std::dynamic_pointer_cast<ui::TransitionAnimation>(views[1]->layer()->animation("transition"));
    ASSERT_TRUE(transition);
    EXPECT_EQ(transition->duration, 0.5);
    EXPECT_EQ(transition->type, ui::TransitionAnimation::Type::fade);
    EXPECT_FALSE(container->hasShownAllBodyItem());

    // Three items need two updates, because the first was visible from the start.
    container->updateBodyItemViews();
    EXPECT_EQ(views[2]->alpha(), 1.0);
    EXPECT_TRUE(container->hasShownAllBodyItem());
    EXPECT_EQ(container->lastVisibleBodyItem(), views[2]);
    // With no items there is nothing left to reveal, so an empty container counts as finished
    // straight away.
    EXPECT_TRUE(bodyContainer({})->hasShownAllBodyItem());
}

TEST(PLQBodyContainerView, ALearnMorePressInAnItemReachesTheContainersDelegate) {
    auto recorder = std::make_shared<BodyLearnMoreRecorder>();
    auto item = bodyItem(Style::text, "Title", "Detail", true);
    auto container = bodyContainer({item}, ui::TextAlignment::left, recorder);
    auto learnMore = container->views()[0]->learnMoreView();
    ASSERT_TRUE(learnMore);
    EXPECT_TRUE(learnMore->isTextLink());
    EXPECT_EQ(learnMore->learnMoreButton()->contentHorizontalAlignment(), ui::ControlContentHorizontalAlignment::left);
    // Sends the control event directly, so the test needs neither a window nor a layout pass.
    learnMore->learnMoreButton()->sendActions(ui::ControlEvents::touchUpInside);
    ASSERT_EQ(recorder->steps.size(), 1u);
    // Compares pointers: the delegate must get the item's own step, not an equal copy.
    EXPECT_EQ(recorder->steps[0], item->learnMoreItem->learnMoreInstructionStep);
}

TEST(PLQBodyItemView, TextItemsAlignTheirLabelsByTheTextAlignment) {
    auto centred =
        PLQBodyItemView::initWithBodyItem(bodyItem(Style::text, "Title", "Detail"), ui::TextAlignment::center);
    EXPECT_EQ(centred->axis(), ui::LayoutAxis::vertical);
    EXPECT_EQ(centred->alignment(), ui::StackView::Alignment::center);
    ASSERT_EQ(centred->arrangedSubviews().size(), 2u);
    auto title = std::dynamic_pointer_cast<ui::Label>(centred->arrangedSubviews()[0]);
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->font().isBold()) << "a title with detail text is bold";
    // The 6 points separate the title from the detail label under it and are stored on the title.
    EXPECT_EQ(centred->customSpacing(title), 6);
    // Right alignment also yields a leading stack; of the alignments tried here, center is the one
    // that changes it. These items have no detail text, so their label must not be bold.
    for (auto alignment : {ui::TextAlignment::left, ui::TextAlignment::right, ui::TextAlignment::natural}) {
        auto view = PLQBodyItemView::initWithBodyItem(bodyItem(Style::text), alignment);
        EXPECT_EQ(view->alignment(), ui::StackView::Alignment::leading);
        auto label = std::dynamic_pointer_cast<ui::Label>(view->arrangedSubviews()[0]);
        EXPECT_FALSE(label->font().isBold());
    }
}

TEST(PLQBodyItemView, ImagesSitIn40PointSquaresCentredForSymbolsAndFittedOtherwise) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 400));
    auto symbol =
        PLQBodyItem::create("Symbol", std::nullopt, ui::Image::systemNamed("checkmark"), nullptr, Style::image);
    // A 2 by 1 bitmap is deliberately not square: its view must still measure 40 by 40, which
    // shows that the image's own proportions don't drive the frame.
    auto bitmap = PLQBodyItem::create("Bitmap", std::nullopt,
                                      viewstest::imageFromPixels(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}}), nullptr,
                                      Style::image);
    auto container = bodyContainer({symbol, bitmap});
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(container);
    // No height or bottom constraint is given, so the container's height has to come from its
    // items.
    ui::LayoutConstraint::activate({container->topAnchor().constraintEqualTo(window->topAnchor()),
                                    container->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 16),
                                    container->trailingAnchor().constraintEqualTo(window->trailingAnchor(), -16)});
    window->layoutIfNeeded();
    for (const auto& [index, mode] :
         {std::pair{0, ui::ContentMode::center}, std::pair{1, ui::ContentMode::scaleAspectFit}}) {
        auto item = container->views()[std::size_t(index)];
        EXPECT_EQ(item->axis(), ui::LayoutAxis::horizontal);
        auto image = std::dynamic_pointer_cast<ui::ImageView>(item->arrangedSubviews()[0]);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->contentMode(), mode);
        EXPECT_EQ(image->frame().size, ui::Size(40, 40));
        EXPECT_EQ(item->customSpacing(image), 14);
    }
}

TEST(PLQBodyItemView, RulesAndTagsBuildTheirOwnViews) {
    auto rule = PLQBodyItemView::initWithBodyItem(PLQBodyItem::horizontalRule());
    ASSERT_EQ(rule->arrangedSubviews().size(), 1u);
    EXPECT_EQ(rule->arrangedSubviews()[0]->backgroundColor(), ui::Color::separator());
    auto tag = PLQBodyItemView::initWithBodyItem(bodyItem(Style::tag, "NEW"));
    ASSERT_EQ(tag->arrangedSubviews().size(), 1u);
    // The tag label sits one level down, inside a wrapper that is the arranged subview, so the
    // cast has to be made on the wrapper's child.
    ASSERT_EQ(tag->arrangedSubviews()[0]->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<PLQTagLabel>(tag->arrangedSubviews()[0]->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "NEW");
}

namespace {
struct ScrollRecorder : PLQScrollViewObserverDelegate {
    std::vector<fnd::Id> targets;
    void observedScrollViewDidScroll(const fnd::Id& scrollView) override { targets.push_back(scrollView); }
};
} // namespace

TEST(PLQObserver, CallsTheActionWithTheTargetWhileObserving) {
    auto scrollView = ui::ScrollView::create({0, 0, 100, 100});
    // Content 400 high in a 100-point view leaves 300 points to scroll, so the offsets from 50 to
    // 80 used below are all in range.
    scrollView->setContentSize({100, 400});
    auto recorder = std::make_shared<ScrollRecorder>();
    // Observation begins on creation; no startObserving call comes before the first offset change.
    auto observer = PLQScrollViewObserver::initWithTargetView(scrollView, recorder);
    EXPECT_TRUE(observer->observing());
    EXPECT_EQ(observer->keyPaths(), std::vector<std::string>{"contentOffset"});
    EXPECT_NE(observer->context(), nullptr);
    scrollView->setContentOffset({0, 50});
    ASSERT_EQ(recorder->targets.size(), 1u);
    EXPECT_EQ(recorder->targets[0], scrollView);

    // Stopping twice must be harmless, and the move to 60 afterwards must leave the count at 1.
    observer->stopObserving();
    observer->stopObserving();
    scrollView->setContentOffset({0, 60});
    EXPECT_EQ(recorder->targets.size(), 1u);
    observer->startObserving();
    observer->startObserving();
    scrollView->setContentOffset({0, 70});
    EXPECT_EQ(recorder->targets.size(), 2u) << "observing twice still calls once";
    // The observer is released while still observing. The scroll view and recorder live on, so a
    // leftover registration would show up as a third call.
    observer.reset();
    scrollView->setContentOffset({0, 80});
    EXPECT_EQ(recorder->targets.size(), 2u) << "destroying stops observing";

    // Creating either class without a target raises, so initWithTargetView is the way to get a
    // working scroll observer.
    EXPECT_THROW(PLQObserver::create(), fnd::Exception);
    EXPECT_THROW(PLQScrollViewObserver::create(), fnd::Exception);
}
