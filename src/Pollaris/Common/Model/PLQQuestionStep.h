#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQStep.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQLearnMoreItem;

// One question with one answer, whose kind its answer format gives. Starts optional, in survey mode and as a card.
// The question text and the card flag take part in neither equality nor hash; copies leave the card flag at its
// default.
class PLQQuestionStep : public PLQStepSubclass<PLQQuestionStep, PLQStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    static std::shared_ptr<PLQQuestionStep>
    questionStepWithIdentifier(const std::optional<std::string>& identifier, std::optional<std::string> title,
                               std::optional<std::string> question, std::shared_ptr<PLQAnswerFormat> answer,
                               std::shared_ptr<PLQLearnMoreItem> learnMoreItem = nullptr);

    std::string_view stepViewControllerClass() const override { return "PLQQuestionStepViewController"; }
    // Raises NSInvalidArgumentException for a confirmation text format (it needs the form that holds its
    // original), then lets the implied format check itself.
    void validateParameters() const override;

    // Absent without an answer format.
    std::shared_ptr<const PLQAnswerFormat> impliedAnswerFormat() const;
    // None without an answer format.
    PLQQuestionType questionType() const;

    // What the question screen asks to choose between choice rows and a single answer cell.
    bool isFormatImmediateNavigation() const;
    bool isFormatChoiceValuePicker() const;
    bool isFormatTextfield() const;
    bool isFormatFitsChoiceCells() const;
    bool formatRequiresTableView() const { return isFormatFitsChoiceCells(); }

    fnd::Id copy() const override;
    std::size_t hash() const override;

    std::shared_ptr<PLQAnswerFormat> answerFormat;
    std::optional<std::string> question;
    std::optional<std::string> placeholder;
    bool useCardView = true;
    std::shared_ptr<PLQLearnMoreItem> learnMoreItem;
    std::optional<std::string> tagText;

    static void describe(fnd::ClassBuilder<PLQQuestionStep>& c);

protected:
    void initWithIdentifier(std::string identifier) override;
};

} // namespace pollaris
