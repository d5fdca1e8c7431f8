/*
 * Picks the fonts of the step pages' labels and keeps their size current. Set-up registers for
 * text-size changes, applies the class's virtual default font and then runs the virtual appearance
 * update, which runs again at a move to a window. The base update only asks for a new size, so a
 * subclass that wants a fresh font sets it itself, in that update or at a trait change.
 */
#include "Pollaris/Common/Views/PLQLabel.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "ui/Application.h"

namespace pollaris {

namespace {
double preferredSize(ui::TextStyle style) {
    return ui::FontDescriptor::preferred(style).pointSize();
}
} // namespace

ui::Font PLQLabel::defaultFont() const {
    return PLQMediumFontWithSize(preferredSize(ui::TextStyle::subheadline) + 3);
}

void PLQLabel::init_PLQLabel() {
    contentSize_.observe(std::static_pointer_cast<PLQLabel>(shared_from_this()), &PLQLabel::updateAppearance);
    setFont(defaultFont());
    updateAppearance();
}

void PLQLabel::updateAppearance() {
    invalidateIntrinsicContentSize();
}

void PLQLabel::willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) {
    Label::willMoveToWindow(newWindow);
    updateAppearance();
}

ui::Font PLQFootnoteLabel::defaultFont() const {
    // Only the style's excess over 12 points is added to the metric: a preferred size of 14 gives
    // the metric plus 2.
    return ui::Font::systemFont(preferredSize(ui::TextStyle::footnote) - 12 + PLQGetMetricForWindow(6, nullptr));
}

ui::Font PLQSubheadlineLabel::defaultFont() const {
    return ui::Font::systemFont(preferredSize(ui::TextStyle::subheadline) - 15 + PLQGetMetricForWindow(5, nullptr));
}

void PLQSubheadlineLabel::traitCollectionDidChange(const ui::TraitCollection& previous) {
    PLQLabel::traitCollectionDidChange(previous);
    setFont(defaultFont());
}

ui::Font PLQSelectionSubTitleLabel::defaultFont() const {
    return ui::Font::systemFont(preferredSize(ui::TextStyle::subheadline));
}

ui::Font PLQTitleLabel::defaultFont() const {
    auto style = PLQTitleLabelFontTextStyleForWindow(nullptr);
    ui::FontTraits traits{.bold = true, .tightLeading = style == ui::TextStyle::title1};
    return ui::Font::fromDescriptor(ui::FontDescriptor::preferred(style).withSymbolicTraits(traits), 0);
}

void PLQTitleLabel::updateAppearance() {
    setFont(defaultFont());
    invalidateIntrinsicContentSize();
}

} // namespace pollaris
