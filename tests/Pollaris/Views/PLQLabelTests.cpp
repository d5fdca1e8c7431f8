/*
 * Checks the fonts and sizes of the label classes, and when each class sets its default font
 * again. The tag label is measured against a plain label and compared with a stored picture. For
 * the others a test sets a 9-point font as a marker, triggers a text size change, a move to a
 * window or a trait change, and looks whether the marker survived. Expected fonts are computed
 * from the current text styles, so they follow the content size in force at that moment.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Views/PLQLabel.h"
#include "Pollaris/Common/Views/PLQTagLabel.h"
#include "ViewsTestSupport.h"
#include "ui/StackView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// Size 0 keeps the point size of the descriptor, so the result follows the preferred text size at
// the time of the call.
ui::Font titleFont(ui::TextStyle style, ui::FontTraits traits) {
    return ui::Font::fromDescriptor(ui::FontDescriptor::preferred(style).withSymbolicTraits(traits), 0);
}

// Places the label at the top left of the window by constraints only, so that its frame is its layout size.
ui::Size laidOutSize(const std::shared_ptr<ui::Label>& label) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 200));
    window->addSubview(label);
    // Without this the autoresizing mask would add constraints of its own and fix the size, and
    // the frame would no longer show what the label asks for.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::LayoutConstraint::activate({label->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                    label->topAnchor().constraintEqualTo(window->topAnchor())});
    window->layoutIfNeeded();
    return label->frame().size;
}

TEST(PLQTagLabel, IsTwelveWiderAndEightTallerThanAPlainLabelWithTheSameText) {
    // The empty text shows that the extra 12 by 8 are fixed padding and not a share of the text
    // size.
    for (std::string text : {"", "NEW", "Two words"}) {
        SCOPED_TRACE(text);
        auto tag = PLQTagLabel::create();
        tag->setText(text);
        auto plain = ui::Label::create(text);
        // Both labels need the same font, or the difference would mix text metrics with padding.
        plain->setFont(tag->font());
        ui::Size tagSize = laidOutSize(tag), plainSize = laidOutSize(plain);
        EXPECT_DOUBLE_EQ(tagSize.width, plainSize.width + 12);
        EXPECT_DOUBLE_EQ(tagSize.height, plainSize.height + 8);
    }
    auto tag = PLQTagLabel::create();
    EXPECT_EQ(tag->font(), titleFont(ui::TextStyle::caption2, {.bold = true}));
    EXPECT_EQ(tag->numberOfLines(), 0);
    EXPECT_EQ(tag->layer()->cornerRadius(), 2);
}

TEST(PLQTagLabel, ARowOfTagsRendersAsTheReference) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 200, 30));
    window->setBackgroundColor(ui::Color::systemBackground());
    auto row = ui::StackView::create();
    row->setSpacing(6);
    row->setAlignment(ui::StackView::Alignment::center);
    for (std::string text : {"NEW", "REQUIRED", "2 of 5"}) {
        auto tag = PLQTagLabel::create();
        tag->setText(text);
        row->addArrangedSubview(tag);
    }
    window->addSubview(row);
    row->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Just the leading edge and the vertical centre are pinned, so the tags keep their own widths
    // and the row ends where they end.
    ui::LayoutConstraint::activate({row->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 8),
                                    row->centerYAnchor().constraintEqualTo(window->centerYAnchor())});
    viewstest::expectMatchesLightAndDarkReferences(*window, "tag-label");
}

TEST(PLQTitleLabel, TakesItsDefaultFontBackAtTheNextTextSizeChangeOrMoveToAWindow) {
    // The size change below is sent to the whole application, so the restorer is created first and
    // lives until the test ends.
    viewstest::ContentSizeRestorer restorer;
    auto app = ui::Application::shared();
    ASSERT_TRUE(app->windows().empty()) << "the title style is read from the first window";
    auto title = PLQTitleLabel::create();
    EXPECT_EQ(title->font(), titleFont(ui::TextStyle::title1, {.bold = true, .tightLeading = true}))
        << "no window: the style of the smallest screens";

    auto footnote = PLQFootnoteLabel::create();
    auto subtitle = PLQSelectionSubTitleLabel::create();
    auto footnoteFont = footnote->font(), subtitleFont = subtitle->font();
    EXPECT_EQ(footnoteFont,
              ui::Font::systemFont(ui::preferredPointSize(ui::TextStyle::footnote, ui::ContentSizeCategory::large)));
    // A font no style produces here: if it is still there after the change, the default was not
    // applied again.
    title->setFont(ui::Font::systemFont(9));
    app->sendContentSizeCategoryChange(ui::ContentSizeCategory::extraExtraLarge);
    EXPECT_EQ(title->font(), titleFont(ui::TextStyle::title1, {.bold = true, .tightLeading = true}));
    // titleFont has already moved to the new size, so the check above alone could not show that
    // the title really grew beyond its size at the large category.
    EXPECT_GT(title->font().pointSize(), ui::preferredPointSize(ui::TextStyle::title1, ui::ContentSizeCategory::large));
    EXPECT_EQ(footnote->font(), footnoteFont) << "set at creation only";
    EXPECT_EQ(subtitle->font(), subtitleFont) << "set at creation only";

    title->setFont(ui::Font::systemFont(9));
    auto window = ui::Window::create(ui::Rect(0, 0, 390, 844));
    window->addSubview(title);
    // The style itself changes with the window, from title1 to largeTitle, and the tight leading
    // goes with it.
    EXPECT_EQ(title->font(), titleFont(ui::TextStyle::largeTitle, {.bold = true}))
        << "a tall first window: the large title, bold alone";
}

TEST(PLQSubheadlineLabel, TakesItsFontAgainAtEveryTraitChange) {
    auto window = ui::Window::create(ui::Rect(0, 0, 390, 844));
    auto label = PLQSubheadlineLabel::create();
    window->addSubview(label);
    auto font = label->font();
    EXPECT_EQ(font, ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::subheadline).pointSize() + 2));
    label->setFont(ui::Font::systemFont(9));
    // A changed copy is set back on the window. It differs in the vertical size class alone, so
    // the text size stays and the earlier font is still the expected one.
    auto rotated = window->traitCollection();
    rotated.verticalSizeClass = ui::UserInterfaceSizeClass::compact;
    window->setTraitCollection(rotated);
    EXPECT_EQ(label->font(), font);
}

TEST(PLQLabel, ItsOwnDefaultIsTheMediumFontThreeAboveTheSubheadline) {
    auto label = PLQLabel::create();
    EXPECT_EQ(label->font(),
              PLQMediumFontWithSize(ui::FontDescriptor::preferred(ui::TextStyle::subheadline).pointSize() + 3));
}

} // namespace
