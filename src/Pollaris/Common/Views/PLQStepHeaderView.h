#pragma once

#include "Pollaris/Common/Views/PLQLabel.h"
#include "Pollaris/Common/Views/PLQLabelFamily.h"
#include "Pollaris/Common/Views/PLQTextButton.h"
#include "ui/BarButtonItem.h"
#include "ui/ImageView.h"
#include "ui/LayoutConstraint.h"

#include <memory>

namespace pollaris {

// The compact header of capture pages and of the vertical container: icon, caption, instruction text and a
// learn-more button. Its spacing follows which of them are present and the window's size class; with none of
// them it has no height.
class PLQStepHeaderView : public fnd::Subclass<PLQStepHeaderView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQStepHeaderView>& builder) { builder.name("PLQStepHeaderView"); }
    static std::shared_ptr<PLQStepHeaderView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;

    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<PLQHeadlineLabel>& captionLabel() const { return captionLabel_; }
    const std::shared_ptr<PLQSubheadlineLabel>& instructionLabel() const { return instructionLabel_; }
    const std::shared_ptr<PLQTextButton>& learnMoreButton() const { return learnMoreButton_; }

    const std::shared_ptr<ui::BarButtonItem>& learnMoreButtonItem() const { return learnMoreButtonItem_; }
    // The button shows the item's title, and only when that title is not empty.
    void setLearnMoreButtonItem(std::shared_ptr<ui::BarButtonItem> item);
    // Sends the item's action to its target, with the header as the sender.
    void learnMoreAction(const fnd::Id& sender);

    bool hasContentAbove() const { return hasContentAbove_; }
    void setHasContentAbove(bool hasContentAbove);

    void setFrame(const ui::Rect& frame) override;
    void setBounds(const ui::Rect& bounds) override;
    void layoutMarginsDidChange() override;
    void willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) override;
    void updateConstraints() override;
    void layoutSubviews() override;

    void updateCaptionLabelPreferredWidth();
    void updateConstraintConstantsForWindow(const std::shared_ptr<ui::View>& window);

protected:
    // A part's new text or image changes which parts are present.
    void subviewLayoutPropertiesDidChange(ui::View& subview) override;

private:
    void setUpConstraints();
    // A bit per part shown: icon, caption, instruction, learn-more button.
    int presentParts() const;

    std::shared_ptr<ui::ImageView> iconImageView_;
    std::shared_ptr<PLQHeadlineLabel> captionLabel_;
    std::shared_ptr<PLQSubheadlineLabel> instructionLabel_;
    std::shared_ptr<PLQTextButton> learnMoreButton_;
    std::shared_ptr<ui::BarButtonItem> learnMoreButtonItem_;
    bool hasContentAbove_ = false;
    int appliedParts_ = -1;

    ui::LayoutConstraintPtr topToIconConstraint_, captionToInstructionConstraint_, instructionToLearnMoreConstraint_,
        illustrationToCaptionBaselineConstraint_, illustrationToCaptionTopConstraint_, learnMoreToStepViewConstraint_,
        captionMinimumBottomSpacingConstraint_, instructionMinimumBottomSpacingConstraint_,
        headerZeroHeightConstraint_;
};

} // namespace pollaris
