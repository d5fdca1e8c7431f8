#pragma once

#include "Session/Session.h"
#include "Workflow/Step.h"
#include "ui/Image.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

class StepServices;

// A step shown on the instruction screen: an optional picture over a title and a body.
class InstructionStep : public virtual Step {
public:
    // As written in the definition, not resolved against the session.
    virtual std::optional<std::string> imageURL() const = 0;
    // The picture when it was loaded while the definition was read.
    virtual std::shared_ptr<ui::Image> image() const = 0;
    // What the body's placeholders are resolved against.
    virtual std::shared_ptr<Session> session() const = 0;
    // Used only to load the picture from its URL.
    virtual std::shared_ptr<StepServices> services() const = 0;
};

} // namespace brivant
