#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQStep.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQFormItem;

// Several questions on one screen, one form item per row. Every item it holds points back to it. Starts optional,
// in survey mode and with cards; copies and comparisons leave the card flag and the footer text out.
class PLQFormStep : public PLQStepSubclass<PLQFormStep, PLQStep> {
public:
    using FormItems = std::vector<std::shared_ptr<PLQFormItem>>;

    using PLQStepSubclass::create;
    using PLQStepSubclass::PLQStepSubclass;
    static std::shared_ptr<PLQFormStep> create(const std::optional<std::string>& identifier,
                                               std::optional<std::string> title, std::optional<std::string> text);

    const std::optional<FormItems>& formItems() const { return formItems_; }
    // The items the step held lose their step before the new ones take this one.
    void setFormItems(std::optional<FormItems> items);

    std::string_view stepViewControllerClass() const override { return "PLQFormStepViewController"; }
    // Lets every item's format check itself, then checks the identifiers.
    void validateParameters() const override;
    // Raises NSGenericException when two items share an identifier; section titles have none.
    void validateIdentifiersUnique() const;

    // The format of the first item that has one; absent when none has.
    std::shared_ptr<const PLQAnswerFormat> impliedAnswerFormat() const;
    // None without a format.
    PLQQuestionType questionType() const;
    // Never with two questions or more on the screen.
    bool isFormatImmediateNavigation() const;

    fnd::Id copy() const override;
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

    bool useCardView = true;
    std::optional<std::string> footerText;
    // 0 the default cards, 1 cards with a border.
    std::int64_t cardViewStyle = 0;

    static void describe(fnd::ClassBuilder<PLQFormStep>& c);

protected:
    void initWithIdentifier(std::string identifier) override;

private:
    // The items, or none when the step has no array.
    const FormItems& items() const;

    std::optional<FormItems> formItems_;
};

} // namespace pollaris
