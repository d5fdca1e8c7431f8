/*
 * Keeps the one first responder and moves touches, motions and named actions along the chain of
 * next responders. The first responder sits in a weak slot that becoming and resigning change, so
 * a destroyed one reads as none. Events climb by each default method calling the same method on
 * the next responder, while a named action first looks for a target and is then performed there. A
 * responder's own handlers come before the ones shared by all responders.
 */
#include "ui/Responder.h"

#include "ui/Action.h"
#include "ui/MainThread.h"
#include "ui/SharedResponderActions.h"

namespace ui {

namespace {

// Weak, so being first does not keep a responder alive.
std::weak_ptr<Responder>& firstResponderSlot() {
    static std::weak_ptr<Responder> slot;
    return slot;
}

// Actions sent without a target or code go up the responder chain.
const bool routerInstalled = (setActionRouter(sendActionToFirstResponder), true);

// True while a resignation that may not be refused is under way; overrides read it through
// isResigningByForce.
bool& forcedResignation() {
    static bool forced = false;
    return forced;
}

} // namespace

Responder::~Responder() = default;

std::shared_ptr<Responder> Responder::currentFirstResponder() {
    requireMainThread();
    return firstResponderSlot().lock();
}

bool Responder::isFirstResponder() const {
    requireMainThread();
    return firstResponderSlot().lock().get() == this;
}

bool Responder::becomeFirstResponder() {
    requireMainThread();
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    // The local strong reference keeps the old responder alive while it resigns.
    if (auto current = currentFirstResponder()) {
        // Out of a window, canResignFirstResponder is not asked and the answer of
        // resignFirstResponder is ignored.
        if (!current->isInWindow()) {
            // The earlier value is put back rather than false, so a forced resignation inside
            // another leaves the outer one forced.
            const bool wasForced = forcedResignation();
            forcedResignation() = true;
            current->resignFirstResponder();
            forcedResignation() = wasForced;
            // Not even forced: it gives the status up all the same.
            if (current->isFirstResponder()) {
                firstResponderSlot().reset();
            }
        } else if (!current->canResignFirstResponder() || !current->resignFirstResponder()) {
            return false;
        }
        // Its resignation may have made another responder first.
        if (currentFirstResponder()) {
            return false;
        }
    }
    firstResponderSlot() = sharedResponder();
    return true;
}

bool Responder::resignFirstResponder() {
    requireMainThread();
    if (isFirstResponder()) {
        firstResponderSlot().reset();
    }
    return true;
}

bool Responder::isResigningByForce() {
    requireMainThread();
    return forcedResignation();
}

void Responder::setResigningByForce(bool forced) {
    requireMainThread();
    forcedResignation() = forced;
}

// The climb stops at an override that does not call this base method, or where there is no next
// responder. The other touch and motion methods below work alike.
void Responder::touchesBegan(const TouchSet& touches, const Event& event) {
    requireMainThread();
    if (auto next = nextResponder()) {
        next->touchesBegan(touches, event);
    }
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event) {
    requireMainThread();
    if (auto next = nextResponder()) {
        next->touchesMoved(touches, event);
    }
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event) {
    requireMainThread();
    if (auto next = nextResponder()) {
        next->touchesEnded(touches, event);
    }
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event) {
    requireMainThread();
    if (auto next = nextResponder()) {
        next->touchesCancelled(touches, event);
    }
}

void Responder::motionBegan(EventSubtype motion, const Event& event) {
    requireMainThread();
    if (auto next = nextResponder()) {
        next->motionBegan(motion, event);
    }
}

void Responder::motionEnded(EventSubtype motion, const Event& event) {
    requireMainThread();
    if (auto next = nextResponder()) {
        next->motionEnded(motion, event);
    }
}

void Responder::motionCancelled(EventSubtype motion, const Event& event) {
    requireMainThread();
    if (auto next = nextResponder()) {
        next->motionCancelled(motion, event);
    }
}

void Responder::setActionHandler(const std::string& action, ActionHandler handler) {
    requireMainThread();
    if (handler) {
        actionHandlers_[action] = std::move(handler);
    } else {
        actionHandlers_.erase(action);
    }
}

namespace {
std::map<std::string, SharedResponderAction>& sharedActionHandlers() {
    static std::map<std::string, SharedResponderAction> handlers;
    return handlers;
}
} // namespace

// A shared handler makes the default canPerformAction true for every responder, so the first
// responder itself takes such an action unless it overrides that check, even when an ancestor has
// its own handler.
void setSharedResponderAction(const std::string& action, SharedResponderAction handler) {
    requireMainThread();
    if (handler) {
        sharedActionHandlers()[action] = std::move(handler);
    } else {
        sharedActionHandlers().erase(action);
    }
}

bool Responder::canPerformAction(const std::string& action, const fnd::Id& sender) const {
    requireMainThread();
    (void)sender;
    return actionHandlers_.contains(action) || sharedActionHandlers().contains(action);
}

void Responder::perform(const std::string& action, const fnd::Id& sender) {
    requireMainThread();
    // The responder's own handler wins over a shared one of the same name; with neither, nothing
    // happens.
    if (auto it = actionHandlers_.find(action); it != actionHandlers_.end()) {
        auto handler = it->second; // the handler may replace itself
        handler(sender);
    } else if (auto shared = sharedActionHandlers().find(action); shared != sharedActionHandlers().end()) {
        // Copied for the same reason: the handler may replace or remove its shared entry while it
        // runs.
        auto handler = shared->second;
        handler(*this, sender);
    }
}

std::shared_ptr<Responder> Responder::targetForAction(const std::string& action, const fnd::Id& sender) {
    requireMainThread();
    for (auto responder = sharedResponder(); responder; responder = responder->nextResponder()) {
        // The check is virtual, so an override can decline an action and let the search go on
        // upwards.
        if (responder->canPerformAction(action, sender)) {
            return responder;
        }
    }
    return nullptr;
}

bool sendActionToFirstResponder(const std::string& action, const fnd::Id& sender) {
    auto first = Responder::currentFirstResponder();
    // Without a first responder the search has no starting point, and the answer is false.
    auto target = first ? first->targetForAction(action, sender) : nullptr;
    if (!target) {
        return false;
    }
    target->perform(action, sender);
    return true;
}

} // namespace ui
