#pragma once

#include "Session/ValueProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace brivant {

// A finished step's result, stored in the session under its identifier. Adopted by classes only.
class StepResult : public virtual SessionProvider {
public:
    virtual std::string identifier() const = 0;
    // Writable: a child with an empty identifier takes its collection's.
    virtual void setIdentifier(std::string identifier) = 0;
};

// A result made of child results, which the workflow engine stores one by one.
class StepResultCollection : public StepResult {
public:
    virtual std::vector<std::shared_ptr<StepResult>> bvResults() const = 0;
    virtual void setBvResults(std::vector<std::shared_ptr<StepResult>> results) = 0;
};

} // namespace brivant
