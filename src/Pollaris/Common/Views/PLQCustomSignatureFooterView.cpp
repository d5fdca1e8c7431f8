/*
 * Stacks an optional custom header, a signature pad, a clear button and an optional custom footer,
 * and joins their states and results into one. The configure method builds the stack at creation
 * and again whenever a provider is set, keeping the pad and button but replacing the custom views.
 * Changes reported by a custom view, and the clear button, lead to updateCompletion, which passes
 * the joint state to the delegate. The result method then reads the pad and merges in what the
 * custom views supply.
 */
#include "Pollaris/Common/Views/PLQCustomSignatureFooterView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "ui/BezierPathValue.h"
#include "ui/Font.h"
#include "ui/Label.h"

namespace pollaris {

// Set-up is a separate step because configure calls shared_from_this, which works only once a
// shared pointer owns the object; the constructor could not do it.
std::shared_ptr<PLQCustomSignatureFooterView> PLQCustomSignatureFooterView::create() {
    auto view = std::make_shared<PLQCustomSignatureFooterView>();
    view->configure();
    return view;
}

void PLQCustomSignatureFooterView::setCustomViewProvider(
    const std::shared_ptr<PLQCustomSignatureAccessoryViewProvider>& provider) {
    // Held weakly and asked for its views during configure, so a provider whose views change later
    // has to be set again to be noticed.
    customViewProvider_ = provider;
    configure();
}

void PLQCustomSignatureFooterView::setSignatureViewDelegate(const std::shared_ptr<PLQSignatureViewDelegate>& delegate) {
    signatureViewDelegate_ = delegate;
    // Needs the pad that configure makes, so a view built by the bare constructor cannot take this
    // call yet.
    signatureView_->setDelegate(delegate);
}

void PLQCustomSignatureFooterView::configure() {
    // The pad and the button are made once and survive later calls, so setting a new provider does
    // not replace the pad the user may have signed.
    if (!signatureView_) {
        signatureView_ = PLQSignatureView::createWithoutDefaultWidth();
        signatureView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(signatureView_);
    }
    if (!clearButton_) {
        clearButton_ = PLQTextButton::create();
        clearButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
        clearButton_->titleLabel()->setFont(ui::Font::preferredFont(ui::TextStyle::subheadline));
        clearButton_->setTitle(PLQLocalizedString("BUTTON_CLEAR_SIGNATURE"), ui::ControlState::normal);
        // The footer owns the button and the button owns this action, so a strong capture would be
        // a cycle that keeps both alive.
        std::weak_ptr<ui::View> weak = shared_from_this();
        clearButton_->addAction(
            ui::Action("clear",
                       [weak] {
                           if (auto footer = std::static_pointer_cast<PLQCustomSignatureFooterView>(weak.lock())) {
                               footer->clear();
                           }
                       }),
            ui::ControlEvents::touchUpInside);
        addSubview(clearButton_);
    }

    // A new provider replaces the custom views of the last one.
    for (auto* custom : {&customHeaderView_, &customFooterView_}) {
        if (*custom) {
            (*custom)->accessoryView()->removeFromSuperview();
            custom->reset();
        }
    }
    // The custom views get the footer itself as their delegate, so their changes arrive at
    // customViewDidChangeCompletedState.
    auto self = std::static_pointer_cast<PLQCustomSignatureFooterView>(shared_from_this());
    if (auto provider = customViewProvider()) {
        customHeaderView_ = provider->customHeaderViewForSignatureContent();
        customFooterView_ = provider->customFooterViewForSignatureContent();
    }
    for (const auto& custom : {customHeaderView_, customFooterView_}) {
        if (custom) {
            custom->setCustomViewDelegate(self);
            custom->accessoryView()->setTranslatesAutoresizingMaskIntoConstraints(false);
            addSubview(custom->accessoryView());
        }
    }

    // The old set is deactivated while the vector still holds it. Overwriting the vector first
    // would lose the handles to constraints that are still active, and these would compete with
    // the new ones.
    ui::LayoutConstraint::deactivate(constraints_);
    constraints_ = {
        signatureView_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        signatureView_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        clearButton_->topAnchor().constraintEqualTo(signatureView_->bottomAnchor(), clearButtonSpacing),
        clearButton_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        clearButton_->trailingAnchor().constraintEqualTo(trailingAnchor()),
    };
    // Top to bottom the chain is header, 15, pad, 15, button, 7.5, footer. Where a custom view is
    // absent, the pad takes over the top edge or the button the bottom edge, so the chain spans
    // the view's full height in all four combinations.
    if (customHeaderView_) {
        auto header = customHeaderView_->accessoryView();
        constraints_.push_back(signatureView_->topAnchor().constraintEqualTo(header->bottomAnchor(), headerSpacing));
        constraints_.push_back(header->topAnchor().constraintEqualTo(topAnchor()));
        constraints_.push_back(header->leadingAnchor().constraintEqualTo(leadingAnchor()));
        constraints_.push_back(header->trailingAnchor().constraintEqualTo(trailingAnchor()));
    } else {
        constraints_.push_back(signatureView_->topAnchor().constraintEqualTo(topAnchor()));
    }
    if (customFooterView_) {
        auto footer = customFooterView_->accessoryView();
        constraints_.push_back(footer->topAnchor().constraintEqualTo(clearButton_->bottomAnchor(), footerSpacing));
        constraints_.push_back(footer->bottomAnchor().constraintEqualTo(bottomAnchor()));
        constraints_.push_back(footer->leadingAnchor().constraintEqualTo(leadingAnchor()));
        constraints_.push_back(footer->trailingAnchor().constraintEqualTo(trailingAnchor()));
    } else {
        constraints_.push_back(clearButton_->bottomAnchor().constraintEqualTo(bottomAnchor()));
    }
    ui::LayoutConstraint::activate(constraints_);
}

bool PLQCustomSignatureFooterView::isComplete() const {
    return signatureView_->signatureExists() && (!customHeaderView_ || customHeaderView_->isComplete()) &&
           (!customFooterView_ || customFooterView_->isComplete());
}

// Reports the current state whether or not it differs from the last one reported, so the delegate
// can hear the same value twice in a row.
void PLQCustomSignatureFooterView::updateCompletion() {
    if (auto listener = delegate()) {
        listener->signatureFooterViewDidChangeCompletedStatus(*this, isComplete());
    }
}

void PLQCustomSignatureFooterView::customViewDidChangeCompletedState(const std::shared_ptr<ui::View>& customView) {
    (void)customView;
    // The sender does not matter: completeness depends on all parts together, so it is worked out
    // afresh.
    updateCompletion();
}

void PLQCustomSignatureFooterView::clear() {
    signatureView_->clear();
    updateCompletion();
}

// Gives null while incomplete or when the pad yields no result. Without custom views the pad's
// result is returned as it is; otherwise its user information is replaced by a merged dictionary.
std::shared_ptr<brivant::SignatureResult> PLQCustomSignatureFooterView::result(fnd::FileManager& fileManager) const {
    if (!isComplete()) {
        return nullptr;
    }
    auto result = PLQSignatureResultFromView(*signatureView_, fileManager);
    if (!result || (!customHeaderView_ && !customFooterView_)) {
        return result;
    }
    // Merging into a copy leaves the dictionary that came with the pad's result unchanged.
    auto merged = result->userInfo ? std::static_pointer_cast<fnd::Dictionary>(result->userInfo->copy())
                                   : fnd::Dictionary::make();
    // Later entries overwrite earlier ones under the same key: if the header gives "k" = 1 and the
    // footer "k" = 2, the result holds 2. Either can also replace an entry the pad's result
    // already had.
    for (const auto& custom : {customHeaderView_, customFooterView_}) {
        auto info = custom ? custom->resultUserInfo() : nullptr;
        if (!info) {
            continue;
        }
        for (const auto& entry : info->entries()) {
            merged->setObject(entry.value, entry.key);
        }
    }
    result->userInfo = merged;
    return result;
}

// Converts a rectangle from the header's coordinates to this view's. With no header it comes back
// unchanged. The const cast is needed because shared_from_this gives a pointer to const in a const
// method.
ui::Rect PLQCustomSignatureFooterView::rectInHeaderViewForRect(const ui::Rect& rect) const {
    return customHeaderView_ ? customHeaderView_->accessoryView()->convertTo(
                                   rect, std::const_pointer_cast<ui::View>(shared_from_this()))
                             : rect;
}

ui::Rect PLQCustomSignatureFooterView::rectInFooterViewForRect(const ui::Rect& rect) const {
    return customFooterView_ ? customFooterView_->accessoryView()->convertTo(
                                   rect, std::const_pointer_cast<ui::View>(shared_from_this()))
                             : rect;
}

} // namespace pollaris
