#pragma once

#include "Workflow/InstructionStep.h"

#include <optional>
#include <string>
#include <vector>

namespace brivant {

// A step that has the user send an e-mail: a recipient, a subject, body lines from session texts and attachments
// from session files.
class EmailStep : public InstructionStep {
public:
    // The instruction text shown on the screen.
    virtual std::optional<std::string> body() const = 0;
    virtual std::string subject() const = 0;
    // A template, resolved against the session when the mail is written.
    virtual std::optional<std::string> sendTo() const = 0;
    // Dotted session paths: texts give body lines, files attachments.
    virtual std::vector<std::string> requestPropertyIdentifiers() const = 0;
};

} // namespace brivant
