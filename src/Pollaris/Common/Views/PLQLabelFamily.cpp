/*
 * Gives further label kinds their fonts, using the set-up of the base label. The body and headline
 * labels set their font again at every appearance update, while the others keep the one from
 * creation.
 */
#include "Pollaris/Common/Views/PLQLabelFamily.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"

#include <algorithm>

namespace pollaris {

namespace {
double labelFamilyStyleSize(ui::TextStyle style) {
    return ui::FontDescriptor::preferred(style).pointSize();
}
} // namespace

ui::Font PLQCaption1Label::defaultFont() const {
    return PLQMediumFontWithSize(labelFamilyStyleSize(ui::TextStyle::caption1) + 17 - 12);
}

ui::Font PLQHeadlineLabel::fontForMode(bool surveyMode) {
    double base = PLQGetMetricForWindow(surveyMode ? 3 : 1, nullptr);
    double cap = PLQGetMetricForWindow(surveyMode ? 4 : 2, nullptr);
    // The headline style's distance from 17 points shifts the base, and the cap limits growth
    // only: with a base of 30 and a cap of 32, a style size of 21 makes 34, cut to 32.
    return PLQLightFontWithSize(std::min(labelFamilyStyleSize(ui::TextStyle::headline) - 17 + base, cap));
}

ui::Font PLQHeadlineLabel::classDefaultFont() {
    return fontForMode(false);
}

ui::Font PLQHeadlineLabel::defaultFont() const {
    return fontForMode(useSurveyMode_);
}

void PLQHeadlineLabel::updateAppearance() {
    setFont(defaultFont());
    invalidateIntrinsicContentSize();
}

void PLQHeadlineLabel::setUseSurveyMode(bool useSurveyMode) {
    useSurveyMode_ = useSurveyMode;
    // The update sets the font again, so the new mode shows at once.
    updateAppearance();
}

ui::Font PLQBodyLabel::defaultFont() const {
    return ui::Font::systemFont(labelFamilyStyleSize(ui::TextStyle::body));
}

void PLQBodyLabel::updateAppearance() {
    setFont(defaultFont());
    invalidateIntrinsicContentSize();
}

ui::Font PLQUnitLabel::defaultFont() const {
    return ui::Font::systemFont(labelFamilyStyleSize(ui::TextStyle::headline));
}

ui::Font PLQSelectionTitleLabel::defaultFont() const {
    return ui::Font::preferredFont(ui::TextStyle::body);
}

} // namespace pollaris
