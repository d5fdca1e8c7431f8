#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQTextChoice.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQChoiceAnswerFormatHelper;

enum class PLQChoiceAnswerStyle : std::int64_t { SingleChoice = 0, MultipleChoice = 1 };

// A picker wheel over text choices whose first row, the null choice, means that nothing is chosen.
class PLQValuePickerAnswerFormat : public fnd::Subclass<PLQValuePickerAnswerFormat, PLQAnswerFormat> {
protected:
    struct Blank {
        explicit Blank() = default;
    };

public:
    explicit PLQValuePickerAnswerFormat(Blank);

    // Every element must be a PLQTextChoice (NSGenericException otherwise); other-choices are copied.
    static std::shared_ptr<PLQValuePickerAnswerFormat> create(const std::vector<fnd::Id>& textChoices,
                                                              std::shared_ptr<PLQTextChoice> nullChoice = nullptr);
    static std::shared_ptr<PLQValuePickerAnswerFormat> create();

    const std::vector<std::shared_ptr<PLQTextChoice>>& textChoices() const { return textChoices_; }
    // The stored null choice, else a new one titled with the localised "NULL_ANSWER" and valued null.
    std::shared_ptr<PLQTextChoice> nullTextChoice() const;
    void setNullTextChoice(std::shared_ptr<PLQTextChoice> choice);
    const PLQChoiceAnswerFormatHelper& helper() const { return *helper_; }

    // Raises NSInvalidArgumentException without choices.
    void validateParameters() const override;
    PLQQuestionType questionType() const override { return PLQQuestionType::SingleChoice; }
    const fnd::Class& questionResultClass() const override;
    // The selected rows' texts, one per line; the null row's text when nothing is selected.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;
    bool shouldShowDontKnowButton() const override { return false; }

    fnd::Id copy() const override;

    static void describe(fnd::ClassBuilder<PLQValuePickerAnswerFormat>& c);

private:
    void setTextChoices(const std::vector<fnd::Id>& textChoices);

    std::vector<std::shared_ptr<PLQTextChoice>> textChoices_;
    std::shared_ptr<PLQTextChoice> nullTextChoice_;
    std::shared_ptr<PLQChoiceAnswerFormatHelper> helper_;
};

// Several picker wheels side by side; the answer holds one value per wheel.
class PLQMultipleValuePickerAnswerFormat : public fnd::Subclass<PLQMultipleValuePickerAnswerFormat, PLQAnswerFormat> {
protected:
    struct Blank {
        explicit Blank() = default;
    };

public:
    explicit PLQMultipleValuePickerAnswerFormat(Blank) {}

    // Gives every picker passed in a blank null choice, then keeps copies of them.
    static std::shared_ptr<PLQMultipleValuePickerAnswerFormat>
    create(const std::vector<std::shared_ptr<PLQValuePickerAnswerFormat>>& valuePickers, std::string separator = " ");
    static std::shared_ptr<PLQMultipleValuePickerAnswerFormat> create();

    const std::vector<std::shared_ptr<PLQValuePickerAnswerFormat>>& valuePickers() const { return valuePickers_; }
    const std::string& separator() const { return separator_; }

    void validateParameters() const override;
    PLQQuestionType questionType() const override { return PLQQuestionType::MultiplePicker; }
    const fnd::Class& questionResultClass() const override;
    // The base result carrying the separator.
    std::shared_ptr<PLQQuestionResult> resultWithIdentifier(const std::optional<std::string>& identifier,
                                                            const fnd::Id& answer) const override;
    // None unless the answer is an array with one value per picker, each of which has a text.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;
    bool shouldShowDontKnowButton() const override { return false; }

    fnd::Id copy() const override;

    static void describe(fnd::ClassBuilder<PLQMultipleValuePickerAnswerFormat>& c);

private:
    void adoptValuePickers(const std::vector<std::shared_ptr<PLQValuePickerAnswerFormat>>& valuePickers);

    std::vector<std::shared_ptr<PLQValuePickerAnswerFormat>> valuePickers_;
    std::string separator_ = " ";
};

// Choices shown as rows, one or several of which can be selected.
class PLQTextChoiceAnswerFormat : public fnd::Subclass<PLQTextChoiceAnswerFormat, PLQAnswerFormat> {
protected:
    struct Blank {
        explicit Blank() = default;
    };

public:
    explicit PLQTextChoiceAnswerFormat(Blank);

    // Every element must be a PLQTextChoice (NSGenericException otherwise); other-choices are copied.
    static std::shared_ptr<PLQTextChoiceAnswerFormat> create(PLQChoiceAnswerStyle style,
                                                             const std::vector<fnd::Id>& textChoices);
    static std::shared_ptr<PLQTextChoiceAnswerFormat> create();

    PLQChoiceAnswerStyle style() const { return style_; }
    const std::vector<std::shared_ptr<PLQTextChoice>>& textChoices() const { return textChoices_; }
    const PLQChoiceAnswerFormatHelper& helper() const { return *helper_; }

    // Raises NSInvalidArgumentException without choices.
    void validateParameters() const override;
    PLQQuestionType questionType() const override;
    const fnd::Class& questionResultClass() const override;
    // The selected choices' texts, one per line; empty when none is selected.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;
    bool shouldShowDontKnowButton() const override { return false; }

    fnd::Id copy() const override;

    static void describe(fnd::ClassBuilder<PLQTextChoiceAnswerFormat>& c);

private:
    void setTextChoices(const std::vector<fnd::Id>& textChoices);

    PLQChoiceAnswerStyle style_ = PLQChoiceAnswerStyle::SingleChoice;
    std::vector<std::shared_ptr<PLQTextChoice>> textChoices_;
    std::shared_ptr<PLQChoiceAnswerFormatHelper> helper_;
};

} // namespace pollaris
