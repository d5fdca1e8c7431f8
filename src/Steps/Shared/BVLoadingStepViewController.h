#pragma once

#include "Components/StateView.h"
#include "Workflow/BVStepViewController.h"
#include "foundation/Error.h"

#include <memory>
#include <optional>

namespace brivant {

// The base of the step screens whose work takes time: a full-screen overlay with a spinner and the step's title and
// text over the whole root view, and the back button hidden while loading. Shows no content and stores no result.
class BVLoadingStepViewController : public fnd::Subclass<BVLoadingStepViewController, BVStepViewController> {
public:
    static void describe(fnd::ClassBuilder<BVLoadingStepViewController>& builder) {
        builder.name("BVLoadingStepViewController");
    }

    explicit BVLoadingStepViewController(std::shared_ptr<Step> step);

    StepViewControllerTitleMode titleMode() const override { return StepViewControllerTitleMode::customOrNone; }

    const std::shared_ptr<StateView>& loadingView() const { return loadingView_; }
    // Kept for subclasses; this class never reads it.
    virtual const std::optional<fnd::Error>& loadingError() const { return loadingError_; }
    virtual void setLoadingError(std::optional<fnd::Error> error) { loadingError_ = std::move(error); }
    virtual bool isLoading() const { return isLoading_; }
    // Acts only on a change: shows the overlay and hides the back button, or the reverse.
    virtual void setIsLoading(bool loading);

    // The overlay, on top of the root view and pinned to its four edges.
    virtual void installLoadingView();
    // Act every time, without touching isLoading.
    virtual void showLoading();
    virtual void hideLoading();

    void viewDidLoad() override;

private:
    std::shared_ptr<StateView> loadingView_;
    std::optional<fnd::Error> loadingError_;
    bool isLoading_ = false;
};

} // namespace brivant
