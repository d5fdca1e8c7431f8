/*
 * Declares a form cell that is also the delegate of the view it hosts. The form drives it through
 * the overridden cell methods, and the view reports edits, errors, focus and resize requests
 * through the locationSelectionView callbacks.
 */
#pragma once

#include "Pollaris/Common/Views/PLQFormItemCell.h"
#include "Pollaris/Common/Views/PLQLocationSelectionView.h"

#include <memory>

namespace pollaris {

// The row of a location answer: a location selection view in its form layout and no label. The row grows to the
// selection view's height when the map is shown.
class PLQFormItemLocationCell : public fnd::Subclass<PLQFormItemLocationCell, PLQFormItemCell>,
                                public PLQLocationSelectionViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQFormItemLocationCell>& builder) {
        builder.name("PLQFormItemLocationCell");
    }
    using Subclass::Subclass;

    const std::shared_ptr<PLQLocationSelectionView>& selectionView() const { return selectionView_; }
    const ui::LayoutConstraintPtr& heightConstraint() const { return heightConstraint_; }
    const ui::LayoutConstraintPtr& bottomConstraint() const { return bottomConstraint_; }
    bool editingHighlight() const { return editingHighlight_; }
    // Switches the view's text between the tint colour and the normal label colour; the view must
    // already exist.
    void setEditingHighlight(bool highlight);

    void setFormItem(const std::shared_ptr<PLQFormItem>& formItem) override;
    void cellInit() override;
    // Called by cellInit once the view is inside the container, because constraints can only be
    // activated between views that share an ancestor.
    void setUpConstraints();
    void answerDidChange() override;
    void inputValueDidChange() override;
    bool becomeFirstResponder() override;
    // Resigns both the base cell and the view, and returns true whatever they answer.
    bool resignFirstResponder() override;

    void locationSelectionViewDidChange(PLQLocationSelectionView& view) override;
    void locationSelectionViewDidFailWithErrorTitle(PLQLocationSelectionView& view, const std::string& title,
                                                    const std::string& message) override;
    void locationSelectionViewDidBeginEditing(PLQLocationSelectionView& view) override;
    void locationSelectionViewDidEndEditing(PLQLocationSelectionView& view) override;
    void locationSelectionViewNeedsResize(PLQLocationSelectionView& view) override;

private:
    // Null until cellInit creates it.
    std::shared_ptr<PLQLocationSelectionView> selectionView_;
    // Kept, like the bottom constraint, because a resize request changes its constant in place.
    ui::LayoutConstraintPtr heightConstraint_;
    ui::LayoutConstraintPtr bottomConstraint_;
    bool editingHighlight_ = false;
};

} // namespace pollaris
