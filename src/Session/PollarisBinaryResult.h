#pragma once

#include "Pollaris/Common/Model/PLQResult.h"
#include "Session/BinaryProvider.h"
#include "Session/StepResult.h"
#include "foundation/Exception.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

// The base of the Pollaris results that carry files: a step result and a binary provider under the Pollaris
// result's own identifier ("" when none is set), whose plain value is the result object.
template <class Self>
class PollarisBinaryResult : public fnd::Subclass<Self, pollaris::PLQResult>, public StepResult, public BinaryProvider {
public:
    // Such a result needs its file: both raise NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<Self> create(std::optional<std::string>) { unavailable(); }
    static std::shared_ptr<Self> create() { unavailable(); }

    std::string identifier() const override { return pollaris::PLQResult::identifier.value_or(""); }
    void setIdentifier(std::string identifier) override { pollaris::PLQResult::identifier = std::move(identifier); }
    fnd::Any value() const override { return this->self(); }

private:
    [[noreturn]] static void unavailable() {
        fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
    }
};

} // namespace brivant
