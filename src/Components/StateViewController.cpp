/*
 * Makes the state view the controller's whole view, or loads the default one when it is null.
 */
#include "Components/StateViewController.h"

namespace brivant {

StateViewController::StateViewController() : stateView_(StateView::create()) {}

void StateViewController::loadView() {
    if (!stateView_) {
        ViewController::loadView();
        return;
    }
    setView(stateView_);
}

} // namespace brivant
