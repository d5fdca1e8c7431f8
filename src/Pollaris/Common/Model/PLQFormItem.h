#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "foundation/ClassBuilder.h"
#include "foundation/Model.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQFormStep;
class PLQLearnMoreItem;

// One row of a form: a question with its own identifier and answer format, or a section title without either.
// The step that holds the item is a weak back-reference: it is archived, but neither copied nor compared.
class PLQFormItem : public fnd::Subclass<PLQFormItem, fnd::Model> {
public:
    // What a question item is keyed by when it was made without an identifier.
    static constexpr std::string_view nullIdentifier = "NULL_IDENTIFIER";

    PLQFormItem() = default;

    static std::shared_ptr<PLQFormItem> create(std::optional<std::string> identifier, std::optional<std::string> text,
                                               std::optional<std::string> detailText,
                                               std::shared_ptr<PLQLearnMoreItem> learnMoreItem, bool showsProgress,
                                               std::shared_ptr<PLQAnswerFormat> answerFormat,
                                               std::optional<std::string> tagText, bool optional);
    // Shows progress; optional unless said otherwise.
    static std::shared_ptr<PLQFormItem> create(std::optional<std::string> identifier, std::optional<std::string> text,
                                               std::shared_ptr<PLQAnswerFormat> answerFormat, bool optional = true);
    static std::shared_ptr<PLQFormItem> createWithSectionTitle(std::optional<std::string> sectionTitle);
    static std::shared_ptr<PLQFormItem> createWithSectionTitle(std::optional<std::string> sectionTitle,
                                                               std::optional<std::string> detailText,
                                                               std::shared_ptr<PLQLearnMoreItem> learnMoreItem,
                                                               bool showsProgress);

    // The item in which the user types this item's answer again. Raises NSInternalInconsistencyException when
    // this item's format cannot make the repeat field.
    std::shared_ptr<PLQFormItem> confirmationAnswerFormItemWithIdentifier(std::optional<std::string> identifier,
                                                                          std::optional<std::string> text,
                                                                          const std::string& errorMessage) const;

    const std::optional<std::string>& identifier() const { return identifier_; }
    const std::optional<std::string>& text() const { return text_; }
    const std::shared_ptr<PLQAnswerFormat>& answerFormat() const { return answerFormat_; }
    std::shared_ptr<PLQFormStep> step() const { return step_.lock(); }

    // Absent without an answer format.
    std::shared_ptr<const PLQAnswerFormat> impliedAnswerFormat() const;
    // None without an answer format.
    PLQQuestionType questionType() const;

    bool optional = false;
    std::optional<std::string> detailText;
    std::shared_ptr<PLQLearnMoreItem> learnMoreItem;
    bool showsProgress = false;
    std::optional<std::string> tagText;
    std::optional<std::string> placeholder;

    static void describe(fnd::ClassBuilder<PLQFormItem>& c);

private:
    friend class PLQFormStep;

    std::optional<std::string> identifier_;
    std::optional<std::string> text_;
    std::shared_ptr<PLQAnswerFormat> answerFormat_;
    std::weak_ptr<PLQFormStep> step_;
};

} // namespace pollaris
