/*
 * Stores the answer to a question in a property typed by question kind and presents it through the
 * common answer and setAnswer pair. setAnswer passes its input through validateAnswer, which turns
 * the null object into no answer, and some kinds unwrap, copy or trim the value as well. Hashing
 * and describing live once in the base class and reach the stored value through the virtual
 * answer. The describe functions register the properties with flags that say how each takes part
 * in comparing, copying and archiving.
 */
#include "Pollaris/Common/Model/PLQQuestionResult.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQLocation.h"
#include "foundation/Array.h"
#include "foundation/Dictionary.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"

#include <sstream>

namespace pollaris {

namespace {
// Typed answers are compared, copied as copies and archived; the hash takes the generic answer instead.
constexpr fnd::Prop typedAnswer = (fnd::Prop::all - fnd::Prop::hashed) | fnd::Prop::storesCopy;
} // namespace

// The answer is registered read-only through the virtual getter, so a subclass's value also
// appears under this common name, while the typed property is the one that is written.
void PLQQuestionResult::describe(fnd::ClassBuilder<PLQQuestionResult>& c) {
    c.name("PLQQuestionResult")
        .property("questionType", &PLQQuestionResult::questionType)
        .readOnly("answer", [](const PLQQuestionResult& result) { return result.answer(); });
}

// The test is by identity with the shared null object. A null pointer passes through unchanged, so
// both forms of "nothing" end up as null.
fnd::Id PLQQuestionResult::validateAnswer(const fnd::Id& answer) {
    return answer == fnd::Null::null() ? nullptr : answer;
}

// Subclasses leave their typed answers out of the property hash because the answer is mixed in
// here. Without an answer, 0 is mixed in and the inherited hash stays unchanged.
std::size_t PLQQuestionResult::hash() const {
    auto value = answer();
    return Subclass::hash() ^ (value ? value->hash() : 0);
}

std::string PLQQuestionResult::descriptionWithNumberOfPaddingSpaces(std::size_t count) const {
    std::string description = descriptionPrefixWithNumberOfPaddingSpaces(count) + "; answer:";
    auto value = answer();
    // Without an answer this is false, so a missing answer takes the one-line form below.
    bool isCollection =
        value && (value->isKindOf(fnd::Array::staticClass()) || value->isKindOf(fnd::Dictionary::staticClass()));
    if (!isCollection) {
        return description + " " + fnd::describe(value) + descriptionSuffix();
    }
    std::istringstream lines(value->description());
    std::string line;
    while (std::getline(lines, line)) {
        // Each line of the collection's own description is indented 4 further than this result:
        // with a count of 2, the padding is 6. This branch closes the text itself and does not use
        // descriptionSuffix.
        description += "\n" + PLQPaddingWithNumberOfSpaces(count + 4) + line;
    }
    return description + ">";
}

void PLQBooleanQuestionResult::describe(fnd::ClassBuilder<PLQBooleanQuestionResult>& c) {
    c.name("PLQBooleanQuestionResult").property("booleanAnswer", &PLQBooleanQuestionResult::booleanAnswer, typedAnswer);
}
const fnd::Class* PLQBooleanQuestionResult::answerClass() const {
    return &fnd::Number::staticClass();
}
void PLQBooleanQuestionResult::setAnswer(const fnd::Id& answer) {
    fnd::Id value = answer;
    // An array holding one Boolean is stored as that Boolean, and an empty array clears the
    // answer. Unwrapping comes before validateAnswer so that a null object inside the array clears
    // it too.
    if (auto array = std::dynamic_pointer_cast<fnd::Array>(answer)) {
        value = array->empty() ? nullptr : array->elements().front();
    }
    booleanAnswer = validateAnswer(value);
}

void PLQChoiceQuestionResult::describe(fnd::ClassBuilder<PLQChoiceQuestionResult>& c) {
    c.name("PLQChoiceQuestionResult").property("choiceAnswers", &PLQChoiceQuestionResult::choiceAnswers, typedAnswer);
}
const fnd::Class* PLQChoiceQuestionResult::answerClass() const {
    return &fnd::Array::staticClass();
}
// Keeps the very object it is given, not a copy, so the caller and the result share the array.
void PLQChoiceQuestionResult::setAnswer(const fnd::Id& answer) {
    choiceAnswers = validateAnswer(answer);
}

void PLQDateQuestionResult::describe(fnd::ClassBuilder<PLQDateQuestionResult>& c) {
    // The calendar and time zone count in comparison but not in the hash: two results that differ
    // only in time zone are unequal yet may share a hash, which hashing permits.
    c.name("PLQDateQuestionResult")
        .property("calendar", &PLQDateQuestionResult::calendar, typedAnswer)
        .property("timeZone", &PLQDateQuestionResult::timeZone, typedAnswer)
        .property("dateAnswer", &PLQDateQuestionResult::dateAnswer, typedAnswer);
}
const fnd::Class* PLQDateQuestionResult::answerClass() const {
    return &fnd::Boxed<fnd::Date>::staticClass();
}
// Replaces only the date. The calendar and time zone keep their earlier values, so a caller that
// changes them must set them separately.
void PLQDateQuestionResult::setAnswer(const fnd::Id& answer) {
    dateAnswer = validateAnswer(answer);
}

void PLQLocationQuestionResult::describe(fnd::ClassBuilder<PLQLocationQuestionResult>& c) {
    c.name("PLQLocationQuestionResult")
        .property("locationAnswer", &PLQLocationQuestionResult::locationAnswer, typedAnswer);
}
const fnd::Class* PLQLocationQuestionResult::answerClass() const {
    return &PLQLocation::staticClass();
}
void PLQLocationQuestionResult::setAnswer(const fnd::Id& answer) {
    auto value = validateAnswer(answer);
    // The copy detaches the stored answer from the caller's object; the null test is needed
    // because a cleared answer has nothing to copy.
    locationAnswer = value ? value->copy() : nullptr;
}

void PLQMultipleComponentQuestionResult::describe(fnd::ClassBuilder<PLQMultipleComponentQuestionResult>& c) {
    c.name("PLQMultipleComponentQuestionResult")
        .property("componentsAnswer", &PLQMultipleComponentQuestionResult::componentsAnswer, typedAnswer)
        .property("separator", &PLQMultipleComponentQuestionResult::separator, fnd::Prop::all - fnd::Prop::hashed);
}
const fnd::Class* PLQMultipleComponentQuestionResult::answerClass() const {
    return &fnd::Array::staticClass();
}
void PLQMultipleComponentQuestionResult::setAnswer(const fnd::Id& answer) {
    componentsAnswer = validateAnswer(answer);
}

void PLQNumericQuestionResult::describe(fnd::ClassBuilder<PLQNumericQuestionResult>& c) {
    c.name("PLQNumericQuestionResult")
        .property("numericAnswer", &PLQNumericQuestionResult::numericAnswer, typedAnswer)
        .property("unit", &PLQNumericQuestionResult::unit, fnd::Prop::all - fnd::Prop::hashed);
}
const fnd::Class* PLQNumericQuestionResult::answerClass() const {
    return &fnd::Number::staticClass();
}
void PLQNumericQuestionResult::setAnswer(const fnd::Id& answer) {
    numericAnswer = validateAnswer(answer);
}
// Replaces the plain ending of the one-line description: a unit of "kg" ends the text with " kg>",
// a missing unit with " (null)>".
std::string PLQNumericQuestionResult::descriptionSuffix() const {
    return " " + unit.value_or("(null)") + ">";
}

void PLQTextQuestionResult::describe(fnd::ClassBuilder<PLQTextQuestionResult>& c) {
    c.name("PLQTextQuestionResult").property("textAnswer", &PLQTextQuestionResult::textAnswer, typedAnswer);
}
const fnd::Class* PLQTextQuestionResult::answerClass() const {
    return &fnd::String::staticClass();
}
void PLQTextQuestionResult::setAnswer(const fnd::Id& answer) {
    textAnswer = validateAnswer(answer);
}

void PLQTimeOfDayQuestionResult::describe(fnd::ClassBuilder<PLQTimeOfDayQuestionResult>& c) {
    c.name("PLQTimeOfDayQuestionResult")
        .property("dateComponentsAnswer", &PLQTimeOfDayQuestionResult::dateComponentsAnswer, typedAnswer);
}
const fnd::Class* PLQTimeOfDayQuestionResult::answerClass() const {
    return &fnd::Boxed<fnd::DateComponents>::staticClass();
}
// Given 7 March 2021, 14:30, this stores day, month and year as 0 and leaves 14:30 as it was. A
// value that is not boxed date components, such as a don't-know answer, fails the cast and is
// stored as a copy without clearing.
void PLQTimeOfDayQuestionResult::setAnswer(const fnd::Id& answer) {
    auto value = validateAnswer(answer);
    // Date components are immutable values here, so the day, month and year are cleared in the stored copy.
    if (auto components = std::dynamic_pointer_cast<fnd::Boxed<fnd::DateComponents>>(value)) {
        auto timeOfDay = components->value();
        timeOfDay.day = 0;
        timeOfDay.month = 0;
        timeOfDay.year = 0;
        value = fnd::Boxed<fnd::DateComponents>::make(timeOfDay);
    }
    dateComponentsAnswer = value ? value->copy() : nullptr;
}

} // namespace pollaris
