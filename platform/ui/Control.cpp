/*
 * Runs a control's state flags and its list of target/action registrations. Events reach
 * sendActions, which picks the registrations whose bits match and passes each through the virtual
 * sendAction to performAction, where the action's own handler runs or its name goes to the one
 * router shared by the whole program. State setters ignore a value already held, then call
 * stateDidChange before asking for a redraw. Sending actions and handling taps call
 * shared_from_this, so the control must be owned by a shared_ptr. The two simulateTap functions
 * drive the same path from a point in a laid-out view tree.
 */
#include "ui/Control.h"

#include <algorithm>

namespace ui {

namespace {

// Built on first use, so a router can be set from other static initialisers whatever order they
// run in.
ActionRouter& router() {
    static ActionRouter instance;
    return instance;
}

} // namespace

void setActionRouter(ActionRouter actionRouter) {
    router() = std::move(actionRouter);
}

// The handler wins over the name: an action with both never reaches the router. The result is true
// once a handler has run, whatever it did; for a name it is the router's answer, and false while
// no router is set.
bool performAction(const Action& action, const fnd::Id& sender) {
    if (action.handler) {
        action.handler(sender);
        return true;
    }
    return !action.name.empty() && router() && router()(action.name, sender);
}

// --- States

void Control::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // The flag is cleared directly rather than through setHighlighted, so that stateDidChange is
    // told once, with both changes already made.
    if (!enabled) {
        highlighted_ = false;
    }
    stateDidChange();
    setNeedsDisplay();
}

void Control::setSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    stateDidChange();
    setNeedsDisplay();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) {
        return;
    }
    highlighted_ = highlighted;
    stateDidChange();
    setNeedsDisplay();
}

// The flags combine as bits: disabled (2) and selected (4) together give 6, and a control with
// none of them gives normal, which is 0.
ControlState Control::state() const {
    ControlState state = ControlState::normal;
    if (highlighted_) {
        state |= ControlState::highlighted;
    }
    if (!enabled_) {
        state |= ControlState::disabled;
    }
    if (selected_) {
        state |= ControlState::selected;
    }
    return state;
}

void Control::setContentHorizontalAlignment(ControlContentHorizontalAlignment alignment) {
    horizontalAlignment_ = alignment;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ControlContentVerticalAlignment alignment) {
    verticalAlignment_ = alignment;
    setNeedsLayout();
}

// --- Targets and actions

bool Control::sameTarget(const Registration& registration, const std::shared_ptr<void>& target) const {
    // hasTarget tells a registration made without a target from one whose target has since gone;
    // the weak pointer is empty or expired in either case.
    if (!target) {
        return !registration.hasTarget;
    }
    // Neither pointer ordering before the other means they share an owner. This still works once
    // the target has expired, and a new object at a reused address does not match the old
    // registration.
    return registration.hasTarget && !registration.target.owner_before(target) &&
           !target.owner_before(registration.target);
}

void Control::addTarget(const std::shared_ptr<void>& target, Action action, ControlEvents events) {
    if (events == ControlEvents::none) {
        return;
    }
    for (Registration& r : registrations_) {
        // Unnamed actions are not merged, since nothing tells two of them apart; each gets a
        // registration of its own. A merged one keeps its place in the sending order, and its old
        // handler unless a new one is given.
        if (sameTarget(r, target) && r.action.name == action.name && !action.name.empty()) {
            r.events |= events;
            if (action.handler) {
                r.action.handler = std::move(action.handler);
            }
            return;
        }
    }
    registrations_.push_back({target, target != nullptr, std::move(action), events});
}

void Control::removeTarget(const std::shared_ptr<void>& target, const std::string& name, ControlEvents events) {
    for (Registration& r : registrations_) {
        if ((!target || sameTarget(r, target)) && (name.empty() || r.action.name == name)) {
            // Only the given bits go: a registration for touchDown and touchUpInside (0x41) that
            // loses touchDown (0x01) stays with 0x40. It is erased below once no bit is left.
            r.events = r.events & ~events;
        }
    }
    std::erase_if(registrations_, [](const Registration& r) { return r.events == ControlEvents::none; });
}

std::vector<std::shared_ptr<void>> Control::allTargets() const {
    std::vector<std::shared_ptr<void>> targets;
    bool untargeted = false;
    for (const Registration& r : registrations_) {
        if (!r.hasTarget) {
            untargeted = true;
            continue;
        }
        // Targets that have gone are skipped here, though their registrations stay in the list
        // until removeTarget drops them.
        auto target = r.target.lock();
        if (target && std::find(targets.begin(), targets.end(), target) == targets.end()) {
            targets.push_back(std::move(target));
        }
    }
    if (untargeted) {
        targets.push_back(nullptr);
    }
    return targets;
}

ControlEvents Control::allControlEvents() const {
    ControlEvents events = ControlEvents::none;
    for (const Registration& r : registrations_) {
        events |= r.events;
    }
    return events;
}

std::optional<std::vector<std::string>> Control::actions(const std::shared_ptr<void>& target,
                                                         ControlEvents event) const {
    std::vector<std::string> names;
    for (const Registration& r : registrations_) {
        if (sameTarget(r, target) && (r.events & event) != ControlEvents::none) {
            names.push_back(r.action.name);
        }
    }
    if (names.empty()) {
        return std::nullopt;
    }
    return names;
}

void Control::sendActions(ControlEvents events) {
    // Keeps the control alive to the end of the loop, even if an action releases the last other
    // reference to it.
    auto self = shared_from_this();
    // An action may add or remove registrations; those made now take part from the next event on.
    auto registrations = registrations_;
    for (const Registration& r : registrations) {
        // One shared bit is enough, and a registration matching several of the events is still
        // sent once per call.
        if ((r.events & events) == ControlEvents::none) {
            continue;
        }
        // Locked just before sending, so a target released by an earlier action in this loop is
        // skipped, and one still alive stays so during its own action.
        auto target = r.target.lock();
        if (r.hasTarget && !target) {
            continue;
        }
        sendAction(r.action, target);
    }
}

void Control::sendAction(const Action& action, const std::shared_ptr<void>& target) {
    (void)target;
    ui::performAction(action, shared_from_this());
}

void Control::handleTap(Point location) {
    (void)location;
    // Actions run between the steps below and may release the control; this reference holds it
    // until the last event is sent.
    auto self = shared_from_this();
    setHighlighted(true);
    sendActions(ControlEvents::touchDown);
    setHighlighted(false);
    sendActions(ControlEvents::touchUpInside);
    sendActions(ControlEvents::primaryActionTriggered);
}

AccessibilityTraits Control::defaultAccessibilityTraits() const {
    AccessibilityTraits traits = AccessibilityTraits::none;
    if (!enabled_) {
        traits |= AccessibilityTraits::notEnabled;
    }
    if (selected_) {
        traits |= AccessibilityTraits::selected;
    }
    return traits;
}

std::string Control::debugDetails() const {
    std::string details;
    if (!enabled_) {
        details += "disabled";
    }
    if (selected_) {
        details += details.empty() ? "selected" : " selected";
    }
    return details;
}

// --- Taps for tests

std::shared_ptr<Control> simulateTap(View& root, Point point) {
    root.layoutIfNeeded();
    auto hit = root.hitTest(point);
    std::shared_ptr<Control> control;
    // The view hit may be a label or image inside a control, so the search climbs to the nearest
    // enclosing one. If that one is disabled the tap ends there and no outer control is tried.
    for (auto view = hit; view && !control; view = view->superview()) {
        control = std::dynamic_pointer_cast<Control>(view);
    }
    if (!control || !control->isEnabled()) {
        return nullptr;
    }
    control->handleTap(control->convertFrom(point, root.shared_from_this()));
    return control;
}

bool simulateTap(Control& control) {
    auto self = control.shared_from_this();
    std::shared_ptr<View> root = self;
    while (auto super = root->superview()) {
        root = super;
    }
    // Where the control is once laid out, as a finger would find it.
    root->layoutIfNeeded();
    Point centre = control.convertTo(Point{control.bounds().midX(), control.bounds().midY()}, root);
    // False as well when the centre belongs to another control nested inside this one, because
    // that control then handles the tap.
    return simulateTap(*root, centre) == self;
}

} // namespace ui
