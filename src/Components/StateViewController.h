#pragma once

#include "Components/StateView.h"
#include "ui/ViewController.h"

#include <memory>

namespace brivant {

// A screen whose whole view is a state view: the loading and error screen of the app.
class StateViewController : public fnd::Subclass<StateViewController, ui::ViewController> {
public:
    static void describe(fnd::ClassBuilder<StateViewController>& builder) { builder.name("StateViewController"); }

    StateViewController();

    const std::shared_ptr<StateView>& stateView() const { return stateView_; }
    // Becomes the view at the next load of the view, not before.
    void setStateView(std::shared_ptr<StateView> stateView) { stateView_ = std::move(stateView); }

    void loadView() override;

private:
    std::shared_ptr<StateView> stateView_;
};

} // namespace brivant
