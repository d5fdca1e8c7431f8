#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Date.h"
#include "foundation/Dictionary.h"
#include "foundation/Model.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// The base of every result a step produces.
class PLQResult : public fnd::Subclass<PLQResult, fnd::Model> {
public:
    // Start and end at the current time.
    PLQResult();
    // Any identifier, absent included; an absent one never matches a lookup.
    static std::shared_ptr<PLQResult> create(std::optional<std::string> identifier);

    // Whether the result carries data worth keeping.
    virtual bool isSaveable() const { return false; }

    // "<padding><ClassName: 0x...; identifier: "id"" ... ">"; subclasses override the parts or the whole.
    virtual std::string descriptionPrefixWithNumberOfPaddingSpaces(std::size_t count) const;
    virtual std::string descriptionSuffix() const { return ">"; }
    virtual std::string descriptionWithNumberOfPaddingSpaces(std::size_t count) const;
    std::string description() const override { return descriptionWithNumberOfPaddingSpaces(0); }

    std::optional<std::string> identifier;
    std::optional<fnd::Date> startDate;
    std::optional<fnd::Date> endDate;
    std::shared_ptr<fnd::Dictionary> userInfo;

    static void describe(fnd::ClassBuilder<PLQResult>& c);

protected:
    template <class T> static std::shared_ptr<T> makeResult(std::optional<std::string> identifier) {
        auto result = std::make_shared<T>();
        result->identifier = std::move(identifier);
        return result;
    }
};

// A result holding child results.
class PLQCollectionResult : public fnd::Subclass<PLQCollectionResult, PLQResult> {
public:
    PLQCollectionResult() = default;
    static std::shared_ptr<PLQCollectionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQCollectionResult>(std::move(identifier));
    }

    // Never absent to a reader: empty until set.
    const std::vector<std::shared_ptr<PLQResult>>& results() const { return results_; }
    void setResults(std::vector<std::shared_ptr<PLQResult>> results) { results_ = std::move(results); }
    // Stores a copy of each child, in order.
    void setResultsCopyObjects(const std::vector<std::shared_ptr<PLQResult>>& results);
    // The last child with the identifier; none for an absent identifier.
    std::shared_ptr<PLQResult> resultForIdentifier(const std::optional<std::string>& identifier) const;
    std::shared_ptr<PLQResult> firstResult() const;
    // True when any child is.
    bool isSaveable() const override;

    // A copy holds copies of the children.
    fnd::Id copy() const override;
    std::string descriptionWithNumberOfPaddingSpaces(std::size_t count) const override;

    static void describe(fnd::ClassBuilder<PLQCollectionResult>& c);

private:
    std::vector<std::shared_ptr<PLQResult>> results_;
};

// What a step screen produces for its step; notes the assistive technology that was running.
class PLQStepResult : public fnd::Subclass<PLQStepResult, PLQCollectionResult> {
public:
    PLQStepResult() = default;
    static std::shared_ptr<PLQStepResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQStepResult>(std::move(identifier));
    }
    // Keeps copies of the results and notes the running assistive technology.
    static std::shared_ptr<PLQStepResult> create(std::optional<std::string> stepIdentifier,
                                                 const std::vector<std::shared_ptr<PLQResult>>& results);

    const std::optional<std::string>& enabledAssistiveTechnology() const { return enabledAssistiveTechnology_; }
    // VoiceOver first, then Switch Control; when neither runs the value stays.
    void updateEnabledAssistiveTechnology();

    std::string descriptionPrefixWithNumberOfPaddingSpaces(std::size_t count) const override;

    // Settable by the serializer only; takes part in nothing else.
    bool isPreviousResult = false;

    static void describe(fnd::ClassBuilder<PLQStepResult>& c);

private:
    std::optional<std::string> enabledAssistiveTechnology_;
};

} // namespace pollaris
