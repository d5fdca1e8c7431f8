#pragma once

#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

#include <memory>

namespace pollaris {

// A window's class of size, read separately from its longer side (vertical type) and its shorter side (horizontal).
enum PLQScreenType : int {
    PLQScreenTypeXS = 0,
    PLQScreenTypeXSMax = 1,
    PLQScreenType7Plus = 2,
    PLQScreenType7 = 3,
    PLQScreenTypeSE = 4,
    PLQScreenTypeiPad = 5,
    PLQScreenTypeiPadMedium = 6,
    PLQScreenTypeiPadLarge = 7,
};

inline constexpr int PLQScreenMetricCount = 39;

// Layout constants, in points unless noted.
inline constexpr double PLQQuestionStepMinimumHeaderHeight = 29.75;
inline constexpr double PLQCardDefaultCornerRadii = 10;
inline constexpr double PLQCardDefaultFontSize = 25;
inline constexpr double PLQSurveyItemMargin = 16;
// Far wider than any screen: a separator inset this wide hides the separator.
inline constexpr double PLQScreenMetricMaxDimension = 10000;
inline constexpr double PLQSurveyTableContainerLeftRightPadding = 20;
inline constexpr double PLQiPadBackgroundViewCornerRadius = 20;
inline constexpr double PLQiPadBackgroundViewBottomPadding = 50;
inline constexpr double PLQiPadBackgroundViewLeftRightPadding = 115;
inline constexpr double PLQStepContainerLeftRightMarginForXSMax = 20;
inline constexpr double PLQStepContainerLeftRightMarginForXS = 16;
inline constexpr double PLQStepContainerLeftRightMarginFor7Plus = 20;
inline constexpr double PLQStepContainerLeftRightMarginFor7 = 16;
inline constexpr double PLQStepContainerLeftRightMarginForSE = 16;
inline constexpr double PLQStepContainerLeftRightMarginForDefault = 16;
inline constexpr double PLQStepContainerExtendedLeftRightMarginForXSMax = 24;
inline constexpr double PLQStepContainerExtendedLeftRightMarginForXS = 24;
inline constexpr double PLQStepContainerExtendedLeftRightMarginFor7Plus = 24;
inline constexpr double PLQStepContainerExtendedLeftRightMarginFor7 = 24;
inline constexpr double PLQStepContainerExtendedLeftRightMarginForSE = 16;
inline constexpr double PLQStepContainerExtendedLeftRightMarginForDefault = 24;
inline constexpr double PLQStepContainerTopMarginForXSMax = 44;
inline constexpr double PLQStepContainerTopMarginForXS = 44;
inline constexpr double PLQStepContainerTopMarginFor7Plus = 20;
inline constexpr double PLQStepContainerTopMarginFor7 = 20;
inline constexpr double PLQStepContainerTopMarginForSE = 20;
inline constexpr double PLQStepContainerTopMarginForDefault = 20;
inline constexpr double PLQStepContainerTitleToBodyTopPaddingStandard = 8;
inline constexpr double PLQStepContainerTitleToBodyTopPaddingShort = 5;
inline constexpr double PLQBodyToBodyPaddingStandard = 12;
inline constexpr double PLQBodyToBodyParagraphPaddingStandard = 22;
inline constexpr double PLQStepContainerTitleToBulletTopPaddingShort = 37;
inline constexpr double PLQStepContainerTopContentHeightPercentage = 36;   // per cent
inline constexpr double PLQStepContainerFirstItemTopPaddingPercentage = 9; // per cent
inline constexpr double PLQStepContentIconImageViewDimension = 80;
inline constexpr double PLQEffectViewOpacityVisible = 1.0; // opacity
inline constexpr double CheckmarkViewDimension = 25;

// A window argument that is none stands for the application's first window (no window at all measures as a
// window of no size). A view stands for its window, else the first one.
std::shared_ptr<ui::View> PLQDefaultWindowIfWindowIsNil(const std::shared_ptr<ui::View>& window);
PLQScreenType PLQGetVerticalScreenTypeForWindow(const std::shared_ptr<ui::View>& window);
PLQScreenType PLQGetHorizontalScreenTypeForWindow(const std::shared_ptr<ui::View>& window);
// The metric's value (index 0 to 38) for the window's type: the horizontal type for metrics 19, 28 and 29, the
// vertical type for the others. Raises for an index outside the table.
double PLQGetMetricForWindow(int metric, const std::shared_ptr<ui::View>& window);

double PLQStandardLeftMarginForTableViewCell(const std::shared_ptr<ui::View>& view);
// 20 on phones (15 on the narrow ones); on tablets it falls from 20 at a 414-point wide window to 0 at the widest
// window of the type.
double PLQStandardHorizontalMarginForView(const std::shared_ptr<ui::View>& view);
ui::EdgeInsets PLQStandardLayoutMarginsForTableViewCell(const std::shared_ptr<ui::View>& view);
ui::EdgeInsets PLQStandardFullScreenLayoutMarginsForView(const std::shared_ptr<ui::View>& view);
ui::EdgeInsets PLQScrollIndicatorInsetsForScrollView(const std::shared_ptr<ui::ScrollView>& scrollView);
double PLQWidthForSignatureView(const std::shared_ptr<ui::View>& window);
bool PLQNeedWideScreenDesign(const std::shared_ptr<ui::View>& view);
double PLQStepContainerLeftRightPaddingForWindow(const std::shared_ptr<ui::View>& window);
double PLQStepContainerExtendedLeftRightPaddingForWindow(const std::shared_ptr<ui::View>& window);
double PLQStepContainerTopPaddingForWindow(const std::shared_ptr<ui::View>& window);
double PLQStepContainerTopContentHeightForWindow(const std::shared_ptr<ui::View>& window);
double PLQStepContainerFirstItemTopPaddingForWindow(const std::shared_ptr<ui::View>& window);
double PLQStepContainerTitleToBodyTopPaddingForWindow(const std::shared_ptr<ui::View>& window);
double PLQStepContainerTitleToBulletTopPaddingForWindow(const std::shared_ptr<ui::View>& window);
double PLQCardLeftRightMarginForWindow(const std::shared_ptr<ui::View>& window);
ui::TextStyle PLQTitleLabelFontTextStyleForWindow(const std::shared_ptr<ui::View>& window);

} // namespace pollaris
