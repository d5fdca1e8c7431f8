/*
 * Keeps a content view stacked above the navigation footer. Loading the view adds both to the root
 * and then constrains them; a later swap replaces only the content view and constrains again. Both
 * paths end in setupConstraints(), which expects both views under the root.
 */
#include "Workflow/BVContentStepViewController.h"

#include "ui/LayoutGuide.h"

#include <utility>

namespace brivant {

BVContentStepViewController::BVContentStepViewController(std::shared_ptr<Step> step)
    : Subclass(std::move(step)), contentView_(std::make_shared<ui::View>()) {}

void BVContentStepViewController::setContentView(std::shared_ptr<ui::View> contentView) {
    // Null is ignored, so the current view stays and contentView_ can be used unchecked elsewhere.
    if (!contentView) {
        return;
    }
    if (contentView_) {
        contentView_->removeFromSuperview();
    }
    // Stored before view() is called, because that call may load the screen, and viewDidLoad()
    // must then lay out the new view.
    contentView_ = std::move(contentView);
    view()->addSubview(contentView_);
    setupConstraints();
}

void BVContentStepViewController::setupConstraints() {
    const auto& root = view();
    auto footer = navigationFooterView();
    contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints{
        footer->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        footer->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        footer->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        contentView_->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide()->topAnchor()),
        contentView_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        contentView_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        contentView_->bottomAnchor().constraintEqualTo(footer->topAnchor()),
    };
    // The old set goes first; otherwise the footer's earlier constraints would stay active beside
    // the new ones.
    ui::LayoutConstraint::deactivate(constraints_);
    constraints_ = std::move(constraints);
    ui::LayoutConstraint::activate(constraints_);
}

void BVContentStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    contentView_->setBackgroundColor(view()->backgroundColor());
    view()->addSubview(contentView_);
    view()->addSubview(navigationFooterView());
    setupConstraints();
}

} // namespace brivant
