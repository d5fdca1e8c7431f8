#pragma once

#include "Session/StepResult.h"
#include "Workflow/Step.h"
#include "foundation/URL.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationBar.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>

namespace brivant {

// How a step screen was left.
enum class NavigationDirection { forward, backward };

// How the runner titles a step screen's navigation item.
enum class StepViewControllerTitleMode {
    // The title, shown large.
    largeTitle,
    // The title, shown small.
    smallTitle,
    // No title: the screen titles itself or shows none.
    customOrNone,
};

class StepViewController;

// The side that drives step screens: the workflow runner, and the bridge every screen is given. Held weakly.
class StepViewControllerDelegate {
public:
    virtual ~StepViewControllerDelegate() = default;

    // After the screen refreshed its footer and back button.
    virtual void bvStepViewControllerWillAppear(StepViewController& stepViewController) = 0;
    // The user left the screen: forward (continue, done, skip) or back.
    virtual void bvStepViewController(StepViewController& stepViewController, NavigationDirection direction) = 0;
    // The step cannot go on; ends the whole workflow as failed.
    virtual void bvStepViewControllerDidFail(StepViewController& stepViewController,
                                             const std::optional<fnd::Error>& error) = 0;
    virtual bool bvStepViewControllerHasPreviousStep(StepViewController& stepViewController) = 0;
    // Decides between the next and done titles of the continue button.
    virtual bool bvStepViewControllerHasNextStep(StepViewController& stepViewController) = 0;
    virtual bool bvStepViewControllerShouldHideBackButton(StepViewController& stepViewController) = 0;
};

// Every step screen: a view controller the runner drives without knowing its class.
class StepViewController {
public:
    virtual ~StepViewController() = default;

    // The screen itself, as the view controller the runner pushes.
    virtual std::shared_ptr<ui::ViewController> asViewController() = 0;

    // Held weakly.
    virtual std::shared_ptr<StepViewControllerDelegate> bvDelegate() const = 0;
    virtual void setBvDelegate(const std::shared_ptr<StepViewControllerDelegate>& delegate) = 0;
    virtual std::shared_ptr<Step> bvStep() const = 0;
    // What the screen has produced so far; none at first.
    virtual std::shared_ptr<StepResult> bvResult() const = 0;
    virtual StepViewControllerTitleMode titleMode() const = 0;
    // Where the screen writes its files; the runner sets it from its own.
    virtual std::optional<fnd::URL> outputDirectory() const = 0;
    virtual void setOutputDirectory(std::optional<fnd::URL> directory) = 0;
    // The runner installs one when the screen has none.
    virtual std::shared_ptr<ui::BarButtonItem> cancelButtonItem() const = 0;
    virtual void setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) = 0;
    virtual std::shared_ptr<ui::BarButtonItem> utilityButtonItem() const = 0;
    virtual void setUtilityButtonItem(std::shared_ptr<ui::BarButtonItem> item) = 0;

    virtual void disableCancel() = 0;
    virtual void hideNavigationFooterView() = 0;
    // On every appearance and trait change.
    virtual void configureNavigationBar(ui::NavigationBar& navigationBar) = 0;
    virtual void goForward() = 0;
    virtual void goBackward() = 0;
    // The delegate's answer; false without one.
    virtual bool hasNextStep() = 0;
};

} // namespace brivant
