/*
 * Puts a state view over the root view once the view loads and toggles it together with the back
 * button; setIsLoading is the guarded entry, while showLoading and hideLoading do the work.
 */
#include "Steps/Shared/BVLoadingStepViewController.h"

#include "ui/LayoutConstraint.h"
#include "ui/NavigationItem.h"

#include <utility>

namespace brivant {

BVLoadingStepViewController::BVLoadingStepViewController(std::shared_ptr<Step> step)
    : Subclass(std::move(step)), loadingView_(StateView::create(ui::Rect())) {}

void BVLoadingStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    installLoadingView();
}

void BVLoadingStepViewController::installLoadingView() {
    loadingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    loadingView_->configure(true, bvStep()->title(), bvStep()->text(), std::nullopt, stepTheme());
    const auto& root = view();
    // The overlay must be in the root's hierarchy before the constraints between them are
    // activated.
    root->addSubview(loadingView_);
    ui::LayoutConstraint::activate({
        loadingView_->topAnchor().constraintEqualTo(root->topAnchor()),
        loadingView_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        loadingView_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        loadingView_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
    });
}

void BVLoadingStepViewController::setIsLoading(bool loading) {
    if (loading == isLoading_) {
        return;
    }
    // Stored before the calls below, so an override of showLoading or hideLoading that asks
    // isLoading gets the new value.
    isLoading_ = loading;
    if (loading) {
        showLoading();
    } else {
        hideLoading();
    }
}

void BVLoadingStepViewController::showLoading() {
    navigationItem().setHidesBackButton(true, true);
    // Taken at each show, so the overlay matches the root view even if its background changed
    // since loading.
    loadingView_->setBackgroundColor(view()->backgroundColor());
    loadingView_->setHidden(false);
}

void BVLoadingStepViewController::hideLoading() {
    navigationItem().setHidesBackButton(false, true);
    loadingView_->setHidden(true);
}

} // namespace brivant
