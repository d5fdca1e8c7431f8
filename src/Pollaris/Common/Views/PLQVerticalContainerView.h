#pragma once

#include "Pollaris/Common/Views/PLQStepHeaderView.h"
#include "Pollaris/Common/Views/PLQTintedImageView.h"
#include "foundation/NotificationCenter.h"
#include "ui/GestureRecognizers.h"
#include "ui/ScrollView.h"

#include <memory>
#include <vector>

namespace pollaris {

class PLQInstructionStep;

// The older step page: a scroll view holding, top to bottom, a custom view or an illustration, a step header and
// a step view, between the page's margins. It can centre its content vertically and keeps the step view clear of
// the keyboard; a tap outside the focused input or a downward swipe ends editing.
class PLQVerticalContainerView : public fnd::Subclass<PLQVerticalContainerView, ui::ScrollView> {
public:
    static void describe(fnd::ClassBuilder<PLQVerticalContainerView>& builder) {
        builder.name("PLQVerticalContainerView");
    }
    static std::shared_ptr<PLQVerticalContainerView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;
    ~PLQVerticalContainerView() override;

    const std::shared_ptr<PLQStepHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<ui::View>& customViewContainer() const { return customViewContainer_; }
    const std::shared_ptr<ui::View>& stepViewContainer() const { return stepViewContainer_; }
    const std::shared_ptr<ui::View>& scrollContainer() const { return scrollContainer_; }
    const std::shared_ptr<ui::View>& container() const { return container_; }

    const std::shared_ptr<ui::View>& customView() const { return customView_; }
    // A view without constraints of its own is held at its fitting size for the page's width, at priority 250.
    void setCustomView(std::shared_ptr<ui::View> view);
    // The illustration, made on first request.
    const std::shared_ptr<PLQTintedImageView>& imageView();
    bool hasImageView() const { return imageView_ != nullptr; }
    const std::shared_ptr<ui::View>& stepView() const { return stepView_; }
    void setStepView(std::shared_ptr<ui::View> view);

    bool verticalCenteringEnabled() const { return verticalCenteringEnabled_; }
    void setVerticalCenteringEnabled(bool enabled);
    bool stepViewFillsAvailableSpace() const { return stepViewFillsAvailableSpace_; }
    void setStepViewFillsAvailableSpace(bool fills);
    // Stored only.
    bool continueHugsContent() const { return continueHugsContent_; }
    void setContinueHugsContent(bool hugs);
    // On, the content stays 0.3 points taller than the page so that it always scrolls.
    bool scrollContainerShouldCollapseNavbar() const { return scrollContainerShouldCollapseNavbar_; }
    // Only turning it off has an effect.
    void setScrollContainerShouldCollapseNavbar(bool collapse);
    double minimumStepHeaderHeight() const { return minimumStepHeaderHeight_; }
    void setMinimumStepHeaderHeight(double height);

    double keyboardOverlap() const { return keyboardOverlap_; }
    bool isKeyboardUp() const { return keyboardIsUp_; }

    void tapOffAction(ui::GestureRecognizer& recognizer);
    void swipeOffAction(ui::GestureRecognizer& recognizer);

    void setFrame(const ui::Rect& frame) override;
    void setBounds(const ui::Rect& bounds) override;
    void willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) override;
    void updateConstraints() override;

    virtual void updateConstraintConstantsForWindow(const std::shared_ptr<ui::View>& window);

protected:
    void init_PLQVerticalContainerView();
    bool imageViewShowsImage() const;

private:
    void updateLayoutMargins();
    void registerForKeyboardNotifications();
    void unregisterForKeyboardNotifications();
    void keyboardFrameWillChange(const fnd::Notification& notification);
    void keyboardWillHide(const fnd::Notification& notification);
    void animateForKeyboard(const fnd::Notification& notification, double overlapHeight);
    double overlapHeightOf(const fnd::Notification& notification) const;

    std::shared_ptr<ui::View> scrollContainer_, container_, customViewContainer_, stepViewContainer_;
    std::shared_ptr<PLQStepHeaderView> headerView_;
    std::shared_ptr<ui::View> customView_, stepView_;
    std::shared_ptr<PLQTintedImageView> imageView_;
    bool verticalCenteringEnabled_ = false;
    bool stepViewFillsAvailableSpace_ = false;
    bool continueHugsContent_ = false;
    bool scrollContainerShouldCollapseNavbar_ = true;
    double minimumStepHeaderHeight_ = 0;
    double keyboardOverlap_ = 0;
    bool keyboardIsUp_ = false;

    std::vector<ui::LayoutConstraintPtr> variableConstraints_;
    ui::LayoutConstraintPtr headerMinimumHeightConstraint_, illustrationHeightConstraint_,
        topToIllustrationConstraint_, scrollContainerHeightConstraint_, stepViewCenteringConstraint_;
    std::vector<fnd::NotificationCenter::Token> keyboardTokens_;
};

// The vertical container filled from an instruction step: its images as the step view, its texts in the header.
class PLQInstructionStepView : public fnd::Subclass<PLQInstructionStepView, PLQVerticalContainerView> {
public:
    static void describe(fnd::ClassBuilder<PLQInstructionStepView>& builder) {
        builder.name("PLQInstructionStepView");
    }
    static std::shared_ptr<PLQInstructionStepView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;

    const std::shared_ptr<PLQInstructionStep>& instructionStep() const { return instructionStep_; }
    void setInstructionStep(std::shared_ptr<PLQInstructionStep> step);
    const std::shared_ptr<PLQTintedImageView>& instructionImageView() const { return instructionImageView_; }
    void setInstructionImageView(std::shared_ptr<PLQTintedImageView> view) { instructionImageView_ = std::move(view); }
    const std::shared_ptr<PLQTintedImageView>& auxiliaryInstructionImageView() const {
        return auxiliaryInstructionImageView_;
    }
    void setAuxiliaryInstructionImageView(std::shared_ptr<PLQTintedImageView> view) {
        auxiliaryInstructionImageView_ = std::move(view);
    }
    const std::shared_ptr<ui::View>& imageContainerView() const { return imageContainer_; }
    bool isCompletionStep() const { return isCompletionStep_; }

    void updateConstraintConstantsForWindow(const std::shared_ptr<ui::View>& window) override;

private:
    std::shared_ptr<PLQInstructionStep> instructionStep_;
    std::shared_ptr<PLQTintedImageView> instructionImageView_, auxiliaryInstructionImageView_;
    std::shared_ptr<ui::View> imageContainer_;
    bool isCompletionStep_ = false;
    std::vector<ui::LayoutConstraintPtr> imageContainerConstraints_;
    ui::LayoutConstraintPtr imageContainerHeightConstraint_;
};

} // namespace pollaris
