/*
 * Declares the footer bar's state, the setters that change it and the queries that derive from it
 * what shows. Some setters refresh the buttons themselves, while the inline ones, such as
 * `setUseNextForSkip` and `setOptional`, only store: call `updateContinueAndSkipEnabled` after
 * them to bring the buttons up to date. The visibility queries are computed from the flags, items
 * and footnote on each call, so they can be ahead of what the buttons show. `create` makes the
 * subviews, and the methods that touch them depend on it.
 */
#pragma once

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQBorderedButton.h"
#include "Pollaris/Common/Views/PLQLabel.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/VisualEffectView.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pollaris {

// The same value `effectViewOpacity` gives when there is no effect view.
inline constexpr double PLQEffectViewOpacityHidden = 0.0;

// The bar at the bottom of a step page: a continue button, a skip button under it, a footnote and a blurred
// background. Its items give the buttons their titles, hints and actions; the bar decides what shows and what may
// be pressed, and takes a press only once in half a second.
class PLQNavigationContainerView : public fnd::Subclass<PLQNavigationContainerView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQNavigationContainerView>& builder) {
        builder.name("PLQNavigationContainerView");
    }
    static std::shared_ptr<PLQNavigationContainerView> create();
    using Subclass::Subclass;

    const std::shared_ptr<ui::BarButtonItem>& continueButtonItem() const { return continueButtonItem_; }
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item);
    const std::shared_ptr<ui::BarButtonItem>& skipButtonItem() const { return skipButtonItem_; }
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item);
    bool continueEnabled() const { return continueEnabled_; }
    void setContinueEnabled(bool enabled);
    bool skipEnabled() const { return skipEnabled_; }
    void setSkipEnabled(bool enabled);
    bool neverHasContinueButton() const { return neverHasContinueButton_; }
    void setNeverHasContinueButton(bool never);
    bool useNextForSkip() const { return useNextForSkip_; }
    // Set this before the items where possible: the item setters refresh the buttons, this one
    // doesn't.
    void setUseNextForSkip(bool use) { useNextForSkip_ = use; }
    bool isOptional() const { return optional_; }
    void setOptional(bool optional) { optional_ = optional; }
    bool useExtendedPadding() const { return useExtendedPadding_; }
    void setUseExtendedPadding(bool use);
    double topMargin() const { return topMargin_; }
    void setTopMargin(double margin);
    double bottomMargin() const { return bottomMargin_; }
    void setBottomMargin(double margin);
    std::int64_t skipButtonStyle() const { return skipButtonStyle_; }
    void setSkipButtonStyle(std::int64_t style);
    std::int64_t cancelButtonStyle() const { return cancelButtonStyle_; }
    void setCancelButtonStyle(std::int64_t style) { cancelButtonStyle_ = style; }

    const std::shared_ptr<PLQContinueButton>& continueButton() const { return continueButton_; }
    const std::shared_ptr<PLQBorderedButton>& skipButton() const { return skipButton_; }
    const std::shared_ptr<PLQFootnoteLabel>& footnoteLabel() const { return footnoteLabel_; }
    // Never made by this bar.
    const std::shared_ptr<PLQBorderedButton>& cancelButton() const { return cancelButton_; }
    // Null once `removeStyling` has run.
    const std::shared_ptr<ui::VisualEffectView>& effectView() const { return effectView_; }
    // Null until `showActivityIndicator(true)` is first called.
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

    void updateContinueAndSkipEnabled();
    void showActivityIndicator(bool show);
    void removeStyling();
    double effectViewOpacity() const;
    void setStylingOpacity(double opacity, bool animated);
    // Collapses and hides the bar when it has nothing to offer; otherwise leaves it as it is.
    void flattenIfNeeded();

    // Depends on `optional_` alone; `skipButtonHidden` also looks at the item and
    // `useNextForSkip_`. An optional step without a skip item gives false here and true there.
    bool neverHasSkipButton() const { return !optional_; }
    bool neverHasFootnote() const;
    bool hasContinueOrSkip() const;
    bool skipButtonHidden() const;
    double skipButtonAlpha() const { return skipButtonHidden() ? 0.0 : 1.0; }
    // True for the half second after a press of either button, as both share the flag.
    bool wasContinueOrSkipButtonJustPressed() const { return justPressed_; }

    // Sends the item's action directly, without the press guard; does nothing without an item.
    void continueAction();
    void skipAction();

    void layoutSubviews() override;
    void didMoveToWindow() override;
    // Also true for points on the continue button outside the bar's bounds.
    bool pointInside(ui::Point point) const override;

private:
    void init_PLQNavigationContainerView();
    void setUpConstraints();
    double sidePadding() const;
    void continueButtonAction();
    void skipButtonAction();
    // Takes no touches on the pressed button for half a second; `refresh` then re-applies the enabled rule.
    void guardPress(const std::shared_ptr<PLQTextButton>& button, bool refresh);

    std::shared_ptr<ui::BarButtonItem> continueButtonItem_;
    std::shared_ptr<ui::BarButtonItem> skipButtonItem_;
    bool continueEnabled_ = false;
    bool skipEnabled_ = false;
    bool neverHasContinueButton_ = false;
    bool useNextForSkip_ = false;
    // False keeps the skip button transparent even when it has an item.
    bool optional_ = false;
    bool useExtendedPadding_ = false;
    double topMargin_ = 0;
    double bottomMargin_ = 0;
    std::int64_t skipButtonStyle_ = 1;
    std::int64_t cancelButtonStyle_ = 0;

    std::shared_ptr<PLQContinueButton> continueButton_;
    std::shared_ptr<PLQBorderedButton> skipButton_;
    std::shared_ptr<PLQFootnoteLabel> footnoteLabel_;
    std::shared_ptr<PLQBorderedButton> cancelButton_;
    std::shared_ptr<ui::VisualEffectView> effectView_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    // Read in init to choose between a plain background colour and the blur.
    bool stylingRemoved_ = false;
    bool justPressed_ = false;
    // The active set, replaced as a whole by `setUpConstraints`; a constraint added elsewhere
    // doesn't belong here, as the next rebuild would drop it.
    std::vector<ui::LayoutConstraintPtr> constraints_;
    // Made on the first flattening and then reused.
    ui::LayoutConstraintPtr flattenedHeight_;
    // The side padding the active constraints were built with; -1 until `setUpConstraints` first
    // runs.
    double constrainedPadding_ = -1;
};

} // namespace pollaris
