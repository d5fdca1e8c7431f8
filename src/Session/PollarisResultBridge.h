#pragma once

#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Model/PLQResult.h"
#include "Session/JSONRepresentable.h"
#include "Session/Selection.h"
#include "Session/StepResult.h"
#include "Session/ValueProvider.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

// A Pollaris result as a step result. The identifier is the result's own, read and written through; a result
// without one reads as "". The plain value is the Pollaris result object.
template <class Contract> class PollarisResultAdapter : public Contract {
public:
    explicit PollarisResultAdapter(std::shared_ptr<pollaris::PLQResult> result) : result_(std::move(result)) {}

    const std::shared_ptr<pollaris::PLQResult>& result() const { return result_; }

    std::string identifier() const override { return result_->identifier.value_or(""); }
    void setIdentifier(std::string identifier) override { result_->identifier = std::move(identifier); }
    fnd::Any value() const override { return result_; }

private:
    std::shared_ptr<pollaris::PLQResult> result_;
};

using PollarisStepResult = PollarisResultAdapter<StepResult>;

// A Pollaris step result, whose children the workflow engine stores one by one.
class PollarisStepResultCollection final : public PollarisResultAdapter<StepResultCollection> {
public:
    explicit PollarisStepResultCollection(std::shared_ptr<pollaris::PLQStepResult> result)
        : PollarisResultAdapter(std::move(result)) {}

    // The children in their order, each as a step result.
    std::vector<std::shared_ptr<StepResult>> bvResults() const override;
    // The children become the Pollaris results behind the given step results; others have no place in a
    // Pollaris result and are left out.
    void setBvResults(std::vector<std::shared_ptr<StepResult>> results) override;
};

// A Pollaris question result: its answer as JSON, and the key "answer".
class PollarisQuestionResult : public PollarisResultAdapter<StepResult>,
                               public ValueProvider,
                               public JSONRepresentable {
public:
    explicit PollarisQuestionResult(std::shared_ptr<pollaris::PLQQuestionResult> result)
        : PollarisResultAdapter(std::move(result)) {}

    const pollaris::PLQQuestionResult& questionResult() const {
        return static_cast<const pollaris::PLQQuestionResult&>(*result());
    }

    // First match: the answer's own JSON text; a single choice's first value as a JSON string; a time of day as
    // "HH:MM"; the answer as written by the JSON writer. Nothing without an answer.
    std::optional<std::string> jsonContent() const override;
    // {identifier: {"answer": the answer's text, else the answer when it is encodable}}; empty otherwise.
    Content content() const override;
    // "answer" only; a Boolean answer gives the text "true" or "false".
    fnd::Any fetchValue(std::string_view key) const override;
    // "answer" only, as the answer object itself: a Boolean answer stays a truth value.
    fnd::Any fetchComparableValue(std::string_view key) const override;
    std::shared_ptr<ValueProvider> fetchProvider(std::string_view) const override { return nullptr; }
};

// A choice question result also names a navigation destination: its first chosen value, when that is a text.
class PollarisChoiceQuestionResult final : public PollarisQuestionResult, public NavigationTriggerResult {
public:
    explicit PollarisChoiceQuestionResult(std::shared_ptr<pollaris::PLQChoiceQuestionResult> result)
        : PollarisQuestionResult(std::move(result)) {}

    std::optional<std::string> navigationDestinationKey() const override;
};

// The step result for a Pollaris result: results that are step results themselves (file and signature
// results) as they are, step results as collections, question results as value providers. Nothing for nothing.
std::shared_ptr<StepResult> asStepResult(const std::shared_ptr<pollaris::PLQResult>& result);

} // namespace brivant
