/*
 * Puts an 80 by 80 box with a spinner on a view and takes it off again. The public show and hide
 * calls only queue work; installActivityIndicator and removeBox do it on the main queue and are
 * the ones that touch the stored views. Showing and hiding both need the indicator to be owned by
 * a shared_ptr.
 */
#include "Components/ProgressIndicator.h"

#include "dispatch/Queue.h"

namespace brivant {

void ProgressIndicator::showActivityIndicatory(const std::shared_ptr<ui::View>& view) {
    std::weak_ptr<ProgressIndicator> weak = std::static_pointer_cast<ProgressIndicator>(shared_from_this());
    // The block holds the target view strongly until it has run, but the indicator only weakly.
    dispatch::Queue::main().async([weak, view] {
        if (auto indicator = weak.lock()) {
            indicator->installActivityIndicator(view);
        }
    });
}

void ProgressIndicator::installActivityIndicator(const std::shared_ptr<ui::View>& view) {
    // Comes before the null check, so showing on a null view still takes down the current box.
    removeBox();
    if (!view) {
        return;
    }

    loadingView_ = ui::View::create(ui::Rect(0, 0, 80, 80));
    loadingView_->setCenter(view->center());
    loadingView_->setBackgroundColor(ui::Color::systemGray2());
    loadingView_->setClipsToBounds(true);
    loadingView_->layer()->setCornerRadius(10);

    activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::large);
    activityIndicator_->setFrame(ui::Rect(0, 0, 40, 40));
    ui::Rect box = loadingView_->frame();
    // Centred in the box's own coordinates, (40, 40), not on the box's centre, which is in its
    // superview's coordinates.
    activityIndicator_->setCenter({box.width() / 2, box.height() / 2});

    loadingView_->addSubview(activityIndicator_);
    view->addSubview(loadingView_);
    activityIndicator_->startAnimating();
}

void ProgressIndicator::hideActivityIndicator() {
    std::weak_ptr<ProgressIndicator> weak = std::static_pointer_cast<ProgressIndicator>(shared_from_this());
    dispatch::Queue::main().async([weak] {
        if (auto indicator = weak.lock()) {
            indicator->removeBox();
        }
    });
}

// Leaves both pointers set, and does nothing before the first show.
void ProgressIndicator::removeBox() {
    if (activityIndicator_) {
        activityIndicator_->stopAnimating();
    }
    if (loadingView_) {
        loadingView_->removeFromSuperview();
    }
}

} // namespace brivant
