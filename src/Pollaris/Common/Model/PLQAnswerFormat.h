#pragma once

#include "foundation/Calendar.h"
#include "foundation/ClassBuilder.h"
#include "foundation/Date.h"
#include "foundation/DateComponents.h"
#include "foundation/Model.h"
#include "foundation/ValueObjects.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
class RegularExpression;
}

namespace pollaris {

class PLQQuestionResult;
class PLQValuePickerAnswerFormat;
class PLQMultipleValuePickerAnswerFormat;
class PLQTextChoiceAnswerFormat;
class PLQTextAnswerFormat;
class PLQEmailAnswerFormat;
class PLQBooleanAnswerFormat;
class PLQNumericAnswerFormat;
class PLQTimeOfDayAnswerFormat;
class PLQDateAnswerFormat;
class PLQLocationAnswerFormat;
enum class PLQChoiceAnswerStyle : std::int64_t;

enum class PLQQuestionType : std::int64_t {
    None = 0,
    SingleChoice = 1,
    MultipleChoice = 2,
    MultiplePicker = 3,
    Decimal = 4,
    Integer = 5,
    Boolean = 6,
    Text = 7,
    TimeOfDay = 8,
    DateAndTime = 9,
    Date = 10,
    Location = 11,
    Currency = 12,
};

// "PLQQuestionTypeText" and the like; "PLQQuestionTypeNone" for any value outside the enumeration.
std::string_view PLQQuestionTypeString(std::int64_t type);

// The cleared answer: the platform's null object.
fnd::Id PLQNullAnswerValue();
// Absent, the null object or an empty array; an empty text or the don't-know answer is an answer.
bool PLQIsAnswerEmpty(const fnd::Id& answer);

// The answer "I don't know": one instance, kept through copying and archiving.
class PLQDontKnowAnswer final : public fnd::Subclass<PLQDontKnowAnswer, fnd::Object> {
public:
    static const std::shared_ptr<PLQDontKnowAnswer>& answer();
    // There is only the one: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQDontKnowAnswer> create();

    static void describe(fnd::ClassBuilder<PLQDontKnowAnswer>& c);

private:
    PLQDontKnowAnswer() = default;
};

// What kind of answer a question collects, how it is validated and which result holds it. The base accepts every
// answer; formats compare equal by class, and the base hashes to 0 and copies as itself.
class PLQAnswerFormat : public fnd::Subclass<PLQAnswerFormat, fnd::Model> {
public:
    PLQAnswerFormat() = default;

    // New formats of each kind, with the defaults their classes give.
    static std::shared_ptr<PLQValuePickerAnswerFormat>
    valuePickerAnswerFormatWithTextChoices(const std::vector<fnd::Id>& textChoices);
    static std::shared_ptr<PLQMultipleValuePickerAnswerFormat> multipleValuePickerAnswerFormatWithValuePickers(
        const std::vector<std::shared_ptr<PLQValuePickerAnswerFormat>>& valuePickers);
    static std::shared_ptr<PLQTextChoiceAnswerFormat>
    choiceAnswerFormatWithStyle(PLQChoiceAnswerStyle style, const std::vector<fnd::Id>& textChoices);
    static std::shared_ptr<PLQTextAnswerFormat> textAnswerFormat();
    static std::shared_ptr<PLQTextAnswerFormat> textAnswerFormatWithMaximumLength(std::int64_t maximumLength);
    static std::shared_ptr<PLQTextAnswerFormat>
    textAnswerFormatWithValidationRegularExpression(const fnd::RegularExpression& validationRegularExpression,
                                                    const std::string& invalidMessage);
    static std::shared_ptr<PLQEmailAnswerFormat> emailAnswerFormat();
    static std::shared_ptr<PLQBooleanAnswerFormat> booleanAnswerFormat();
    static std::shared_ptr<PLQBooleanAnswerFormat> booleanAnswerFormatWithYesString(std::optional<std::string> yes,
                                                                                    std::optional<std::string> no);
    static std::shared_ptr<PLQNumericAnswerFormat> decimalAnswerFormatWithUnit(std::optional<std::string> unit);
    static std::shared_ptr<PLQNumericAnswerFormat> integerAnswerFormatWithUnit(std::optional<std::string> unit);
    static std::shared_ptr<PLQTimeOfDayAnswerFormat> timeOfDayAnswerFormat();
    static std::shared_ptr<PLQTimeOfDayAnswerFormat>
    timeOfDayAnswerFormatWithDefaultComponents(const std::optional<fnd::DateComponents>& defaultComponents);
    static std::shared_ptr<PLQDateAnswerFormat> dateTimeAnswerFormat();
    static std::shared_ptr<PLQDateAnswerFormat>
    dateTimeAnswerFormatWithDefaultDate(std::optional<fnd::Date> defaultDate, std::optional<fnd::Date> minimumDate,
                                        std::optional<fnd::Date> maximumDate, std::optional<fnd::Calendar> calendar);
    static std::shared_ptr<PLQDateAnswerFormat> dateAnswerFormat();
    static std::shared_ptr<PLQDateAnswerFormat> dateAnswerFormatWithDefaultDate(std::optional<fnd::Date> defaultDate,
                                                                                std::optional<fnd::Date> minimumDate,
                                                                                std::optional<fnd::Date> maximumDate,
                                                                                std::optional<fnd::Calendar> calendar);
    static std::shared_ptr<PLQLocationAnswerFormat> locationAnswerFormat();

    // Raises NSInvalidArgumentException for settings that contradict each other; the base has none.
    virtual void validateParameters() const {}
    virtual PLQQuestionType questionType() const { return PLQQuestionType::None; }
    // The format that does the work; the base is its own.
    virtual std::shared_ptr<const PLQAnswerFormat> impliedAnswerFormat() const;
    virtual const fnd::Class& questionResultClass() const;
    // A result of questionResultClass holding the answer, with the format's question type.
    virtual std::shared_ptr<PLQQuestionResult> resultWithIdentifier(const std::optional<std::string>& identifier,
                                                                    const fnd::Id& answer) const;
    virtual bool isAnswerValid(const fnd::Id& answer) const;
    virtual bool isAnswerValidWithString(const std::optional<std::string>& text) const;
    virtual std::optional<std::string>
    localizedInvalidValueStringWithAnswerString(const std::optional<std::string>& text) const;
    virtual std::optional<std::string> stringForAnswer(const fnd::Id& answer) const;
    virtual bool shouldShowDontKnowButton() const { return showDontKnowButton; }

    fnd::Id copy() const override { return self(); }

    bool showDontKnowButton = false;
    // The don't-know toggle's title when set.
    std::optional<std::string> customDontKnowButtonText;

    static void describe(fnd::ClassBuilder<PLQAnswerFormat>& c);

protected:
    bool impliesAnotherFormat() const { return impliedAnswerFormat().get() != this; }
    // A new format of the receiver's class with every copied property and the two don't-know settings.
    fnd::Id copyWithSettings() const;
};

} // namespace pollaris
