#pragma once

#include "Configuration/Theme.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

class StepViewController;

// One unit of a workflow, built from one step definition; the engine handles every step through this contract and
// never looks at its class. Steps are shared by their workflow and the screens made from them. Adopters derive from
// it virtually, so that a step class can adopt refinements of it (a table step) as well.
class Step {
public:
    virtual ~Step() = default;

    // Navigation rules are keyed by it and find steps by it.
    virtual std::string identifier() const = 0;
    virtual std::optional<std::string> title() const = 0;
    virtual void setTitle(std::optional<std::string> title) = 0;
    virtual std::optional<std::string> text() const = 0;
    virtual void setText(std::optional<std::string> text) = 0;
    // The uuid of the step's entry in the app definition, for analytics.
    virtual std::optional<std::string> uuid() const = 0;
    virtual void setUuid(std::optional<std::string> uuid) = 0;
    // Only an optional step's screen offers to skip it.
    virtual bool isOptional() const = 0;
    // Set: the screen after this step may not go back to it.
    virtual bool disableBackOnNextStep() const = 0;
    virtual void setDisableBackOnNextStep(bool disable) = 0;
    virtual std::shared_ptr<Theme> theme() const = 0;

    // A new screen for the step each time.
    virtual std::shared_ptr<StepViewController> instantiateViewController() = 0;
};

} // namespace brivant
