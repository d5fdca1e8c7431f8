/*
 * Checks the smaller controls: label fonts, text and icon buttons, the error line, and the two
 * checkmark views. Most of the expected values follow from a base text size, a tint or a fixed
 * dimension, and the tests change that source and then look at views that already exist. Text
 * size, open windows and appearance defaults are shared by the whole process, so leftovers from
 * one test could alter another. Drawing is checked by counting pixels, by comparing bitmaps and by
 * matching stored references.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Views/PLQCheckmarkView.h"
#include "Pollaris/Common/Views/PLQCompletionCheckmarkView.h"
#include "Pollaris/Common/Views/PLQErrorLine.h"
#include "Pollaris/Common/Views/PLQIconButton.h"
#include "Pollaris/Common/Views/PLQLabelFamily.h"
#include "Pollaris/Common/Views/PLQTextButton.h"
#include "ViewsTestSupport.h"
#include "dispatch/Clock.h"
#include "foundation/Exception.h"
#include "ui/AppearanceDefaults.h"
#include "ui/StackView.h"
#include "ui/ViewRenderer.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// Runs the call and requires an fnd::Exception with exactly this name and reason. Returning
// normally is recorded as a failure, while an exception of another type isn't caught here and
// passes on to the test framework.
void expectRaises(const std::function<void()>& call, std::string_view name, const std::string& reason) {
    try {
        call();
        ADD_FAILURE() << "nothing raised; expected " << reason;
    } catch (const fnd::Exception& e) {
        EXPECT_EQ(e.name(), name);
        EXPECT_EQ(e.reason(), reason);
    }
}

TEST(PollarisButtonsAndLabels, FontsAtTheDefaultAndTheLargestTextSize) {
    // Declared first and so destroyed last, after the windows and labels. The test changes the
    // text size of the shared application further down.
    viewstest::ContentSizeRestorer restorer;
    auto app = ui::Application::shared();
    // A window left open by an earlier test would come first and decide the headline sizes, so the
    // test stops here instead of failing later with puzzling numbers.
    ASSERT_TRUE(app->windows().empty()) << "the headline metrics are read from the first window";
    // The fixed numbers below rest on these base sizes. The text button, for example, is 2 points
    // above caption1: 12 + 2 = 14.
    ASSERT_EQ(ui::preferredPointSize(ui::TextStyle::caption1, ui::ContentSizeCategory::large), 12);
    ASSERT_EQ(ui::preferredPointSize(ui::TextStyle::headline, ui::ContentSizeCategory::large), 17);

    EXPECT_EQ(PLQCaption1Label::create()->font(), PLQMediumFontWithSize(17));
    EXPECT_EQ(PLQTextButton::create()->titleLabel()->font().pointSize(), 14);

    struct Case {
        ui::Rect window;
        double normal, survey;
    };
    // The smaller window lowers the normal headline from 35 to 32, while the survey size is 30 in
    // both.
    for (const Case& c : {Case{{0, 0, 390, 844}, 35, 30}, Case{{0, 0, 320, 568}, 32, 30}}) {
        SCOPED_TRACE(c.window.height());
        // Lives for one pass only, so that in the next pass the new window is the first one and
        // supplies the metrics.
        auto window = ui::Window::create(c.window);
        auto headline = PLQHeadlineLabel::create();
        EXPECT_EQ(headline->font(), PLQLightFontWithSize(c.normal));
        EXPECT_EQ(PLQHeadlineLabel::classDefaultFont(), PLQLightFontWithSize(c.normal));
        // The font must change on the existing label as soon as the mode does.
        headline->setUseSurveyMode(true);
        EXPECT_EQ(headline->font(), PLQLightFontWithSize(c.survey));
        EXPECT_TRUE(ui::contains(headline->accessibilityTraits(), ui::AccessibilityTraits::header));
    }

    auto window = ui::Window::create(ui::Rect(0, 0, 390, 844));
    auto headline = PLQHeadlineLabel::create();
    auto survey = PLQHeadlineLabel::create();
    survey->setUseSurveyMode(true);
    auto body = PLQBodyLabel::create();
    auto caption = PLQCaption1Label::create();
    auto button = PLQTextButton::create();
    // Saved before the size change, because the caption label is the one that must not react to
    // it.
    auto captionFont = caption->font();
    // Sent after the views were made, so this tests how they update. In this window the normal
    // headline grows from 35 to 38 and the survey headline from 30 to 32.
    app->sendContentSizeCategoryChange(ui::ContentSizeCategory::accessibilityExtraExtraExtraLarge);
    EXPECT_EQ(headline->font(), PLQLightFontWithSize(38));
    EXPECT_EQ(survey->font(), PLQLightFontWithSize(32));
    EXPECT_EQ(body->font(), ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::body).pointSize()));
    EXPECT_GT(body->font().pointSize(), 17);
    EXPECT_EQ(button->titleLabel()->font().pointSize(),
              ui::FontDescriptor::preferred(ui::TextStyle::caption1).pointSize() + 2);
    EXPECT_GT(button->titleLabel()->font().pointSize(), 14);
    EXPECT_EQ(caption->font(), captionFont) << "set at creation only";
}

TEST(PollarisButtonsAndLabels, TextButtonTitleFollowsTheTintAndWrapsAtThePreferredWidth) {
    auto button = PLQTextButton::create();
    button->setTitle("Continue", ui::ControlState::normal);
    auto tint = ui::Color::rgba(0.8, 0.1, 0.2);
    // One tint sets two title colours: the normal title takes it as it is, and the highlighted one
    // takes it with an alpha of 0.7.
    button->setTintColor(tint);
    EXPECT_EQ(button->titleColor(ui::ControlState::normal), tint);
    EXPECT_EQ(button->titleColor(ui::ControlState::highlighted), ui::Color::rgba(0.8, 0.1, 0.2, 0.7));
    button->setHighlighted(true);
    EXPECT_EQ(button->titleLabel()->textColor(), ui::Color::rgba(0.8, 0.1, 0.2, 0.7));

    // The height of a one-line title, used below to prove that the long title really did wrap at
    // 80 points.
    auto plain = button->intrinsicContentSize();
    button->setTitle("A title long enough to need several lines at a narrow width", ui::ControlState::normal);
    // Insets run top, left, bottom, right. The two sets overlap on the left, 6 for the content and
    // 10 for the title, so the width check can tell how they combine.
    button->setContentEdgeInsets({4, 6, 5, 6});
    button->setTitleEdgeInsets({0, 10, 0, 0});
    auto unwrapped = button->intrinsicContentSize();
    // Zero lines means no limit. With the preferred width of 80 this lets the label wrap; the size
    // measured before it is the unwrapped one.
    button->titleLabel()->setNumberOfLines(0);
    button->titleLabel()->setPreferredMaxLayoutWidth(80);
    auto fitted = button->titleLabel()->sizeThatFits({80, 0});
    ASSERT_GT(fitted.height, plain.height);
    auto wrapped = button->intrinsicContentSize();
    // The larger inset counts on each side: 10 over 6 on the left and 6 over 0 on the right, so 16
    // in total. Adding both sets would give 22.
    EXPECT_DOUBLE_EQ(wrapped.width, fitted.width + 10 + 6);
    EXPECT_DOUBLE_EQ(wrapped.height, fitted.height + 4 + 5);
    EXPECT_GT(unwrapped.width, wrapped.width);

    button->setTitle("", ui::ControlState::normal);
    // The qualified call skips the text button's override, so this shows that an empty title falls
    // back to the plain button's size.
    EXPECT_EQ(button->intrinsicContentSize(), button->ui::Button::intrinsicContentSize()) << "an empty title";
}

TEST(PollarisButtonsAndLabels, AButtonInTransitionIsReportedEnabledAndOnlyCustomButtonsExist) {
    auto button = PLQTextButton::buttonWithType(ui::ButtonType::custom);
    button->setEnabled(false);
    EXPECT_TRUE(ui::contains(button->accessibilityTraits(), ui::AccessibilityTraits::notEnabled));
    // The transition hides the not-enabled trait without enabling the button: nothing calls
    // setEnabled again, and the trait returns once the transition ends.
    button->setInTransition(true);
    EXPECT_FALSE(ui::contains(button->accessibilityTraits(), ui::AccessibilityTraits::notEnabled));
    EXPECT_TRUE(ui::contains(button->accessibilityTraits(), ui::AccessibilityTraits::button));
    button->setInTransition(false);
    EXPECT_TRUE(ui::contains(button->accessibilityTraits(), ui::AccessibilityTraits::notEnabled));

    // Types other than custom must raise, and the reason text is compared in full, so rewording
    // the message in the class breaks this test.
    for (auto type : {ui::ButtonType::system, ui::ButtonType::detailDisclosure}) {
        expectRaises([type] { PLQTextButton::buttonWithType(type); }, fnd::ExceptionName::internalInconsistency,
                     "buttonType == UIButtonTypeCustom");
    }
    expectRaises([] { PLQCompletionCheckmarkView::create(); }, fnd::ExceptionName::internalInconsistency,
                 "method unavailable");
}

// A symbol at a fixed 20 points, shared by the layout test and the rendering test so that both see
// the same icon.
std::shared_ptr<ui::Image> iconImage() {
    return ui::Image::systemNamed("chevron.right", ui::SymbolConfiguration::withPointSize(20));
}

TEST(PollarisButtonsAndLabels, IconButtonPlacesItsTextAndIcon) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 300, 100));
    auto button = PLQIconButton::create("Read more about this", iconImage());
    ASSERT_TRUE(button->buttonIcon());
    button->setFrame({0, 0, 300, 60});
    window->addSubview(button);
    window->layoutIfNeeded();

    auto label = button->textLabel();
    auto icon = button->iconImageView();
    EXPECT_EQ(button->customView()->frame(), ui::Rect(0, 0, 300, 60));
    // Margins are 15 on both sides, with 10 between text and icon. In a button 300 wide the icon
    // therefore ends at 285, and the label stretches to 10 points before the icon's left edge.
    EXPECT_NEAR(label->frame().minX(), 15, 1e-9);
    EXPECT_NEAR(icon->frame().maxX(), 300 - 15, 1e-9);
    EXPECT_NEAR(label->frame().maxX(), icon->frame().minX() - 10, 1e-9);
    EXPECT_NEAR(label->frame().midY(), 30, 1e-9);
    EXPECT_NEAR(icon->frame().midY(), 30, 1e-9);
    EXPECT_EQ(button->layer()->cornerRadius(), 10);
    // The custom view covers the whole button. With interaction on, it would take the touches
    // meant for the button.
    EXPECT_FALSE(button->customView()->isUserInteractionEnabled());
    EXPECT_EQ(button->customView()->backgroundColor(), ui::Color::lightGray());
    EXPECT_EQ(label->textColor(), ui::Color::systemBlue());
    EXPECT_EQ(label->numberOfLines(), 0);

    button->updateTextAndImageColor(ui::Color::systemRed());
    EXPECT_EQ(label->textColor(), ui::Color::systemRed());
    EXPECT_EQ(icon->tintColor(), ui::Color::systemRed());
    // A missing text must become an empty string on the label, not leave the old caption standing.
    button->setButtonText(std::nullopt);
    EXPECT_EQ(label->text(), "");
}

TEST(PollarisButtonsAndLabels, AnErrorLineDrawsItsSymbolInTheLinesColour) {
    auto label = PLQMakeErrorLabel(ui::Color::rgba(1, 0, 0));
    auto configuration = ui::SymbolConfiguration::withPointSize(13);
    label->setAttributedText(
        PLQErrorLineText(std::string("Required: a value"), "exclamationmark.circle", configuration));
    label->setFrame({0, 0, 240, 30});
    label->layoutIfNeeded();
    // Rendered at two pixels per point, which is why the symbol's width is doubled in the loop
    // below.
    auto image = ui::renderToImage(*label, 2);
    ASSERT_TRUE(image);
    auto symbol = ui::Image::systemNamed("exclamationmark.circle", configuration);
    int red = 0;
    for (int y = 0; y < image->bitmap().height(); ++y) {
        // Scans just the columns the symbol takes up at the start of the line. The text after it
        // has the same colour and would otherwise be counted too.
        for (int x = 0; x < int(symbol->size().width * 2); ++x) {
            auto pixel = image->bitmap().pixel(x, y);
            // The condition adds 1 or 0. The limits accept strongly red, nearly opaque pixels and
            // leave out the faint ones along smoothed edges.
            red += pixel.alpha > 200 && pixel.red > 200 && pixel.green < 60;
        }
    }
    // Where the symbol's room is, its ring and mark in the error colour, not a blank gap.
    EXPECT_GT(red, 40);
}

TEST(PollarisButtonsAndLabels, CheckmarkShowsNothingUntilSetThenTheImageOfItsState) {
    auto mark = PLQCheckmarkView::createWithDefaults();
    EXPECT_EQ(mark->getDimension(), CheckmarkViewDimension);
    EXPECT_EQ(mark->contentMode(), ui::ContentMode::center);
    EXPECT_FALSE(mark->image()) << "nothing before the first setChecked";

    // The image and the tint both depend on the state, so each call has to update the two
    // together.
    mark->setChecked(true);
    EXPECT_EQ(mark->image(), mark->checkedImage());
    EXPECT_EQ(mark->tintColor(), ui::Color::systemBlue());
    mark->setChecked(false);
    EXPECT_EQ(mark->image(), mark->uncheckedImage());
    EXPECT_EQ(mark->tintColor(), ui::Color::systemGray3());

    // Builds the expected symbol on its own, with the body font at large scale, instead of asking
    // the view, so a wrong symbol or size would be noticed.
    auto circle =
        ui::Image::systemNamed("circle", ui::SymbolConfiguration::withFont(ui::Font::preferredFont(ui::TextStyle::body),
                                                                           ui::SymbolScale::large));
    EXPECT_EQ(mark->uncheckedImage()->size(), circle->size());
    // Tolerance 0 with no differing pixels demands an exact match, which also tells this symbol
    // from others of the same size.
    EXPECT_EQ(
        testsupport::compareImages(mark->uncheckedImage()->bitmap(), circle->bitmap(), {.tolerance = 0}).differing, 0)
        << "the \"circle\" symbol";

    auto bare = PLQCheckmarkView::createWithDefaultsWithoutCircle();
    EXPECT_FALSE(bare->shouldShowCircle());
    // Without the circle, the unchecked state has nothing to show, so the image stays empty even
    // after an explicit setChecked.
    bare->setChecked(false);
    EXPECT_FALSE(bare->image());

    // Laid out by its own constraints.
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 100, 100));
    window->addSubview(mark);
    window->layoutIfNeeded();
    EXPECT_EQ(mark->frame().size, ui::Size(25, 25));
}

TEST(PollarisButtonsAndLabels, AnAppearanceCheckedColorReachesExistingCheckmarks) {
    auto mark = PLQCheckmarkView::createWithDefaults();
    auto own = PLQCheckmarkView::createWithDefaults();
    // A colour set through the setter belongs to this view and must survive the class-wide default
    // below.
    own->setCheckedColor(ui::Color::systemGreen());
    mark->setChecked(true);
    own->setChecked(true);
    // Set after both marks are already checked, so the default has to change the stored colour and
    // also repaint the tint on screen.
    ui::AppearanceDefaults::set(PLQCheckmarkView::staticClass(), "checkedColor", ui::Color::systemOrange());
    EXPECT_EQ(mark->checkedColor(), ui::Color::systemOrange());
    EXPECT_EQ(mark->tintColor(), ui::Color::systemOrange());
    EXPECT_EQ(own->tintColor(), ui::Color::systemGreen()) << "its own colour wins";
    // The colour passed to create doesn't count as the view's own: the pink gives way to the
    // orange default, unlike the green set through setCheckedColor.
    auto later = PLQCheckmarkView::create(ui::Color::systemPink());
    later->setChecked(true);
    EXPECT_EQ(later->tintColor(), ui::Color::systemOrange());
    // The default applies to the whole class, so leaving it in place would turn checkmarks in
    // later tests orange.
    ui::AppearanceDefaults::remove(PLQCheckmarkView::staticClass(), "checkedColor");
}

TEST(PollarisButtonsAndLabels, CompletionCheckmarkIsARoundBadgeWhoseTickAlwaysAnimates) {
    // The clock comes before its override, so it outlives it. Time moves only when the test says
    // so, which makes the halfway point of the animation repeatable.
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 200, 200));
    auto badge = PLQCompletionCheckmarkView::createWithDefaultDimension();
    window->addSubview(badge);
    window->layoutIfNeeded();
    EXPECT_EQ(badge->frame().size, ui::Size(80, 80));
    // Half of the 80-point side, which makes the square a circle.
    EXPECT_EQ(badge->layer()->cornerRadius(), 40);
    EXPECT_EQ(badge->backgroundColor(), badge->tintColor());
    // The background must follow later tint changes, not just copy the tint at creation.
    badge->setTintColor(ui::Color::systemPurple());
    EXPECT_EQ(badge->backgroundColor(), ui::Color::systemPurple());

    auto shape = badge->shapeLayer();
    EXPECT_EQ(shape->frame(), ui::Rect(0, 0, 80, 80));
    EXPECT_DOUBLE_EQ(shape->lineWidth(), 8);
    EXPECT_EQ(shape->lineCap(), ui::LineCap::round);
    EXPECT_EQ(shape->lineJoin(), ui::LineJoin::round);
    EXPECT_FALSE(shape->fillColor());
    std::vector<ui::Point> points;
    for (const auto& element : shape->path()->elements()) {
        // The first point of each element is enough here, because the tick is expected to be three
        // elements with one corner each.
        points.push_back(element.points[0]);
    }
    ASSERT_EQ(points.size(), 3u);
    // As shares of the 80-point side these are (0.27, 0.52), (0.42, 0.68) and (0.68, 0.32): down
    // to the low corner, then up to the right.
    std::vector<ui::Point> expected{{21.6, 41.6}, {33.6, 54.4}, {54.4, 25.6}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-9);
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-9);
    }
    EXPECT_TRUE(badge->isAccessibilityElement());
    EXPECT_TRUE(ui::contains(badge->accessibilityTraits(), ui::AccessibilityTraits::image));
    EXPECT_EQ(badge->accessibilityLabel(), PLQLocalizedString("AX_COMPLETION_ILLUSTRATION"));
    // The check above would also pass if the lookup just handed back its key, so this one makes
    // sure a real text was found.
    EXPECT_NE(badge->accessibilityLabel(), "AX_COMPLETION_ILLUSTRATION");

    // Setting 0 must leave the stroke undrawn and add no animation, which gives the next call a
    // clean starting point.
    badge->setAnimationPoint(0);
    EXPECT_TRUE(shape->animationKeys().empty());
    EXPECT_EQ(shape->strokeEnd(), 0);
    // False asks for no animation, yet one must be added. The layer's own strokeEnd is 1 at once,
    // while the animation runs from 0 to 1 on top of it.
    badge->setAnimationPoint(1, false);
    EXPECT_EQ(badge->animationPoint(), 1);
    EXPECT_EQ(shape->strokeEnd(), 1);
    auto animation = std::dynamic_pointer_cast<ui::BasicAnimation>(shape->animation("strokeEnd"));
    ASSERT_TRUE(animation) << "animated although not asked to";
    EXPECT_EQ(animation->keyPath, "strokeEnd");
    EXPECT_EQ(animation->fromValue, ui::AnimationValue(0.0));
    EXPECT_EQ(animation->toValue, ui::AnimationValue(1.0));
    EXPECT_DOUBLE_EQ(animation->duration, 0.3);
    EXPECT_EQ(animation->timingFunction, ui::TimingFunction(0.18074, 0.0, 0.57796, 0.9182));
    EXPECT_EQ(animation->fillMode, ui::FillMode::both);
    // 150 milliseconds is half of the 0.3-second duration.
    clock.advance(std::chrono::milliseconds(150));
    // Reads the presentation layer, since the model value is already 1. The timing curve isn't
    // linear, so the test asks for a value between 0 and 1 instead of 0.5.
    auto halfway = std::get<double>(*shape->presentation()->value("strokeEnd"));
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 1);
}

TEST(PollarisButtonsAndLabels, ButtonsAndCheckmarksRenderAsTheReference) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 130));
    window->setBackgroundColor(ui::Color::systemBackground());
    auto column = ui::StackView::create();
    column->setAxis(ui::LayoutAxis::vertical);
    column->setSpacing(10);
    column->setAlignment(ui::StackView::Alignment::leading);

    auto text = PLQTextButton::create();
    text->setTitle("Learn more", ui::ControlState::normal);
    column->addArrangedSubview(text);

    auto icon = PLQIconButton::create("Open the document", iconImage());
    icon->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The button is given a fixed 300 by 44 here, so its long caption and icon keep the same
    // places in the reference image.
    ui::LayoutConstraint::activate(
        {icon->widthAnchor().constraintEqualToConstant(300), icon->heightAnchor().constraintEqualToConstant(44)});
    column->addArrangedSubview(icon);

    auto marks = ui::StackView::create();
    marks->setSpacing(12);
    for (bool checked : {true, false}) {
        auto mark = PLQCheckmarkView::createWithDefaults();
        mark->setChecked(checked);
        marks->addArrangedSubview(mark);
    }
    // The variant without a circle has to be checked to appear in the picture, as it has no image
    // when unchecked.
    auto tick = PLQCheckmarkView::createWithDefaultsWithoutCircle();
    tick->setChecked(true);
    marks->addArrangedSubview(tick);
    column->addArrangedSubview(marks);

    window->addSubview(column);
    column->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Pins just the top left corner; the column takes its size from its contents, which keeps the
    // leading-aligned rows from being stretched.
    ui::LayoutConstraint::activate({column->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 10),
                                    column->topAnchor().constraintEqualTo(window->topAnchor(), 8)});
    viewstest::expectMatchesLightAndDarkReferences(*window, "buttons-and-checkmarks");
}

} // namespace
