#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQResult.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// The answer to one question. Each subclass keeps the answer in a typed property; `answer` maps onto it. The
// results do not check the class of what they are given: the don't-know answer and anything else is kept as it
// is, and the null answer value clears the answer.
class PLQQuestionResult : public fnd::Subclass<PLQQuestionResult, PLQResult> {
public:
    PLQQuestionResult() = default;
    static std::shared_ptr<PLQQuestionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQQuestionResult>(std::move(identifier));
    }

    bool isSaveable() const override { return true; }
    // The class of a valid answer; none for the base.
    virtual const fnd::Class* answerClass() const { return nullptr; }
    // The base has no answer and ignores what it is given.
    virtual fnd::Id answer() const { return nullptr; }
    virtual void setAnswer(const fnd::Id&) {}
    // None for the null answer value, else the answer itself.
    static fnd::Id validateAnswer(const fnd::Id& answer);

    // The result's hash with the answer's and the question type's.
    std::size_t hash() const override;
    // "...; answer: <answer>>", a list or a map on indented lines below.
    std::string descriptionWithNumberOfPaddingSpaces(std::size_t count) const override;

    PLQQuestionType questionType = PLQQuestionType::None;

    static void describe(fnd::ClassBuilder<PLQQuestionResult>& c);
};

// A Boolean number; an array gives its first element.
class PLQBooleanQuestionResult : public fnd::Subclass<PLQBooleanQuestionResult, PLQQuestionResult> {
public:
    PLQBooleanQuestionResult() = default;
    static std::shared_ptr<PLQBooleanQuestionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQBooleanQuestionResult>(std::move(identifier));
    }

    const fnd::Class* answerClass() const override;
    fnd::Id answer() const override { return booleanAnswer; }
    void setAnswer(const fnd::Id& answer) override;

    fnd::Id booleanAnswer;

    static void describe(fnd::ClassBuilder<PLQBooleanQuestionResult>& c);
};

// The chosen choice values.
class PLQChoiceQuestionResult : public fnd::Subclass<PLQChoiceQuestionResult, PLQQuestionResult> {
public:
    PLQChoiceQuestionResult() = default;
    static std::shared_ptr<PLQChoiceQuestionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQChoiceQuestionResult>(std::move(identifier));
    }

    const fnd::Class* answerClass() const override;
    fnd::Id answer() const override { return choiceAnswers; }
    void setAnswer(const fnd::Id& answer) override;

    fnd::Id choiceAnswers;

    static void describe(fnd::ClassBuilder<PLQChoiceQuestionResult>& c);
};

class PLQDateQuestionResult : public fnd::Subclass<PLQDateQuestionResult, PLQQuestionResult> {
public:
    PLQDateQuestionResult() = default;
    static std::shared_ptr<PLQDateQuestionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQDateQuestionResult>(std::move(identifier));
    }

    const fnd::Class* answerClass() const override;
    fnd::Id answer() const override { return dateAnswer; }
    void setAnswer(const fnd::Id& answer) override;

    fnd::Id dateAnswer;
    fnd::Id calendar;
    fnd::Id timeZone;

    static void describe(fnd::ClassBuilder<PLQDateQuestionResult>& c);
};

// Keeps a copy of the location it is given.
class PLQLocationQuestionResult : public fnd::Subclass<PLQLocationQuestionResult, PLQQuestionResult> {
public:
    PLQLocationQuestionResult() = default;
    static std::shared_ptr<PLQLocationQuestionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQLocationQuestionResult>(std::move(identifier));
    }

    const fnd::Class* answerClass() const override;
    fnd::Id answer() const override { return locationAnswer; }
    void setAnswer(const fnd::Id& answer) override;

    fnd::Id locationAnswer;

    static void describe(fnd::ClassBuilder<PLQLocationQuestionResult>& c);
};

// One value per picker column, joined by the separator when shown.
class PLQMultipleComponentQuestionResult : public fnd::Subclass<PLQMultipleComponentQuestionResult, PLQQuestionResult> {
public:
    PLQMultipleComponentQuestionResult() = default;
    static std::shared_ptr<PLQMultipleComponentQuestionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQMultipleComponentQuestionResult>(std::move(identifier));
    }

    const fnd::Class* answerClass() const override;
    fnd::Id answer() const override { return componentsAnswer; }
    void setAnswer(const fnd::Id& answer) override;

    fnd::Id componentsAnswer;
    std::optional<std::string> separator;

    static void describe(fnd::ClassBuilder<PLQMultipleComponentQuestionResult>& c);
};

// Describes its answer followed by its unit.
class PLQNumericQuestionResult : public fnd::Subclass<PLQNumericQuestionResult, PLQQuestionResult> {
public:
    PLQNumericQuestionResult() = default;
    static std::shared_ptr<PLQNumericQuestionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQNumericQuestionResult>(std::move(identifier));
    }

    const fnd::Class* answerClass() const override;
    fnd::Id answer() const override { return numericAnswer; }
    void setAnswer(const fnd::Id& answer) override;
    std::string descriptionSuffix() const override;

    fnd::Id numericAnswer;
    std::optional<std::string> unit;

    static void describe(fnd::ClassBuilder<PLQNumericQuestionResult>& c);
};

class PLQTextQuestionResult : public fnd::Subclass<PLQTextQuestionResult, PLQQuestionResult> {
public:
    PLQTextQuestionResult() = default;
    static std::shared_ptr<PLQTextQuestionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQTextQuestionResult>(std::move(identifier));
    }

    const fnd::Class* answerClass() const override;
    fnd::Id answer() const override { return textAnswer; }
    void setAnswer(const fnd::Id& answer) override;

    fnd::Id textAnswer;

    static void describe(fnd::ClassBuilder<PLQTextQuestionResult>& c);
};

// Hour and minute only: the day, month and year of what it is given are stored as 0.
class PLQTimeOfDayQuestionResult : public fnd::Subclass<PLQTimeOfDayQuestionResult, PLQQuestionResult> {
public:
    PLQTimeOfDayQuestionResult() = default;
    static std::shared_ptr<PLQTimeOfDayQuestionResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQTimeOfDayQuestionResult>(std::move(identifier));
    }

    const fnd::Class* answerClass() const override;
    fnd::Id answer() const override { return dateComponentsAnswer; }
    void setAnswer(const fnd::Id& answer) override;

    fnd::Id dateComponentsAnswer;

    static void describe(fnd::ClassBuilder<PLQTimeOfDayQuestionResult>& c);
};

} // namespace pollaris
