#pragma once

#include "Components/NavigationFooterView.h"
#include "Workflow/StepViewController.h"

#include "foundation/ClassBuilder.h"

#include <memory>
#include <optional>

namespace brivant {

// The base of the app's own step screens: the right bar buttons (cancel, then an optional utility button), the
// footer with a continue button (next or done) and a skip button for optional steps, the themed background, status
// bar and navigation bar, and the hand-over of the result and the finish direction to the delegate. Subclasses lay
// out the content and place the footer. Main thread only.
class BVStepViewController : public fnd::Subclass<BVStepViewController, ui::ViewController>, public StepViewController {
public:
    static void describe(fnd::ClassBuilder<BVStepViewController>& builder) { builder.name("BVStepViewController"); }

    // No delegate, result, output directory, bar items or footer yet.
    explicit BVStepViewController(std::shared_ptr<Step> step);

    std::shared_ptr<ui::ViewController> asViewController() override { return shared_from_this(); }

    std::shared_ptr<StepViewControllerDelegate> bvDelegate() const override { return delegate_.lock(); }
    void setBvDelegate(const std::shared_ptr<StepViewControllerDelegate>& delegate) override { delegate_ = delegate; }
    std::shared_ptr<Step> bvStep() const override { return step_; }
    std::shared_ptr<StepResult> bvResult() const override { return result_; }
    // Large unless a subclass says otherwise.
    StepViewControllerTitleMode titleMode() const override { return StepViewControllerTitleMode::largeTitle; }
    std::optional<fnd::URL> outputDirectory() const override { return outputDirectory_; }
    void setOutputDirectory(std::optional<fnd::URL> directory) override { outputDirectory_ = std::move(directory); }
    // Each write updates the bar items.
    std::shared_ptr<ui::BarButtonItem> cancelButtonItem() const override { return cancelButtonItem_; }
    void setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    std::shared_ptr<ui::BarButtonItem> utilityButtonItem() const override { return utilityButtonItem_; }
    void setUtilityButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;

    // Made on first use, with placeholder buttons until the footer is first updated.
    virtual std::shared_ptr<NavigationFooterView> navigationFooterView();
    virtual void setNavigationFooterView(std::shared_ptr<NavigationFooterView> footer);
    // None means the default configuration. Each write updates the footer at once.
    virtual const std::optional<NavigationFooterView::Config>& navigationFooterConfig() const {
        return navigationFooterConfig_;
    }
    virtual void setNavigationFooterConfig(std::optional<NavigationFooterView::Config> config);

    // The cancel item, then the utility item, as the right bar items; absent ones are left out.
    virtual void updateBarButtonItems();
    // Next (done when the delegate knows no next step) going forward; skip, going forward too, for an optional step.
    virtual NavigationFooterView::Config defaultNavigationFooterConfig();
    virtual void updateNavigationFooterView();
    // Replaces the result.
    virtual void addStepResult(std::shared_ptr<StepResult> result);

    void disableCancel() override;
    // The footer then takes no height.
    void hideNavigationFooterView() override;
    // The step theme's primary bar look, with the shadow line.
    void configureNavigationBar(ui::NavigationBar& navigationBar) override;
    void goForward() override;
    void goBackward() override;
    bool hasNextStep() override;

    void viewDidLoad() override;
    // Refreshes the footer, asks whether to hide the back button, then tells the delegate.
    void viewWillAppear(bool animated) override;
    // The best contrast with the step theme's primary bar background.
    ui::StatusBarStyle preferredStatusBarStyle() const override;
    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;

protected:
    std::shared_ptr<Theme> stepTheme() const;

private:
    // Footer actions hold the screen weakly.
    std::function<void()> weakGoForward();

    std::weak_ptr<StepViewControllerDelegate> delegate_;
    const std::shared_ptr<Step> step_;
    std::shared_ptr<StepResult> result_;
    std::optional<fnd::URL> outputDirectory_;
    std::shared_ptr<ui::BarButtonItem> cancelButtonItem_;
    std::shared_ptr<ui::BarButtonItem> utilityButtonItem_;
    std::shared_ptr<NavigationFooterView> navigationFooterView_;
    std::optional<NavigationFooterView::Config> navigationFooterConfig_;
};

} // namespace brivant
