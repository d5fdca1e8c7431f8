/*
 * Turns the size of a window into layout numbers: margins, paddings, a text style and the values
 * of a metric table. The path runs from a view or window to its bounds, then to a screen type or a
 * share of the height, and from there to the number. The longer and the shorter side are sorted
 * separately, so one window can have two different types, and a function has to ask for the one
 * that suits its direction. No result is stored here, so callers must ask again after a window
 * changes size.
 */
#include "Pollaris/Common/Model/PLQScreenMetrics.h"

#include "foundation/Exception.h"
#include "ui/Application.h"
#include "ui/Window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace pollaris {

namespace {

// One row per metric, one column per screen type in type order (XS, XSMax, 7Plus, 7, SE, iPad, iPadMedium,
// iPadLarge).
constexpr std::array<std::array<double, 8>, PLQScreenMetricCount> metrics{{
    {128, 128, 128, 128, 100, 218, 218, 218}, // 0
    {35, 35, 35, 35, 32, 35, 35, 35},
    {38, 38, 38, 38, 32, 38, 38, 38},
    {30, 30, 30, 30, 30, 30, 30, 30},
    {32, 32, 32, 32, 32, 32, 32, 32},
    {17, 17, 17, 17, 17, 17, 17, 17}, // 5
    {12, 12, 12, 12, 12, 12, 12, 12},
    {62, 62, 62, 62, 51, 62, 62, 62},
    {62, 62, 62, 62, 43, 62, 62, 62},
    {36, 36, 36, 36, 32, 36, 36, 36},
    {30, 30, 30, 30, 28, 30, 30, 30}, // 10
    {44, 44, 44, 44, 20, 44, 44, 44},
    {40, 40, 40, 40, 30, 40, 40, 40},
    {36, 36, 36, 36, 20, 36, 36, 36},
    {40, 40, 40, 40, 20, 40, 40, 40},
    {0, 0, 0, 0, 0, 80, 170, 170}, // 15
    {44, 44, 44, 40, 40, 44, 44, 44},
    {198, 198, 198, 194, 152, 297, 297, 297},
    {300, 300, 300, 176, 152, 300, 300, 300},
    {150, 150, 150, 146, 146, 150, 150, 150},
    {162, 162, 162, 120, 116, 240, 240, 240}, // 20
    {200, 250, 200, 180, 150, 250, 250, 250},
    {162, 162, 162, 120, 116, 240, 240, 240},
    {60, 60, 60, 60, 44, 60, 60, 60},
    {55, 55, 55, 55, 44, 55, 55, 55},
    {36, 36, 36, 36, 26, 36, 36, 36}, // 25
    {24, 24, 24, 24, 18, 24, 24, 24},
    {24, 24, 24, 24, 24, 24, 24, 24},
    {30, 30, 30, 30, 20, 30, 30, 30},
    {10, 10, 10, 10, 0, 10, 10, 10},
    {44, 44, 44, 44, 44, 44, 44, 44}, // 30
    {274, 322, 274, 217, 217, 446, 446, 446},
    {200, 200, 200, 200, 198, 256, 256, 256},
    {324, 384, 324, 304, 304, 384, 384, 384},
    {197, 197, 167, 157, 157, 197, 197, 197},
    {238, 238, 238, 150, 90, 238, 238, 238}, // 35
    {40, 40, 40, 20, 14, 40, 40, 40},
    {44, 44, 44, 40, 40, 80, 80, 80},
    {30, 30, 30, 26, 22, 30, 30, 30},
}};

// With no window at all both sides count as 0, so both type functions answer SE and the paddings
// taken from the height come to 0.
ui::Rect windowBounds(const std::shared_ptr<ui::View>& window) {
    auto resolved = PLQDefaultWindowIfWindowIsNil(window);
    return resolved ? resolved->bounds() : ui::Rect();
}

// The value for the type when the types 5 to 7 share the last one.
double byType(PLQScreenType type, double xs, double xsMax, double sevenPlus, double seven, double se, double fallback) {
    // The phone values arrive in enum order: XS, XSMax, 7Plus, 7, SE. All are plain doubles, so
    // swapped arguments would compile and give a wrong margin without an error.
    switch (type) {
    case PLQScreenTypeXS:
        return xs;
    case PLQScreenTypeXSMax:
        return xsMax;
    case PLQScreenType7Plus:
        return sevenPlus;
    case PLQScreenType7:
        return seven;
    case PLQScreenTypeSE:
        return se;
    default:
        return fallback;
    }
}

bool isTablet(PLQScreenType type) {
    return type == PLQScreenTypeiPad || type == PLQScreenTypeiPadMedium || type == PLQScreenTypeiPadLarge;
}

} // namespace

std::shared_ptr<ui::View> PLQDefaultWindowIfWindowIsNil(const std::shared_ptr<ui::View>& window) {
    if (window) {
        // A view that is not in a window yet falls through to the first window, so its measures
        // can change once it is added to another one.
        if (auto own = window->window()) {
            return own;
        }
    }
    return ui::Application::shared()->firstWindow();
}

// Each limit lies one point above a whole size: 568 is SE, 667 is 7, 812 is XS, 1024 is iPad. The
// tests must stay in rising order, since each relies on the smaller sizes having returned. Taking
// the longer side gives the same type in portrait and landscape.
PLQScreenType PLQGetVerticalScreenTypeForWindow(const std::shared_ptr<ui::View>& window) {
    ui::Rect bounds = windowBounds(window);
    double longer = std::max(bounds.width(), bounds.height());
    if (longer < 569) {
        return PLQScreenTypeSE;
    }
    if (longer < 668) {
        return PLQScreenType7;
    }
    if (longer < 737) {
        return PLQScreenType7Plus;
    }
    if (longer < 813) {
        return PLQScreenTypeXS;
    }
    if (longer < 897) {
        return PLQScreenTypeXSMax;
    }
    if (longer < 1025) {
        return PLQScreenTypeiPad;
    }
    if (longer < 1113) {
        return PLQScreenTypeiPadMedium;
    }
    return PLQScreenTypeiPadLarge;
}

// XS and 7Plus are never returned: 375 points give 7 and 414 give XSMax. A 375 by 812 window is
// therefore XS by its longer side but 7 here. From 415 points on the answer is a tablet type.
PLQScreenType PLQGetHorizontalScreenTypeForWindow(const std::shared_ptr<ui::View>& window) {
    ui::Rect bounds = windowBounds(window);
    double shorter = std::min(bounds.width(), bounds.height());
    if (shorter < 321) {
        return PLQScreenTypeSE;
    }
    if (shorter < 376) {
        return PLQScreenType7;
    }
    if (shorter < 415) {
        return PLQScreenTypeXSMax;
    }
    if (shorter < 769) {
        return PLQScreenTypeiPad;
    }
    if (shorter < 835) {
        return PLQScreenTypeiPadMedium;
    }
    return PLQScreenTypeiPadLarge;
}

double PLQGetMetricForWindow(int metric, const std::shared_ptr<ui::View>& window) {
    // This has to come before the lookup: the cast would turn a negative metric into a huge index,
    // and operator[] does not check it.
    if (metric < 0 || metric >= PLQScreenMetricCount) {
        fnd::Exception::raise(fnd::ExceptionName::range, "No screen metric " + std::to_string(metric));
    }
    // For a 375 by 812 window metric 17 reads the XS column and gives 198, while metric 19 reads
    // the 7 column and gives 146.
    bool horizontal = metric == 19 || metric == 28 || metric == 29;
    PLQScreenType type =
        horizontal ? PLQGetHorizontalScreenTypeForWindow(window) : PLQGetVerticalScreenTypeForWindow(window);
    // The enum value of the type is the column number, so the enum and the table columns must be
    // reordered together.
    return metrics[static_cast<std::size_t>(metric)][static_cast<std::size_t>(type)];
}

double PLQStandardLeftMarginForTableViewCell(const std::shared_ptr<ui::View>& view) {
    // A shorter side below 376 points gives 15, anything wider 20.
    PLQScreenType type = PLQGetHorizontalScreenTypeForWindow(view);
    return type == PLQScreenType7 || type == PLQScreenTypeSE ? 15 : 20;
}

double PLQStandardHorizontalMarginForView(const std::shared_ptr<ui::View>& view) {
    PLQScreenType type = PLQGetHorizontalScreenTypeForWindow(view);
    // The shorter side picks the span, but the actual width is measured. Each span is the type's
    // widest size less 414: 768, 834 or 1024. In an iPad type window 591 points wide the result is
    // 20 - 20 * 177 / 354 = 10. The clamp keeps it at 0 for larger widths, as in landscape.
    auto falling = [&](double span) {
        double width = windowBounds(view).width();
        return 20 - 20 * std::min(std::max((width - 414) / span, 0.0), 1.0);
    };
    switch (type) {
    case PLQScreenTypeiPad:
        return falling(354);
    case PLQScreenTypeiPadMedium:
        return falling(420);
    case PLQScreenTypeiPadLarge:
        return falling(610);
    case PLQScreenType7:
    case PLQScreenTypeSE:
        return 15;
    default:
        return 20;
    }
}

ui::EdgeInsets PLQStandardLayoutMarginsForTableViewCell(const std::shared_ptr<ui::View>& view) {
    double margin = PLQStandardLeftMarginForTableViewCell(view);
    return {8, margin, 8, margin};
}

ui::EdgeInsets PLQStandardFullScreenLayoutMarginsForView(const std::shared_ptr<ui::View>& view) {
    // Phones leave here with zero insets, although PLQStandardHorizontalMarginForView would give
    // them 15 or 20.
    if (!isTablet(PLQGetHorizontalScreenTypeForWindow(view))) {
        return {};
    }
    double margin = PLQStandardHorizontalMarginForView(view);
    return {0, margin, 0, margin};
}

ui::EdgeInsets PLQScrollIndicatorInsetsForScrollView(const std::shared_ptr<ui::ScrollView>& scrollView) {
    // Negating the margins cancels them for the indicators, which move back out by as much as the
    // content is inset.
    ui::EdgeInsets margins = PLQStandardFullScreenLayoutMarginsForView(scrollView);
    return {0, -margins.left, 0, -margins.right};
}

double PLQWidthForSignatureView(const std::shared_ptr<ui::View>& window) {
    ui::Rect bounds = windowBounds(window);
    double horizontal = PLQStandardHorizontalMarginForView(window);
    // A 375 by 667 window gives 375 - 2 * 15 - 2 * 15 = 315.
    double width =
        std::min(bounds.width(), bounds.height()) - 2 * horizontal - 2 * PLQStandardLeftMarginForTableViewCell(window);
    // A margin of 0 means the wide design, where the background padding comes off as well: a 768
    // by 1024 window gives 768 - 40 - 230 = 498.
    if (horizontal == 0) {
        width -= 2 * PLQiPadBackgroundViewLeftRightPadding;
    }
    return width;
}

bool PLQNeedWideScreenDesign(const std::shared_ptr<ui::View>& view) {
    // Comparing with exactly 0 works because the clamp reaches 1 exactly. A 768 by 1024 window
    // qualifies; a 678 by 1024 one keeps a margin of about 5 and does not.
    return PLQStandardHorizontalMarginForView(view) == 0;
}

double PLQStepContainerLeftRightPaddingForWindow(const std::shared_ptr<ui::View>& window) {
    // A shorter side of 414 points gives 20, while 375 points and the tablet types give 16.
    return byType(PLQGetHorizontalScreenTypeForWindow(window), PLQStepContainerLeftRightMarginForXS,
                  PLQStepContainerLeftRightMarginForXSMax, PLQStepContainerLeftRightMarginFor7Plus,
                  PLQStepContainerLeftRightMarginFor7, PLQStepContainerLeftRightMarginForSE,
                  PLQStepContainerLeftRightMarginForDefault);
}

double PLQStepContainerExtendedLeftRightPaddingForWindow(const std::shared_ptr<ui::View>& window) {
    // Only a shorter side below 321 points gets 16; the other types get 24.
    return byType(PLQGetHorizontalScreenTypeForWindow(window), PLQStepContainerExtendedLeftRightMarginForXS,
                  PLQStepContainerExtendedLeftRightMarginForXSMax, PLQStepContainerExtendedLeftRightMarginFor7Plus,
                  PLQStepContainerExtendedLeftRightMarginFor7, PLQStepContainerExtendedLeftRightMarginForSE,
                  PLQStepContainerExtendedLeftRightMarginForDefault);
}

double PLQStepContainerTopPaddingForWindow(const std::shared_ptr<ui::View>& window) {
    // Longer sides from 737 up to 896 points get 44, smaller and larger ones 20.
    return byType(PLQGetVerticalScreenTypeForWindow(window), PLQStepContainerTopMarginForXS,
                  PLQStepContainerTopMarginForXSMax, PLQStepContainerTopMarginFor7Plus, PLQStepContainerTopMarginFor7,
                  PLQStepContainerTopMarginForSE, PLQStepContainerTopMarginForDefault);
}

double PLQStepContainerTopContentHeightForWindow(const std::shared_ptr<ui::View>& window) {
    // This follows the current height, not the longer side, so turning the window changes it.
    // Rounding up gives whole points: 667 * 36 / 100 = 240.12 becomes 241.
    return std::ceil(windowBounds(window).height() * PLQStepContainerTopContentHeightPercentage / 100);
}

double PLQStepContainerFirstItemTopPaddingForWindow(const std::shared_ptr<ui::View>& window) {
    // Rounded up in the same way: 667 * 9 / 100 = 60.03 becomes 61.
    return std::ceil(windowBounds(window).height() * PLQStepContainerFirstItemTopPaddingPercentage / 100);
}

double PLQStepContainerTitleToBodyTopPaddingForWindow(const std::shared_ptr<ui::View>& window) {
    return PLQGetVerticalScreenTypeForWindow(window) == PLQScreenTypeSE ? PLQStepContainerTitleToBodyTopPaddingShort
                                                                        : PLQStepContainerTitleToBodyTopPaddingStandard;
}

double PLQStepContainerTitleToBulletTopPaddingForWindow(const std::shared_ptr<ui::View>&) {
    // The window plays no part: the gap is 37 at every size.
    return PLQStepContainerTitleToBulletTopPaddingShort;
}

double PLQCardLeftRightMarginForWindow(const std::shared_ptr<ui::View>& window) {
    // Cards share the step container's padding, so a change to that padding moves the cards too.
    return PLQStepContainerLeftRightPaddingForWindow(window);
}

ui::TextStyle PLQTitleLabelFontTextStyleForWindow(const std::shared_ptr<ui::View>& window) {
    // A longer side below 569 points takes the smaller style, the same split as for the
    // title-to-body gap.
    return PLQGetVerticalScreenTypeForWindow(window) == PLQScreenTypeSE ? ui::TextStyle::title1
                                                                        : ui::TextStyle::largeTitle;
}

} // namespace pollaris
