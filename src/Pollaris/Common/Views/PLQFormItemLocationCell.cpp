/*
 * Ties a form row to the location selection view that it creates in cellInit. Answers set on the
 * row are pushed into the view by answerDidChange, while changes made in the view come back
 * through its delegate callbacks and are stored by inputValueDidChange. Focus changes are passed
 * on to the row's own delegate, and a resize request rewrites the two stored constraints before
 * the row asks for a new height. The focus methods and callbacks rely on cellInit having run.
 */
#include "Pollaris/Common/Views/PLQFormItemLocationCell.h"

#include "Pollaris/Common/Model/PLQLocationAnswerFormat.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "ui/Screen.h"

namespace pollaris {

void PLQFormItemLocationCell::setFormItem(const std::shared_ptr<PLQFormItem>& formItem) {
    PLQFormItemCell::setFormItem(formItem);
    // Before cellInit there is no view to update; cellInit reads the placeholder from the item
    // itself.
    if (selectionView_ && formItem && formItem->placeholder) {
        selectionView_->setPlaceholderText(formItem->placeholder);
    }
}

void PLQFormItemLocationCell::cellInit() {
    PLQFormItemCell::cellInit();
    // The row shows no label.
    labelLabel()->setHidden(true);
    auto item = formItem();
    // The format is null when there is no item or its implied format is of another kind, and the
    // view is then created with the current-location option off.
    auto format =
        std::dynamic_pointer_cast<const PLQLocationAnswerFormat>(item ? item->impliedAnswerFormat() : nullptr);
    const double leading = separatorInset() ? separatorInset()->left : PLQSurveyItemMargin;
    selectionView_ = PLQLocationSelectionView::create(true, format && format->useCurrentLocation, leading);
    selectionView_->setDelegate(std::static_pointer_cast<PLQFormItemLocationCell>(shared_from_this()));
    containerView()->addSubview(selectionView_);
    if (item && item->placeholder) {
        selectionView_->setPlaceholderText(item->placeholder);
    }
    setUpConstraints();
}

void PLQFormItemLocationCell::setUpConstraints() {
    selectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& container = containerView();
    heightConstraint_ =
        selectionView_->heightAnchor().constraintEqualToConstant(selectionView_->intrinsicContentSize().height);
    // Below required priority, so layout can give up this height instead of failing when a
    // required constraint disagrees.
    heightConstraint_->setPriority(ui::LayoutPriority::defaultHigh);
    bottomConstraint_ = selectionView_->bottomAnchor().constraintEqualTo(contentView()->bottomAnchor());
    ui::LayoutConstraint::activate({
        selectionView_->leftAnchor().constraintEqualTo(container->leftAnchor()),
        selectionView_->rightAnchor().constraintEqualTo(container->rightAnchor()),
        selectionView_->topAnchor().constraintEqualTo(container->topAnchor()),
        heightConstraint_,
        bottomConstraint_,
    });
}

void PLQFormItemLocationCell::setEditingHighlight(bool highlight) {
    editingHighlight_ = highlight;
    selectionView_->setTextColor(highlight ? tintColor() : ui::Color::label());
}

void PLQFormItemLocationCell::answerDidChange() {
    if (selectionView_) {
        selectionView_->setAnswer(answer());
    }
}

void PLQFormItemLocationCell::inputValueDidChange() {
    // The answer is stored before the base class handles the change, so whatever it triggers sees
    // the new value.
    plq_setAnswer(selectionView_->answer());
    PLQFormItemCell::inputValueDidChange();
}

bool PLQFormItemLocationCell::becomeFirstResponder() {
    return selectionView_->becomeFirstResponder();
}

bool PLQFormItemLocationCell::resignFirstResponder() {
    PLQFormItemCell::resignFirstResponder();
    selectionView_->resignFirstResponder();
    return true;
}

void PLQFormItemLocationCell::locationSelectionViewDidChange(PLQLocationSelectionView& view) {
    (void)view;
    inputValueDidChange();
}

void PLQFormItemLocationCell::locationSelectionViewDidFailWithErrorTitle(PLQLocationSelectionView& view,
                                                                         const std::string& title,
                                                                         const std::string& message) {
    (void)view;
    showErrorAlertWithTitle(title, message);
}

void PLQFormItemLocationCell::locationSelectionViewDidBeginEditing(PLQLocationSelectionView& view) {
    setEditingHighlight(true);
    // The highlight and the map come first, so the row's delegate is told of the focus when both
    // have been dealt with.
    view.showMapViewIfNecessary();
    if (auto target = delegate()) {
        target->formItemCellDidBecomeFirstResponder(*this);
    }
}

void PLQFormItemLocationCell::locationSelectionViewDidEndEditing(PLQLocationSelectionView& view) {
    (void)view;
    setEditingHighlight(false);
    if (auto target = delegate()) {
        target->formItemCellDidResignFirstResponder(*this);
    }
}

void PLQFormItemLocationCell::locationSelectionViewNeedsResize(PLQLocationSelectionView& view) {
    // The constant was taken from the view's size at setup and does not follow it, so it has to be
    // read again here.
    heightConstraint_->setConstant(view.intrinsicContentSize().height);
    // The view's bottom edge moves above the content view's bottom by 10 points less one device
    // pixel: 9.5 points at scale 2. Both constants must be set before cellNeedsToResize, or the
    // row would be measured with the old ones.
    bottomConstraint_->setConstant(-(10 - 1 / ui::Screen::main().scale()));
    cellNeedsToResize();
}

} // namespace pollaris
