#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQTextChoiceAnswerFormat;

// Yes or no, asked through a two-row single-choice format built on demand. Rows without a label of their own get
// the localised "BOOL_YES" and "BOOL_NO", which then stay in the format. Copies are the same object.
class PLQBooleanAnswerFormat : public fnd::Subclass<PLQBooleanAnswerFormat, PLQAnswerFormat> {
public:
    PLQBooleanAnswerFormat() = default;
    static std::shared_ptr<PLQBooleanAnswerFormat> create(std::optional<std::string> yes = std::nullopt,
                                                          std::optional<std::string> no = std::nullopt);

    const std::optional<std::string>& yes() const { return yes_; }
    const std::optional<std::string>& no() const { return no_; }

    PLQQuestionType questionType() const override { return PLQQuestionType::Boolean; }
    // A new format on every call: the yes row valued true, then the no row valued false.
    std::shared_ptr<const PLQAnswerFormat> impliedAnswerFormat() const override;
    const fnd::Class& questionResultClass() const override;
    // The label of the row whose value equals the answer.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;
    bool shouldShowDontKnowButton() const override { return false; }

    static void describe(fnd::ClassBuilder<PLQBooleanAnswerFormat>& c);

private:
    mutable std::optional<std::string> yes_;
    mutable std::optional<std::string> no_;
};

} // namespace pollaris
