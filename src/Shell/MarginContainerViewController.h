#pragma once

#include "Configuration/Theme.h"
#include "Workflow/WorkflowViewController.h"
#include "ui/NavigationBar.h"
#include "ui/ViewController.h"

#include <concepts>
#include <memory>

namespace brivant {

// What the container is, whatever its child's type: it keeps the child at most `maximumWidth` wide, centred between
// side margins of the theme's margin colour, under an invisible bar that shows the container's own navigation
// item. The child spans the container's full height.
class MarginContainerViewControllerBase : public fnd::Subclass<MarginContainerViewControllerBase, ui::ViewController> {
public:
    static void describe(fnd::ClassBuilder<MarginContainerViewControllerBase>& builder) {
        builder.name("MarginContainerViewController");
    }

    MarginContainerViewControllerBase(std::shared_ptr<ui::ViewController> childViewController, double maximumWidth,
                                      std::shared_ptr<Theme> theme);

    const std::shared_ptr<ui::NavigationBar>& navigationBar() const { return navigationBar_; }
    double maximumWidth() const { return maximumWidth_; }
    const std::shared_ptr<Theme>& theme() const { return theme_; }

    // The child's: a container in a tab bar or a sidebar shows its child's title and image.
    const std::shared_ptr<ui::TabBarItem>& tabBarItem() override { return child_->tabBarItem(); }
    void setTabBarItem(std::shared_ptr<ui::TabBarItem> item) override { child_->setTabBarItem(std::move(item)); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

protected:
    const std::shared_ptr<ui::ViewController>& child() const { return child_; }

private:
    std::shared_ptr<ui::NavigationBar> navigationBar_;
    std::shared_ptr<ui::ViewController> child_;
    double maximumWidth_;
    std::shared_ptr<Theme> theme_;
};

namespace detail {

// Nothing more for a child that runs no workflow.
template <class Container, class Child> class MarginContainerWorkflowForwarding {};

// A container around a workflow screen is one itself, answering for its child.
template <class Container, class Child>
requires std::derived_from<Child, WorkflowViewController>
class MarginContainerWorkflowForwarding<Container, Child> : public WorkflowViewController {
public:
    std::shared_ptr<ui::ViewController> asViewController() override { return container().shared_from_this(); }
    std::shared_ptr<WorkflowViewControllerDelegate> workflowDelegate() const override {
        return child().workflowDelegate();
    }
    void setWorkflowDelegate(const std::shared_ptr<WorkflowViewControllerDelegate>& delegate) override {
        child().setWorkflowDelegate(delegate);
    }
    std::shared_ptr<Workflow> workflow() const override { return child().workflow(); }
    bool isDiscardable() const override { return child().isDiscardable(); }
    void setIsDiscardable(bool discardable) override { child().setIsDiscardable(discardable); }
    std::optional<fnd::URL> outputDirectory() const override { return child().outputDirectory(); }
    void setOutputDirectory(std::optional<fnd::URL> directory) override {
        child().setOutputDirectory(std::move(directory));
    }
    std::shared_ptr<StepViewController> currentStep() const override { return child().currentStep(); }
    bool hasStepBefore(StepViewController& stepViewController) override {
        return child().hasStepBefore(stepViewController);
    }
    bool hasStepAfter(StepViewController& stepViewController) override {
        return child().hasStepAfter(stepViewController);
    }
    void stepWillAppear(StepViewController& stepViewController) override { child().stepWillAppear(stepViewController); }
    void stepWillDisappear(StepViewController& stepViewController) override {
        child().stepWillDisappear(stepViewController);
    }

private:
    Container& container() { return static_cast<Container&>(*this); }
    const Container& container() const { return static_cast<const Container&>(*this); }
    Child& child() const { return *container().childViewController(); }
};

} // namespace detail

// The container for a child of a given screen type; a WorkflowViewController exactly when the child is one.
template <std::derived_from<ui::ViewController> Child>
class MarginContainerViewController
    : public MarginContainerViewControllerBase,
      public detail::MarginContainerWorkflowForwarding<MarginContainerViewController<Child>, Child> {
public:
    MarginContainerViewController(std::shared_ptr<Child> childViewController, double maximumWidth,
                                  std::shared_ptr<Theme> theme)
        : MarginContainerViewControllerBase(std::move(childViewController), maximumWidth, std::move(theme)) {}

    std::shared_ptr<Child> childViewController() const { return std::static_pointer_cast<Child>(child()); }
};

} // namespace brivant
