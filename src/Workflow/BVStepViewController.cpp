/*
 * Gives step screens their shared behaviour: bar buttons, a footer made on demand, theme colours
 * and the reports to a delegate. Changing a bar item or the footer configuration redraws that part
 * at once, and the footer is also refreshed on every appearance. Footer buttons lead to goForward,
 * which hands the screen itself to the delegate; the delegate then reads the step and the result
 * from it. A result therefore has to be set before the screen reports that it is done.
 */
#include "Workflow/BVStepViewController.h"

#include "Components/NavigationBarHelpers.h"
#include "Configuration/Localizations.h"

#include <utility>
#include <vector>

namespace brivant {

BVStepViewController::BVStepViewController(std::shared_ptr<Step> step) : step_(std::move(step)) {}

// The step's own theme wins; a screen without a step, or a step without a theme, uses the current
// one.
std::shared_ptr<Theme> BVStepViewController::stepTheme() const {
    auto theme = step_ ? step_->theme() : nullptr;
    return theme ? theme : Theme::current();
}

void BVStepViewController::setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    cancelButtonItem_ = std::move(item);
    updateBarButtonItems();
}

void BVStepViewController::setUtilityButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    utilityButtonItem_ = std::move(item);
    updateBarButtonItems();
}

std::shared_ptr<NavigationFooterView> BVStepViewController::navigationFooterView() {
    if (!navigationFooterView_) {
        navigationFooterView_ =
            NavigationFooterView::create(NavigationFooterView::Config::defaultConfig(), stepTheme());
        navigationFooterView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return navigationFooterView_;
}

void BVStepViewController::setNavigationFooterView(std::shared_ptr<NavigationFooterView> footer) {
    navigationFooterView_ = std::move(footer);
}

void BVStepViewController::setNavigationFooterConfig(std::optional<NavigationFooterView::Config> config) {
    navigationFooterConfig_ = std::move(config);
    updateNavigationFooterView();
}

void BVStepViewController::updateBarButtonItems() {
    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    if (cancelButtonItem_) {
        items.push_back(cancelButtonItem_);
    }
    if (utilityButtonItem_) {
        items.push_back(utilityButtonItem_);
    }
    navigationItem().setRightBarButtonItems(std::move(items));
}

// The screen owns the footer and the footer keeps these actions, so a strong capture would form a
// cycle and neither would be released. The cast is needed because weak_from_this yields the base
// view controller type.
std::function<void()> BVStepViewController::weakGoForward() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    return [weak] {
        if (auto screen = std::static_pointer_cast<BVStepViewController>(weak.lock())) {
            screen->goForward();
        }
    };
}

// An optional last step, for example, gets a done button and a skip button. Both call goForward,
// so the delegate can't tell from the direction which one was tapped.
NavigationFooterView::Config BVStepViewController::defaultNavigationFooterConfig() {
    auto delegate = bvDelegate();
    bool hasNext = delegate && delegate->bvStepViewControllerHasNextStep(*this);
    NavigationFooterView::Config config{
        ButtonConfig{true, ButtonStyle::primary,
                     hasNext ? localizations::step::nextButtonTitle() : localizations::step::doneButtonTitle(),
                     weakGoForward()},
        std::nullopt, false};
    if (step_ && step_->isOptional()) {
        config.secondaryButton =
            ButtonConfig{true, ButtonStyle::textOnly, localizations::step::skipButtonTitle(), weakGoForward()};
    }
    return config;
}

// Asks for the footer through navigationFooterView, so it creates one if none exists yet. A
// configuration set by hand replaces the default entirely, including the skip button.
void BVStepViewController::updateNavigationFooterView() {
    // The footer restyles its background and then its buttons for the new configuration.
    navigationFooterView()->setConfig(navigationFooterConfig_ ? *navigationFooterConfig_
                                                              : defaultNavigationFooterConfig());
}

void BVStepViewController::addStepResult(std::shared_ptr<StepResult> result) {
    result_ = std::move(result);
}

// Goes through the setter so that the bar is rebuilt; a utility item stays in place.
void BVStepViewController::disableCancel() {
    setCancelButtonItem(nullptr);
}

void BVStepViewController::hideNavigationFooterView() {
    navigationFooterView()->setHidden(true);
}

void BVStepViewController::configureNavigationBar(ui::NavigationBar& navigationBar) {
    (void)navigationBar;
    configureNavBarAsDefaultPrimary(*this, *stepTheme(), false);
}

void BVStepViewController::goForward() {
    if (auto delegate = bvDelegate()) {
        delegate->bvStepViewController(*this, NavigationDirection::forward);
    }
}

void BVStepViewController::goBackward() {
    if (auto delegate = bvDelegate()) {
        delegate->bvStepViewController(*this, NavigationDirection::backward);
    }
}

bool BVStepViewController::hasNextStep() {
    auto delegate = bvDelegate();
    return delegate && delegate->bvStepViewControllerHasNextStep(*this);
}

void BVStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    view()->setBackgroundColor(stepTheme()->primaryBackgroundColor());
}

void BVStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    // Built afresh each time because the default asks the delegate whether a next step exists, and
    // that answer may change between two appearances.
    updateNavigationFooterView();
    auto delegate = bvDelegate();
    // Without a delegate the back button stays visible.
    navigationItem().setHidesBackButton(delegate && delegate->bvStepViewControllerShouldHideBackButton(*this));
    // The delegate comes last so that its own changes, such as hiding the footer or removing the
    // cancel button, are made after the refresh above.
    if (delegate) {
        delegate->bvStepViewControllerWillAppear(*this);
    }
}

ui::StatusBarStyle BVStepViewController::preferredStatusBarStyle() const {
    return statusBarStyleOverBar(stepTheme()->primaryNavBarBackgroundColor());
}

ui::InterfaceOrientationMask BVStepViewController::supportedInterfaceOrientations() const {
    return ui::InterfaceOrientationMask::portrait;
}

} // namespace brivant
