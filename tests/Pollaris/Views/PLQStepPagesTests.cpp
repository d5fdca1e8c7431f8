/*
 * Builds whole step pages and survey card headers and checks how their data ends up in the views.
 * An instruction page is made from a step filled in beforehand, a question page takes its step,
 * title and answer view through setters, and a wait page picks its indicator from a number. Pages
 * are shown in a window before positions are read, while card headers go through a helper that
 * pins and settles them. Spacing is measured between neighbours, and some finished layouts are
 * compared with light and dark reference images.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQInstructionStepContainerView.h"
#include "Pollaris/Common/Views/PLQQuestionStepView.h"
#include "Pollaris/Common/Views/PLQSurveyCardHeaderView.h"
#include "Pollaris/Common/Views/PLQWaitStepView.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

struct StepPagesFixture : viewstest::PageWindow {
    // PageWindow takes the height before the width, and so does this constructor: (844, 320) is a
    // tall, narrow window.
    explicit StepPagesFixture(double height = 568, double width = 320) : PageWindow(height, width) {}
};

std::shared_ptr<ui::Image> solidImage(int width, int height, ui::Bitmap::Pixel pixel) {
    return viewstest::imageFromPixels(width, height,
                                      std::vector<ui::Bitmap::Pixel>(std::size_t(width * height), pixel));
}

std::vector<std::shared_ptr<PLQBodyItem>> threeBodyItems() {
    return {PLQBodyItem::create("Bring your ID", "A passport or a driving licence.", nullptr, nullptr,
                                PLQBodyItemStyle::text),
            PLQBodyItem::create("Twenty minutes of your time", std::nullopt, nullptr, nullptr,
                                PLQBodyItemStyle::bulletPoint),
            PLQBodyItem::create("NEW", std::nullopt, nullptr, nullptr, PLQBodyItemStyle::tag)};
}

std::shared_ptr<PLQInstructionStep> instructionStep() {
    auto step = PLQInstructionStep::create("intro");
    step->title = "Before you start";
    step->text = "This survey asks about your last visit.";
    step->detailText = "Your answers stay private.";
    step->bodyItems = threeBodyItems();
    return step;
}

} // namespace

// The flag and the extended padding are set on the step before the page is made, because the page
// takes them over while it is being initialised.
TEST(PLQInstructionStepContainerView, FillsTheBodyBeforeTheBuildInFlag) {
    StepPagesFixture f;
    auto step = instructionStep();
    step->buildInBodyItems = true;
    step->useExtendedPadding = true;
    auto page = PLQInstructionStepContainerView::initWithInstructionStep(step);
    EXPECT_EQ(page->instructionStep(), step);
    auto body = page->stepContentView()->bodyContainerView();
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->buildsInBodyItems()) << "the container existed when the flag came";
    EXPECT_EQ(body->views()[1]->alpha(), 0.0);
    f.show(page);
    EXPECT_EQ(f.inWindow(page->stepContentView()->titleLabel()).minX(),
              PLQStepContainerExtendedLeftRightPaddingForWindow(f.window));
    EXPECT_EQ(f.inWindow(body).minX(), PLQStepContainerExtendedLeftRightPaddingForWindow(f.window));
}

// Centring the image moves it out of the header: the top image stays empty, and the same image
// becomes custom content that fills the available space.
TEST(PLQInstructionStepContainerView, ACentredImageIsCustomContent80PointsUnderTheHeader) {
    StepPagesFixture f;
    auto step = instructionStep();
    step->image = solidImage(60, 40, {0, 120, 200, 255});
    step->centerImageVertically = true;
    auto page = PLQInstructionStepContainerView::initWithInstructionStep(step);
    f.show(page);
    EXPECT_FALSE(page->stepContentView()->topContentImageView()) << "no top image";
    EXPECT_FALSE(page->stepTopContentImage());
    // The cast gives null if the custom content is some other kind of view, so the assertion has
    // to come before the image and content mode are read.
    auto imageView = std::dynamic_pointer_cast<ui::ImageView>(page->customContentView());
    ASSERT_TRUE(imageView);
    EXPECT_EQ(imageView->image(), step->image);
    EXPECT_EQ(imageView->contentMode(), ui::ContentMode::scaleAspectFit);
    EXPECT_TRUE(page->customContentFillsAvailableSpace());
    EXPECT_DOUBLE_EQ(f.inWindow(imageView).minY(), f.inWindow(page->stepContentView()).maxY() + 80);
}

TEST(PLQInstructionStepContainerView, WithoutAnImageItPostsOneImageChangeAndShowsNone) {
    StepPagesFixture f;
    int posts = 0;
    auto center = fnd::NotificationCenter::defaultCenter();
    // The observer is registered just around the initialisation, so posts counts what making the
    // page sends. It has to be removed before the test ends, as it writes to a local variable.
    auto token = center->addObserver(std::string(PLQStepTopContentImageChangedNotification), nullptr,
                                     [&](const fnd::Notification&) { ++posts; });
    auto page = PLQInstructionStepContainerView::initWithInstructionStep(instructionStep());
    center->removeObserver(token);
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(page->stepContentView()->topContentImageView());
    EXPECT_FALSE(page->customContentView());
}

TEST(PLQInstructionStepContainerView, APageWithEveryHeaderElementRendersAsTheReference) {
    viewstest::ContentSizeRestorer restore;
    StepPagesFixture f(844, 320);
    auto step = instructionStep();
    step->image = solidImage(32, 18, {80, 160, 220, 255});
    step->imageContentMode = ui::ContentMode::scaleAspectFill;
    step->iconImage = solidImage(8, 8, {230, 120, 40, 255});
    auto page = PLQInstructionStepContainerView::initWithInstructionStep(step);
    // The footer is filled in before the page is shown, so the enabled button is part of the
    // picture.
    page->navigationFooterView()->setContinueButtonItem(ui::BarButtonItem::withTitle("Next"));
    page->navigationFooterView()->setContinueEnabled(true);
    f.show(page);
    viewstest::expectMatchesLightAndDarkReferences(*f.window, "instruction-page");
}

TEST(PLQInstructionStepContainerView, ACompletionHeaderRendersAsTheReference) {
    viewstest::ContentSizeRestorer restore;
    StepPagesFixture f(300, 320);
    auto step = PLQCompletionStep::create("done");
    step->title = "Thank you";
    step->text = "Your answers have been sent.";
    step->headerTextAlignment = ui::TextAlignment::center;
    auto page = PLQInstructionStepContainerView::initWithInstructionStep(step);
    // A fixed animation point gives the pictures one definite state of the checkmark, whatever the
    // moment at which they are taken.
    page->stepContentView()->completionCheckmarkView()->setAnimationPoint(1);
    f.show(page);
    viewstest::expectMatchesLightAndDarkReferences(*f.window, "completion-header");
}

// The step supplies title, text and alignment. A custom header title replaces the step's title,
// and passing none leaves it in place. The answer view sits 20 below the header and is as wide as
// the window less the margin on both sides.
TEST(PLQQuestionStepView, ShowsTheStepsHeaderAboveTheAnswerView) {
    StepPagesFixture f(844, 390);
    auto step = PLQQuestionStep::create("q");
    step->title = "How was your visit?";
    step->text = "Pick one.";
    step->headerTextAlignment = ui::TextAlignment::center;
    auto page = PLQQuestionStepView::create();
    page->setQuestionStep(step);
    page->setCustomHeaderTitle(std::nullopt);
    EXPECT_EQ(page->stepTitle(), "How was your visit?") << "no title keeps the step's";
    page->setCustomHeaderTitle("Your visit");
    EXPECT_EQ(page->stepTitle(), "Your visit");
    EXPECT_EQ(page->stepContentView()->textLabel()->textAlignment(), ui::TextAlignment::center);
    auto answer = std::make_shared<ui::View>();
    // A bare view has no height of its own, so the layout needs one from this constraint.
    answer->heightAnchor().constraintEqualToConstant(60)->setActive(true);
    page->setQuestionCustomView(answer);
    EXPECT_EQ(page->questionCustomView(), answer);
    // The test leaves this setting to the page, which places the answer view by constraints. Left
    // on, the mask's own constraints would compete with them.
    EXPECT_FALSE(answer->translatesAutoresizingMaskIntoConstraints());
    f.show(page);
    auto frame = f.inWindow(answer);
    EXPECT_DOUBLE_EQ(frame.minY(), f.inWindow(page->stepContentView()).maxY() + 20);
    EXPECT_DOUBLE_EQ(frame.width(), 390 - 2 * PLQStepContainerLeftRightPaddingForWindow(f.window));
}

// Type 0 gives a spinner that is already running and type 1 a progress bar, each installed as the
// page's custom content. A number with no indicator of its own, such as 7, leaves the custom
// content empty.
TEST(PLQWaitStepView, ShowsAnIndicatorOrAProgressBarByType) {
    StepPagesFixture f;
    auto spinner = PLQWaitStepView::initWithIndicatorType(0);
    EXPECT_FALSE(spinner->progressView());
    ASSERT_TRUE(spinner->activityIndicatorView());
    EXPECT_TRUE(spinner->activityIndicatorView()->isAnimating());
    EXPECT_EQ(spinner->customContentView(), spinner->activityIndicatorView());

    auto bar = PLQWaitStepView::initWithIndicatorType(1);
    ASSERT_TRUE(bar->progressView());
    EXPECT_EQ(bar->customContentView(), bar->progressView());
    bar->setStepText("Sending your answers");
    EXPECT_EQ(bar->stepContentView()->textLabel()->textAlignment(), ui::TextAlignment::center);

    auto none = PLQWaitStepView::initWithIndicatorType(7);
    EXPECT_FALSE(none->customContentView());
    EXPECT_FALSE(none->progressView());
}

namespace {

// Headers shown one after another in the same window are pinned to the same place and overlap.
// That does not affect the measurements, because positions are read relative to each header's own
// headline view. The header is returned after layout, ready to be measured.
std::shared_ptr<PLQSurveyCardHeaderView> showCardHeader(StepPagesFixture& f,
                                                        std::shared_ptr<PLQSurveyCardHeaderView> header) {
    header->setTranslatesAutoresizingMaskIntoConstraints(false);
    f.window->addSubview(header);
    ui::LayoutConstraint::activate({header->topAnchor().constraintEqualTo(f.window->topAnchor(), 10),
                                    header->leftAnchor().constraintEqualTo(f.window->leftAnchor()),
                                    header->rightAnchor().constraintEqualTo(f.window->rightAnchor())});
    f.settle();
    return header;
}

// Positions are taken in the headline view's coordinates, so neither the 10 points above the
// header nor the card's side margin enters into them.
double topIn(const std::shared_ptr<PLQSurveyCardHeaderView>& header, const std::shared_ptr<ui::View>& view) {
    return view->convertTo(view->bounds(), header->headlineView()).minY();
}
double bottomIn(const std::shared_ptr<PLQSurveyCardHeaderView>& header, const std::shared_ptr<ui::View>& view) {
    return view->convertTo(view->bounds(), header->headlineView()).maxY();
}

} // namespace

// The gap above a text depends on what comes before it. With a progress text and a tag, the
// progress starts at 16, the tag follows at 8, the title at 4 and the detail at 6. Without the
// tag, the title follows the progress at 6 instead of 4.
TEST(PLQSurveyCardHeaderView, SpacesItsTextsByWhatIsPresent) {
    StepPagesFixture f(844, 390);
    auto plain = showCardHeader(f, PLQSurveyCardHeaderView::initWithTitle("Title only"));
    EXPECT_EQ(topIn(plain, plain->titleLabel()), 16);
    // The card ends 24 below a title that comes last, but 6 below the select-all hint when that
    // closes the card.
    EXPECT_DOUBLE_EQ(plain->headlineView()->frame().height(), bottomIn(plain, plain->titleLabel()) + 24);
    EXPECT_EQ(plain->headlineView()->frame().minX(), PLQCardLeftRightMarginForWindow(f.window));

    auto tagged =
        showCardHeader(f, PLQSurveyCardHeaderView::initWithTitle("Title", "Detail", nullptr, "1 of 4", "NEW"));
    EXPECT_EQ(topIn(tagged, tagged->progressLabel()), 16);
    EXPECT_DOUBLE_EQ(topIn(tagged, tagged->tagLabel()), bottomIn(tagged, tagged->progressLabel()) + 8);
    EXPECT_DOUBLE_EQ(topIn(tagged, tagged->titleLabel()), bottomIn(tagged, tagged->tagLabel()) + 4);
    EXPECT_DOUBLE_EQ(topIn(tagged, tagged->detailTextLabel()), bottomIn(tagged, tagged->titleLabel()) + 6);

    auto progress = showCardHeader(
        f, PLQSurveyCardHeaderView::initWithTitle("Title", std::nullopt, nullptr, "2 of 4", std::nullopt));
    EXPECT_DOUBLE_EQ(topIn(progress, progress->titleLabel()), bottomIn(progress, progress->progressLabel()) + 6);

    auto hint = showCardHeader(
        f, PLQSurveyCardHeaderView::initWithTitle("Title", "Detail", nullptr, std::nullopt, std::nullopt, false, true));
    ASSERT_TRUE(hint->selectAllThatApplyLabel());
    EXPECT_EQ(hint->selectAllThatApplyLabel()->text(), PLQLocalizedString("AX_SELECT_ALL_THAT_APPLY"));
    // If the lookup gave back the key itself, both sides of the comparison above would be equal
    // and an untranslated label would pass. This line rules that out.
    EXPECT_NE(hint->selectAllThatApplyLabel()->text(), "AX_SELECT_ALL_THAT_APPLY");
    EXPECT_DOUBLE_EQ(topIn(hint, hint->selectAllThatApplyLabel()), bottomIn(hint, hint->detailTextLabel()) + 24);
    EXPECT_DOUBLE_EQ(hint->headlineView()->frame().height(), bottomIn(hint, hint->selectAllThatApplyLabel()) + 6);
}

// The kind of learn-more view picks the layout. A disclosure button stands at the right, level
// with the title, and the title and detail both end 16 before it. A text link goes 6 below the
// title and leaves the side-by-side layout off.
TEST(PLQSurveyCardHeaderView, ADisclosureControlIsASquareBesideTheTexts) {
    StepPagesFixture f(844, 390);
    auto more = PLQLearnMoreView::learnMoreDetailDisclosureButtonViewWithLearnMoreInstructionStep(
        PLQLearnMoreInstructionStep::create("more"));
    auto header = showCardHeader(f, PLQSurveyCardHeaderView::initWithTitle("A title long enough to wrap in the card",
                                                                           "Detail", more, std::nullopt, std::nullopt));
    EXPECT_TRUE(header->useLearnMoreLeftAlignmentLayout());
    auto control = more->convertTo(more->bounds(), header->headlineView());
    EXPECT_DOUBLE_EQ(control.width(), control.height());
    // A control collapsed to 0 x 0 would also satisfy the square check.
    EXPECT_GT(control.width(), 0);
    EXPECT_DOUBLE_EQ(control.maxX(), header->headlineView()->bounds().width() - 16);
    EXPECT_DOUBLE_EQ(control.minY(), topIn(header, header->titleLabel()));
    EXPECT_DOUBLE_EQ(header->titleLabel()->convertTo(header->titleLabel()->bounds(), header->headlineView()).maxX(),
                     control.minX() - 16);
    EXPECT_DOUBLE_EQ(
        header->detailTextLabel()->convertTo(header->detailTextLabel()->bounds(), header->headlineView()).maxX(),
        control.minX() - 16);

    auto link = PLQLearnMoreView::learnMoreCustomButtonViewWithText("Why?", nullptr);
    auto linked = showCardHeader(
        f, PLQSurveyCardHeaderView::initWithTitle("Title", std::nullopt, link, std::nullopt, std::nullopt));
    EXPECT_FALSE(linked->useLearnMoreLeftAlignmentLayout());
    EXPECT_DOUBLE_EQ(topIn(linked, link), bottomIn(linked, linked->titleLabel()) + 6);
}

TEST(PLQSurveyCardHeaderView, DrawsTheSeparatorOnlyUnderATitle) {
    StepPagesFixture f(844, 390);
    auto titled = showCardHeader(f, PLQSurveyCardHeaderView::initWithTitle("Title"));
    ASSERT_TRUE(titled->backgroundLayer());
    EXPECT_EQ(titled->backgroundLayer()->sublayers().size(), 2u) << "fill and separator";
    // The first sublayer is drawn behind the others, so the card's fill does not cover the labels.
    EXPECT_EQ(titled->headlineView()->layer()->sublayers().front(), titled->backgroundLayer());
    auto untitled = showCardHeader(f, PLQSurveyCardHeaderView::initWithTitle(std::nullopt));
    ASSERT_TRUE(untitled->backgroundLayer());
    EXPECT_EQ(untitled->backgroundLayer()->sublayers().size(), 1u) << "the fill alone";
}

TEST(PLQSurveyCardHeaderView, AFullCardHeaderRendersAsTheReference) {
    viewstest::ContentSizeRestorer restore;
    StepPagesFixture f(260, 320);
    f.window->setBackgroundColor(ui::Color::systemGroupedBackground());
    // The helper has already added the header to the window and settled it, so the returned
    // pointer is not needed. Title, detail, progress, tag and hint are all present, while the
    // learn-more view is left out.
    showCardHeader(f, PLQSurveyCardHeaderView::initWithTitle("How often do you visit?", "Count the last month.",
                                                             nullptr, "Question 2 of 5", "NEW", false, true));
    viewstest::expectMatchesLightAndDarkReferences(*f.window, "card-header");
}
