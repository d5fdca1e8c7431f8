/*
 * Builds the footer bar and keeps its two buttons in step with the items and flags set on it. The
 * item, continue-enabled and margin setters store their value and run
 * `updateContinueAndSkipEnabled`, which rewrites titles, hints, alpha and touch state and then
 * rebuilds the constraints. A tap sends the matching item's action first and then blocks the
 * pressed button through `guardPress`; `justPressed_` and a turning spinner keep a refresh from
 * handing touches back to the continue button early. Bars have to come from `create`, because the
 * other methods use the buttons made there without a null check.
 */
#include "Pollaris/Common/Views/PLQNavigationContainerView.h"

#include "Configuration/Theme.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "dispatch/Queue.h"
#include "ui/LayoutGuide.h"

namespace pollaris {

namespace {
constexpr double footerPressGuardSeconds = 0.5;
} // namespace

// Two steps, because the init step calls `shared_from_this`, which needs a `shared_ptr` that
// already owns the bar; inside the constructor there is none yet.
std::shared_ptr<PLQNavigationContainerView> PLQNavigationContainerView::create() {
    auto bar = std::make_shared<PLQNavigationContainerView>();
    bar->init_PLQNavigationContainerView();
    return bar;
}

void PLQNavigationContainerView::init_PLQNavigationContainerView() {
    setBackgroundColor(PLQColor("PLQNavigationContainerColorKey"));
    if (!stylingRemoved_) {
        // Clear, so that the blur works on the page behind the bar and not on the bar's own
        // colour.
        setBackgroundColor(ui::Color::clear());
        effectView_ = std::make_shared<ui::VisualEffectView>(
            ui::BlurEffect{.style = ui::BlurEffect::Style::systemChromeMaterial});
        effectView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Added before the buttons, so it lies behind them.
        addSubview(effectView_);
    }
    // The buttons hold these actions and the bar holds the buttons: a strong pointer in the
    // lambdas would form a cycle and the bar would never be freed.
    std::weak_ptr<PLQNavigationContainerView> weak =
        std::static_pointer_cast<PLQNavigationContainerView>(shared_from_this());

    continueButton_ = PLQContinueButton::create("", false);
    // Invisible until an item arrives; the refresh at the end of this method works out the alpha
    // again from the items.
    continueButton_->setAlpha(0.0);
    continueButton_->setExclusiveTouch(true);
    continueButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    continueButton_->addAction(ui::Action("continueButtonAction:",
                                          [weak] {
                                              if (auto bar = weak.lock()) {
                                                  bar->continueButtonAction();
                                              }
                                          }),
                               ui::ControlEvents::touchUpInside);
    addSubview(continueButton_);

    skipButton_ = PLQBorderedButton::create();
    skipButton_->setExclusiveTouch(true);
    // Only a placeholder: the closing refresh puts in the item's title or the localized default.
    skipButton_->setTitle(std::nullopt, ui::ControlState::normal);
    skipButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    skipButton_->addAction(ui::Action("skipButtonAction:",
                                      [weak] {
                                          if (auto bar = weak.lock()) {
                                              bar->skipButtonAction();
                                          }
                                      }),
                           ui::ControlEvents::touchUpInside);
    addSubview(skipButton_);

    setUpConstraints();

    footnoteLabel_ = PLQFootnoteLabel::create();
    footnoteLabel_->setNumberOfLines(0);
    footnoteLabel_->setTextAlignment(ui::TextAlignment::natural);
    footnoteLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(footnoteLabel_);

    setPreservesSuperviewLayoutMargins(false);
    // The field already starts at 1, but only this call gives the button the matching appearance.
    setSkipButtonStyle(1);
    // Comes last since it needs both buttons; it also builds the constraints a second time.
    updateContinueAndSkipEnabled();
}

// Null is allowed: the continue button then turns transparent, unless `useNextForSkip_` lets it
// stand in for a skip item.
void PLQNavigationContainerView::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    continueButtonItem_ = std::move(item);
    updateContinueAndSkipEnabled();
}

void PLQNavigationContainerView::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    skipButtonItem_ = std::move(item);
    updateContinueAndSkipEnabled();
}

void PLQNavigationContainerView::setContinueEnabled(bool enabled) {
    continueEnabled_ = enabled;
    updateContinueAndSkipEnabled();
}

void PLQNavigationContainerView::setTopMargin(double margin) {
    topMargin_ = margin;
    updateContinueAndSkipEnabled();
}

void PLQNavigationContainerView::setBottomMargin(double margin) {
    bottomMargin_ = margin;
    updateContinueAndSkipEnabled();
}

// Goes straight to the button without a refresh; `updateContinueAndSkipEnabled` doesn't touch the
// skip button's enabled state, so the value set here stays.
void PLQNavigationContainerView::setSkipEnabled(bool enabled) {
    skipEnabled_ = enabled;
    skipButton_->setEnabled(enabled);
}

void PLQNavigationContainerView::setNeverHasContinueButton(bool never) {
    neverHasContinueButton_ = never;
    // At once: a button still shown until the next change of the items would be pressed meanwhile.
    if (never) {
        continueButton_->setHidden(true);
    }
    setNeedsUpdateConstraints();
}

// Rebuilds at once instead of waiting for `layoutSubviews` to notice the changed padding.
void PLQNavigationContainerView::setUseExtendedPadding(bool use) {
    useExtendedPadding_ = use;
    setUpConstraints();
}

// 2 gives the bordered look and 1 bold text; any other value, 0 and negatives included, falls
// through to plain text.
void PLQNavigationContainerView::setSkipButtonStyle(std::int64_t style) {
    skipButtonStyle_ = style;
    if (style == 2) {
        skipButton_->resetAppearanceAsBorderedButton();
    } else if (style == 1) {
        skipButton_->setAppearanceAsBoldTextButton();
    } else {
        skipButton_->setAppearanceAsTextButton();
    }
}

// A missing text and an empty one both count as no footnote.
bool PLQNavigationContainerView::neverHasFootnote() const {
    return footnoteLabel_->text().value_or("").empty();
}

// Looks at the flags and the footnote, not at the items: a new bar answers true because
// `neverHasContinueButton_` starts false. It takes that flag set, `optional_` false and no
// footnote text to get false.
bool PLQNavigationContainerView::hasContinueOrSkip() const {
    return !neverHasContinueButton_ || !neverHasSkipButton() || !neverHasFootnote();
}

bool PLQNavigationContainerView::skipButtonHidden() const {
    // With `useNextForSkip_` the continue button takes over skipping, so a separate skip button
    // would offer the same thing twice.
    if (!skipButtonItem_ || useNextForSkip_) {
        return true;
    }
    return !optional_;
}

void PLQNavigationContainerView::updateContinueAndSkipEnabled() {
    auto skipTitle = skipButtonItem_ ? skipButtonItem_->title() : std::nullopt;
    // The default title serves both a missing item and an item without a title.
    skipButton_->setTitle(skipTitle ? skipTitle : PLQLocalizedString("BUTTON_SKIP"), ui::ControlState::normal);
    if (neverHasContinueButton_) {
        continueButton_->setHidden(true);
    }
    auto continueTitle = continueButtonItem_ ? continueButtonItem_->title() : std::nullopt;
    auto continueHint = continueButtonItem_ ? continueButtonItem_->accessibilityHint() : std::nullopt;
    // The continue button stands in for skip here. Title and hint are chosen separately, the
    // continue item's first: an item with the title "Next" but no hint shows "Next" with the skip
    // item's hint.
    if (useNextForSkip_ && skipButtonItem_) {
        continueButton_->setAlpha(1.0);
        continueButton_->setTitle(continueTitle ? continueTitle : skipButtonItem_->title(), ui::ControlState::normal);
        continueButton_->setAccessibilityHint(continueHint ? continueHint : skipButtonItem_->accessibilityHint());
    } else {
        continueButton_->setAlpha(continueButtonItem_ ? 1.0 : 0.0);
        continueButton_->setTitle(continueTitle, ui::ControlState::normal);
        continueButton_->setAccessibilityHint(continueHint);
    }
    // A skip item shown through the continue button can be pressed even while `continueEnabled_`
    // is false, as skipping needs no answer.
    bool enabled = continueEnabled_ || (useNextForSkip_ && skipButtonItem_);
    continueButton_->setEnabled(enabled);
    continueButton_->setDisableTintColor(tintColor().withAlphaComponent(0.3));
    // While the spinner turns the button stays untouchable; the half-second guard ends here too.
    bool spinning = activityIndicator_ && activityIndicator_->isAnimating();
    if (!justPressed_ && !spinning) {
        continueButton_->setUserInteractionEnabled(enabled);
    }
    // Hiding works by alpha only, so an invisible skip button keeps its place in the constraints
    // and the bar its height.
    skipButton_->setAlpha(skipButtonAlpha());
    setNeedsUpdateConstraints();
    setUpConstraints();
}

void PLQNavigationContainerView::continueButtonAction() {
    // Skips only when there is no continue item. With both items set the continue item's action
    // wins, just as its title does in `updateContinueAndSkipEnabled`.
    if (useNextForSkip_ && skipButtonItem_ && !continueButtonItem_) {
        skipAction();
    } else {
        continueAction();
    }
    // After the action, so that a refresh run by the action can't give touches back to the button
    // just blocked.
    guardPress(continueButton_, true);
}

void PLQNavigationContainerView::skipButtonAction() {
    skipAction();
    // No refresh: `updateContinueAndSkipEnabled` doesn't manage the skip button's touches, so the
    // guard has to restore them itself.
    guardPress(skipButton_, false);
}

void PLQNavigationContainerView::guardPress(const std::shared_ptr<PLQTextButton>& button, bool refresh) {
    button->setUserInteractionEnabled(false);
    button->setInTransition(true);
    justPressed_ = true;
    auto bar = std::static_pointer_cast<PLQNavigationContainerView>(shared_from_this());
    // The block holds the bar and the button strongly, so both outlive the delay even if the page
    // is dismissed by the press.
    dispatch::Queue::main().asyncAfter(dispatch::Seconds(footerPressGuardSeconds), [bar, button, refresh] {
        // Cleared before the refresh below, which leaves the continue button's touches alone while
        // the flag is set.
        bar->justPressed_ = false;
        if (!refresh) {
            button->setUserInteractionEnabled(true);
        }
        button->setInTransition(false);
        if (refresh) {
            bar->updateContinueAndSkipEnabled();
        }
    });
}

void PLQNavigationContainerView::continueAction() {
    if (continueButtonItem_) {
        continueButtonItem_->sendAction(shared_from_this());
    }
}

void PLQNavigationContainerView::skipAction() {
    if (skipButtonItem_) {
        // The sender is the skip button even when the tap came through the continue button;
        // `continueAction` sends the bar instead.
        skipButtonItem_->sendAction(skipButton_);
    }
}

void PLQNavigationContainerView::showActivityIndicator(bool show) {
    continueButton_->setUserInteractionEnabled(!show);
    if (!show) {
        if (activityIndicator_) {
            activityIndicator_->stopAnimating();
        }
        return;
    }
    // Made on first use and kept; later calls only start and stop it.
    if (!activityIndicator_) {
        activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::medium);
        activityIndicator_->setColor(ui::Color::white());
        continueButton_->addSubview(activityIndicator_);
        // Lays the button out first, since the title's frame is read on the next line.
        continueButton_->layoutIfNeeded();
        ui::Rect title = continueButton_->titleLabel()->frame();
        // Centred 24 points left of the title: a title starting at x = 120 puts the spinner's
        // centre at x = 96.
        activityIndicator_->setCenter({title.minX() - 24, title.midY()});
    }
    activityIndicator_->startAnimating();
}

void PLQNavigationContainerView::removeStyling() {
    stylingRemoved_ = true;
    if (effectView_) {
        effectView_->removeFromSuperview();
        // With the pointer gone, `effectViewOpacity` reports 0, `setStylingOpacity` does nothing
        // and the next `setUpConstraints` leaves the background out.
        effectView_.reset();
    }
}

double PLQNavigationContainerView::effectViewOpacity() const {
    return effectView_ ? effectView_->alpha() : 0.0;
}

void PLQNavigationContainerView::setStylingOpacity(double opacity, bool animated) {
    if (!effectView_) {
        return;
    }
    // A copy of the pointer keeps the view alive for the animation, even if `removeStyling` drops
    // the field meanwhile.
    auto effect = effectView_;
    if (animated) {
        ui::View::animate(0.2, [effect, opacity] { effect->setAlpha(opacity); });
    } else {
        effect->setAlpha(opacity);
    }
}

void PLQNavigationContainerView::flattenIfNeeded() {
    // The second half catches a bar that may have a continue button but has no item for it, with
    // skip not optional and no footnote. A newly created bar meets it.
    if (!hasContinueOrSkip() || (!continueButtonItem_ && neverHasSkipButton() && neverHasFootnote())) {
        if (!flattenedHeight_) {
            // Kept apart from `constraints_`, so a later `setUpConstraints` doesn't switch the
            // zero height off.
            flattenedHeight_ = heightAnchor().constraintEqualToConstant(0);
        }
        ui::LayoutConstraint::activate({flattenedHeight_});
        setHidden(true);
    }
}

void PLQNavigationContainerView::setUpConstraints() {
    // The old set goes first; otherwise constraints with the former padding would stay active and
    // conflict with the new ones.
    ui::LayoutConstraint::deactivate(constraints_);
    constraints_.clear();
    double p = sidePadding();
    // Remembered for `layoutSubviews`, which rebuilds only when the padding differs from this.
    constrainedPadding_ = p;
    const auto& safe = safeAreaLayoutGuide();
    // Tests whether the buttons exist, not whether they show. After init both do, so the height is
    // 24 + continue + 5 + skip + 34: with both buttons 50 high, 163.
    bool hasContinue = continueButton_ != nullptr;
    bool hasSkip = skipButton_ != nullptr;
    if (hasContinue) {
        auto top = continueButton_->topAnchor().constraintEqualTo(topAnchor(), 24);
        // Just below required, so this one gives way when `flattenIfNeeded` forces the height to
        // 0; the 24 points can't be kept then.
        top->setPriority(ui::LayoutPriority(999));
        constraints_.insert(constraints_.end(),
                            {top, continueButton_->leftAnchor().constraintEqualTo(safe->leftAnchor(), p),
                             continueButton_->rightAnchor().constraintEqualTo(safe->rightAnchor(), -p)});
    }
    if (hasSkip) {
        constraints_.insert(constraints_.end(),
                            {hasContinue
                                 ? skipButton_->topAnchor().constraintEqualTo(continueButton_->bottomAnchor(), 5)
                                 : skipButton_->topAnchor().constraintEqualTo(safe->topAnchor(), 24),
                             skipButton_->heightAnchor().constraintGreaterThanOrEqualToConstant(50),
                             skipButton_->leftAnchor().constraintEqualTo(safe->leftAnchor(), p),
                             skipButton_->rightAnchor().constraintEqualTo(safe->rightAnchor(), -p)});
    }
    if (hasSkip) {
        // Ties the bar's bottom to its lowest button, so the height follows from the content.
        constraints_.push_back(bottomAnchor().constraintEqualTo(skipButton_->bottomAnchor(), 34));
    } else if (hasContinue) {
        constraints_.push_back(bottomAnchor().constraintEqualTo(continueButton_->bottomAnchor(), 34));
    } else {
        constraints_.push_back(heightAnchor().constraintEqualToConstant(0));
    }
    if (effectView_) {
        // Pinned to the bar's own edges, not the safe area, so the blur also fills the insets
        // beside the buttons.
        constraints_.insert(constraints_.end(), {effectView_->topAnchor().constraintEqualTo(topAnchor()),
                                                 effectView_->leftAnchor().constraintEqualTo(leftAnchor()),
                                                 effectView_->rightAnchor().constraintEqualTo(rightAnchor()),
                                                 effectView_->bottomAnchor().constraintEqualTo(bottomAnchor())});
    }
    ui::LayoutConstraint::activate(constraints_);
}

void PLQNavigationContainerView::layoutSubviews() {
    // A new window may bring another side padding; rebuilding for nothing would only ask for another pass.
    if (sidePadding() != constrainedPadding_) {
        setUpConstraints();
    }
    View::layoutSubviews();
}

double PLQNavigationContainerView::sidePadding() const {
    // Read afresh on each call: init already gets here through `setUpConstraints`, before the bar
    // is in a window.
    auto window = this->window();
    return useExtendedPadding_ ? PLQStepContainerExtendedLeftRightPaddingForWindow(window)
                               : PLQStepContainerLeftRightPaddingForWindow(window);
}

void PLQNavigationContainerView::didMoveToWindow() {
    View::didMoveToWindow();
    // Also called when the bar leaves its window; there is nothing to colour then.
    if (!window()) {
        return;
    }
    auto theme = brivant::Theme::current();
    continueButton_->setNormalTintColor(theme->primaryButtonColor());
    continueButton_->setTitleColor(theme->primaryButtonTextColor());
    skipButton_->setNormalTintColor(theme->primaryTintColor());
    skipButton_->setTitleColor(theme->primaryTintColor());
}

// Lets the continue button take touches where it reaches beyond the bar's bounds. With the
// button's origin at (16, -10), the point (30, -4) lies outside the bar but becomes (14, 6) in the
// button.
bool PLQNavigationContainerView::pointInside(ui::Point point) const {
    if (View::pointInside(point)) {
        return true;
    }
    ui::Point inButton = continueButton_->convertFrom(point, std::const_pointer_cast<ui::View>(shared_from_this()));
    return continueButton_->pointInside(inButton);
}

} // namespace pollaris
