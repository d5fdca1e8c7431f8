#pragma once

#include "Pollaris/Common/Model/PLQTextChoice.h"
#include "foundation/ClassBuilder.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQAnswerFormat;

// Translates between a choice answer (an array of choice values) and the rows a list or picker shows as
// selected. A value picker's first row is its null choice, so its rows are one higher than its choices.
// Answers are read leniently: an answer that is not an array, and values that match no choice, select nothing.
class PLQChoiceAnswerFormatHelper : public fnd::Subclass<PLQChoiceAnswerFormatHelper, fnd::Object> {
protected:
    struct Blank {
        explicit Blank() = default;
    };

public:
    explicit PLQChoiceAnswerFormatHelper(Blank) {}

    // A value-picker or text-choice format; any other raises NSGenericException.
    static std::shared_ptr<PLQChoiceAnswerFormatHelper> create(const PLQAnswerFormat& answerFormat);

    std::size_t choiceCount() const { return choices_.size(); }
    // None beyond the last row.
    std::shared_ptr<PLQAnswerOption> answerOptionAtIndex(std::size_t index) const;
    std::shared_ptr<PLQTextChoice> textChoiceAtIndex(std::size_t index) const;
    std::shared_ptr<PLQImageChoice> imageChoiceAtIndex(std::size_t index) const;

    // The null answer value when no row contributes a value; rows beyond the last are skipped.
    fnd::Id answerForSelectedIndex(std::size_t index) const;
    fnd::Id answerForSelectedIndexes(const std::vector<std::size_t>& indexes) const;
    // A number is read as a one-element answer; a value picker with nothing selected selects its null row.
    std::vector<std::size_t> selectedIndexesForAnswer(const fnd::Id& answer) const;
    std::optional<std::size_t> selectedIndexForAnswer(const fnd::Id& answer) const;
    // The selected rows' texts, one per line, or separated by ", ".
    std::string stringForChoiceAnswer(const fnd::Id& answer) const;
    std::string labelForChoiceAnswer(const fnd::Id& answer) const;

    static void describe(fnd::ClassBuilder<PLQChoiceAnswerFormatHelper>& c);

private:
    std::string joinedTexts(const fnd::Id& answer, const std::string& separator) const;
    std::optional<std::size_t> indexOfChoiceMatching(const fnd::Id& element) const;

    std::vector<std::shared_ptr<PLQAnswerOption>> choices_;
    bool isValuePicker_ = false;
};

} // namespace pollaris
