#pragma once

#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Views/PLQRequestPermissionView.h"
#include "Pollaris/Common/Views/PLQWaitStepView.h"
#include "foundation/NotificationCenter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQWaitStep;
class PLQRequestPermissionsStep;

// A wait page with no continue button: its owner sets the progress, may change the text, and finishes the step.
class PLQWaitStepViewController : public fnd::Subclass<PLQWaitStepViewController, PLQStepViewController> {
public:
    static void describe(fnd::ClassBuilder<PLQWaitStepViewController>& builder) {
        builder.name("PLQWaitStepViewController");
    }
    using Subclass::Subclass;

    std::shared_ptr<PLQWaitStep> waitStep() const;
    const std::shared_ptr<PLQWaitStepView>& waitStepView() const { return page_; }
    const std::optional<std::string>& updatedText() const { return updatedText_; }

    void viewDidLoad() override;
    void stepDidChange() override;
    // Nothing on the activity indicator's page.
    void setProgress(double progress, bool animated);
    // Builds the page again, with the text: a new bar at 0, a new indicator.
    void updateText(std::optional<std::string> text);

    void setupNavigationFooterView();
    void setupConstraints();

private:
    std::shared_ptr<PLQWaitStepView> page_;
    std::optional<std::string> updatedText_;
    bool builtBefore_ = false;
    std::vector<ui::LayoutConstraintPtr> constraints_;
};

// One permission card per permission type of the step; continue is enabled only while every card allows it, and
// there is never a skip button.
class PLQRequestPermissionsStepViewController
    : public fnd::Subclass<PLQRequestPermissionsStepViewController, PLQStepViewController> {
public:
    static void describe(fnd::ClassBuilder<PLQRequestPermissionsStepViewController>& builder) {
        builder.name("PLQRequestPermissionsStepViewController");
    }
    using Subclass::Subclass;
    ~PLQRequestPermissionsStepViewController() override;

    std::shared_ptr<PLQRequestPermissionsStep> requestPermissionsStep() const;
    const std::shared_ptr<PLQRequestPermissionsStepContainerView>& permissionsView() const { return page_; }

    void stepDidChange() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;

    void cardViewStatusDidChange(const fnd::Notification& notification);
    // The card of each permission type, in the step's order.
    std::vector<std::shared_ptr<PLQRequestPermissionView>> fetchCardViews() const;

    void setupNavigationFooterView();
    void setupConstraints();

private:
    std::shared_ptr<PLQRequestPermissionsStepContainerView> page_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
    std::vector<fnd::NotificationCenter::Token> statusTokens_;
};

} // namespace pollaris
