#pragma once

#include "foundation/Object.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ui {

// What a control or bar item sends: a name (what tests and the responder chain read) and the code it runs, which
// gets the sender. An action without code is delivered by name only (to the responder chain).
struct Action {
    using Handler = std::function<void(const fnd::Id& sender)>;

    Action() = default;
    explicit Action(std::string name, Handler handler = {}) : name(std::move(name)), handler(std::move(handler)) {}
    template <class F>
    requires(std::invocable<F> && !std::invocable<F, const fnd::Id&>) Action(std::string name, F&& code)
        : name(std::move(name)), handler([code = std::forward<F>(code)](const fnd::Id&) mutable { code(); }) {}

    std::string name;
    Handler handler;
};

// Where an action without code goes: answers whether something performed it. Installed by the responder chain.
using ActionRouter = std::function<bool(const std::string& name, const fnd::Id& sender)>;
void setActionRouter(ActionRouter router);

// Runs the action's code when it has some, else hands its name to the router; false when nothing ran.
bool performAction(const Action& action, const fnd::Id& sender);

} // namespace ui
