#pragma once

#include "foundation/Object.h"
#include "ui/Event.h"
#include "ui/Touch.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ui {

class View;

// An object in the responder chain: views, view controllers, the window and the application. Touches and motions
// that a responder does not handle pass up to its next responder; so do actions sent without a target, which
// start at the first responder. There is one first responder at a time (the key window's), held weakly.
// Main thread only.
class Responder {
public:
    using ActionHandler = std::function<void(const fnd::Id& sender)>;

    virtual ~Responder();

    // The responder itself as a shared pointer (its owner holds it in one).
    virtual std::shared_ptr<Responder> sharedResponder() = 0;
    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    // --- First responder
    virtual bool canBecomeFirstResponder() const { return false; }
    // Asks the current first responder to resign first; fails when it refuses or this one cannot become it. One that
    // is not in a window (its screen has gone, another tab's form still editing) cannot refuse: it resigns by force.
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    // Gives the status up; true also when it did not have it.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<Responder> currentFirstResponder();
    // Whether it is shown in a window; a responder outside the view tree counts as shown.
    virtual bool isInWindow() const { return true; }

    // The views shown in place of, and above, the keyboard while this responder is first.
    virtual std::shared_ptr<View> inputView() const { return nullptr; }
    virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }
    virtual void reloadInputViews() {}

    // --- Touches and motions: passed to the next responder unless overridden
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    virtual void motionBegan(EventSubtype motion, const Event& event);
    virtual void motionEnded(EventSubtype motion, const Event& event);
    virtual void motionCancelled(EventSubtype motion, const Event& event);

    // --- Actions by name
    // What this responder does for an action; an empty handler removes it.
    void setActionHandler(const std::string& action, ActionHandler handler);
    // Whether this responder performs the action: by default, when it has a handler for it.
    virtual bool canPerformAction(const std::string& action, const fnd::Id& sender) const;
    virtual void perform(const std::string& action, const fnd::Id& sender);
    // This responder when it can perform the action, else the nearest one up the chain that can; none otherwise.
    std::shared_ptr<Responder> targetForAction(const std::string& action, const fnd::Id& sender);

protected:
    // During View::endEditing(true): a responder's refusal to resign is not asked for.
    static bool isResigningByForce();

private:
    friend class View;
    static void setResigningByForce(bool forced);

    std::map<std::string, ActionHandler> actionHandlers_;
};

// Sends an action without a target: the first responder, or the nearest responder up its chain that can perform
// it, does. Answers whether one did.
bool sendActionToFirstResponder(const std::string& action, const fnd::Id& sender);

} // namespace ui
