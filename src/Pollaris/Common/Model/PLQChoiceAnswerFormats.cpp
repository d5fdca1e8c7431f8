/*
 * Implements the three choice-based answer formats: one picker wheel, several wheels side by side,
 * and a list of text choices. The wheel and the list check their choices, store them and then
 * build a helper, which does the translation between answers and rows. That helper is a snapshot,
 * so whatever it reads has to be in place before it is created. The multiple picker has no helper
 * of its own; it keeps private copies of its wheels and asks each for the text of its part of the
 * answer. Copying goes back through create(), so a copy gets its own other-choices and helpers.
 */
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"

#include "Pollaris/Common/Model/PLQChoiceAnswerFormatHelper.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Array.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"
#include "foundation/StringFormat.h"

namespace pollaris {

namespace {
// Being noreturn, it lets the create() overloads without arguments end here without returning a
// value.
[[noreturn]] void raiseUnavailable() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

// Each format owns its other-choices, so text typed for one format never shows in another.
std::vector<std::shared_ptr<PLQTextChoice>> processTextChoices(const std::vector<fnd::Id>& textChoices) {
    std::vector<std::shared_ptr<PLQTextChoice>> processed;
    processed.reserve(textChoices.size());
    for (const auto& element : textChoices) {
        // A null element fails this cast just like an object of another class, and one such
        // element rejects the whole list.
        auto choice = std::dynamic_pointer_cast<PLQTextChoice>(element);
        if (!choice) {
            throw fnd::Exception(std::string(fnd::ExceptionName::generic),
                                 "The textChoices array should only containt objects of the PLQTextChoice kind.",
                                 {{"nonConformingObject", fnd::describe(element)}});
        }
        // Plain choices are shared with the caller; only other-choices, subclasses included, are
        // duplicated.
        if (choice->isKindOf(PLQTextChoiceOther::staticClass())) {
            choice = std::static_pointer_cast<PLQTextChoice>(choice->copy());
        }
        processed.push_back(std::move(choice));
    }
    return processed;
}

// Widens typed choices to plain objects, so that copies and restored lists pass through the same
// setTextChoices() as a caller's list.
std::vector<fnd::Id> asObjects(const std::vector<std::shared_ptr<PLQTextChoice>>& choices) {
    return {choices.begin(), choices.end()};
}

// Runs at validation, not at creation: a format may be built without choices and fails only when
// its parameters are checked.
void validateChoices(const std::vector<std::shared_ptr<PLQTextChoice>>& choices) {
    if (choices.empty()) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument,
                              fnd::formatString("The number of choices cannot be less than %@.", {1}));
    }
}
} // namespace

// Value picker

void PLQValuePickerAnswerFormat::describe(fnd::ClassBuilder<PLQValuePickerAnswerFormat>& c) {
    c.name("PLQValuePickerAnswerFormat")
        .factory([] { return std::make_shared<PLQValuePickerAnswerFormat>(Blank{}); })
        .property("textChoices", &PLQValuePickerAnswerFormat::textChoices,
                  [](PLQValuePickerAnswerFormat& format, std::vector<std::shared_ptr<PLQTextChoice>> choices) {
                      // Goes through the setter instead of writing the member, because the helper
                      // has to be rebuilt along with the list.
                      format.setTextChoices(asObjects(choices));
                  });
}

// The helper reads the members of this half-built object, which works because helper_ is declared
// last and so initialised after them. It starts with the null row alone, and helper() has
// something to return from the beginning.
PLQValuePickerAnswerFormat::PLQValuePickerAnswerFormat(Blank) : helper_(PLQChoiceAnswerFormatHelper::create(*this)) {}

std::shared_ptr<PLQValuePickerAnswerFormat>
PLQValuePickerAnswerFormat::create(const std::vector<fnd::Id>& textChoices, std::shared_ptr<PLQTextChoice> nullChoice) {
    auto format = std::make_shared<PLQValuePickerAnswerFormat>(Blank{});
    // Must come before setTextChoices(), which builds the helper and fixes its first row. In the
    // other order the helper would start with the default null choice.
    format->nullTextChoice_ = std::move(nullChoice);
    format->setTextChoices(textChoices);
    return format;
}

std::shared_ptr<PLQValuePickerAnswerFormat> PLQValuePickerAnswerFormat::create() {
    raiseUnavailable();
}

void PLQValuePickerAnswerFormat::setTextChoices(const std::vector<fnd::Id>& textChoices) {
    // If an element is rejected, this throws before anything is assigned, and the old list and
    // helper stay together.
    textChoices_ = processTextChoices(textChoices);
    helper_ = PLQChoiceAnswerFormatHelper::create(*this);
}

std::shared_ptr<PLQTextChoice> PLQValuePickerAnswerFormat::nullTextChoice() const {
    // The fallback is not stored, so each call without a stored null choice makes a new object.
    return nullTextChoice_ ? nullTextChoice_
                           : PLQTextChoice::create(PLQLocalizedString("NULL_ANSWER"), PLQNullAnswerValue());
}

void PLQValuePickerAnswerFormat::setNullTextChoice(std::shared_ptr<PLQTextChoice> choice) {
    // The helper took its first row at creation; copies made from now on start with this one.
    nullTextChoice_ = std::move(choice);
}

void PLQValuePickerAnswerFormat::validateParameters() const {
    Subclass::validateParameters();
    validateChoices(textChoices_);
}

const fnd::Class& PLQValuePickerAnswerFormat::questionResultClass() const {
    return PLQChoiceQuestionResult::staticClass();
}

std::optional<std::string> PLQValuePickerAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    // The helper falls back to row 0 when nothing matches, so an unknown answer reads as the null
    // choice's text.
    return helper_->stringForChoiceAnswer(answer);
}

fnd::Id PLQValuePickerAnswerFormat::copy() const {
    // Passes the stored member, not nullTextChoice(), so that a copy of a format without a null
    // choice also has none stored and goes on using the fallback.
    return create(asObjects(textChoices_), nullTextChoice_);
}

// Multiple value picker

void PLQMultipleValuePickerAnswerFormat::describe(fnd::ClassBuilder<PLQMultipleValuePickerAnswerFormat>& c) {
    // The separator is archived and copied but not compared: formats that differ only there are
    // equal. Restored pickers go through adoptValuePickers(), which blanks their first rows.
    c.name("PLQMultipleValuePickerAnswerFormat")
        .factory([] { return std::make_shared<PLQMultipleValuePickerAnswerFormat>(Blank{}); })
        .property(
            "valuePickers", &PLQMultipleValuePickerAnswerFormat::valuePickers,
            [](PLQMultipleValuePickerAnswerFormat& format,
               std::vector<std::shared_ptr<PLQValuePickerAnswerFormat>> pickers) { format.adoptValuePickers(pickers); })
        .property("separator", &PLQMultipleValuePickerAnswerFormat::separator_,
                  fnd::Prop::archived | fnd::Prop::copied);
}

std::shared_ptr<PLQMultipleValuePickerAnswerFormat>
PLQMultipleValuePickerAnswerFormat::create(const std::vector<std::shared_ptr<PLQValuePickerAnswerFormat>>& valuePickers,
                                           std::string separator) {
    auto format = std::make_shared<PLQMultipleValuePickerAnswerFormat>(Blank{});
    format->adoptValuePickers(valuePickers);
    format->separator_ = std::move(separator);
    return format;
}

std::shared_ptr<PLQMultipleValuePickerAnswerFormat> PLQMultipleValuePickerAnswerFormat::create() {
    raiseUnavailable();
}

void PLQMultipleValuePickerAnswerFormat::adoptValuePickers(
    const std::vector<std::shared_ptr<PLQValuePickerAnswerFormat>>& valuePickers) {
    // Each wheel's first row is blank.
    auto blankChoice = PLQTextChoice::create("", PLQNullAnswerValue());
    // Replaces the earlier wheels instead of adding to them. The argument must not be this
    // object's own list, which is emptied before the loop reads it.
    valuePickers_.clear();
    for (const auto& picker : valuePickers) {
        // Null entries are dropped, so there can be fewer wheels than entries passed in, and
        // answers are counted against the wheels kept.
        if (!picker) {
            continue;
        }
        // The blank choice has to be set before the copy, since copying builds the new helper that
        // takes it as row 0. The caller's picker is changed too: its nullTextChoice() is blank
        // from now on, while its existing helper keeps the old first row.
        picker->setNullTextChoice(blankChoice);
        valuePickers_.push_back(std::static_pointer_cast<PLQValuePickerAnswerFormat>(picker->copy()));
    }
}

void PLQMultipleValuePickerAnswerFormat::validateParameters() const {
    Subclass::validateParameters();
    for (const auto& picker : valuePickers_) {
        // One wheel without choices is enough to make the whole format fail.
        picker->validateParameters();
    }
}

const fnd::Class& PLQMultipleValuePickerAnswerFormat::questionResultClass() const {
    return PLQMultipleComponentQuestionResult::staticClass();
}

std::shared_ptr<PLQQuestionResult>
PLQMultipleValuePickerAnswerFormat::resultWithIdentifier(const std::optional<std::string>& identifier,
                                                         const fnd::Id& answer) const {
    auto result = Subclass::resultWithIdentifier(identifier, answer);
    // The separator is set only on a multiple-component result; anything else the base returns is
    // passed on as it is.
    if (auto components = std::dynamic_pointer_cast<PLQMultipleComponentQuestionResult>(result)) {
        components->separator = separator_;
    }
    return result;
}

std::optional<std::string> PLQMultipleValuePickerAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    auto values = std::dynamic_pointer_cast<fnd::Array>(answer);
    // The match between values and wheels is by position, so two wheels with three values give no
    // text at all instead of a partial one.
    if (!values || values->count() != valuePickers_.size()) {
        return std::nullopt;
    }
    std::string joined;
    for (std::size_t index = 0; index < valuePickers_.size(); ++index) {
        // Each element is one wheel's value; a picker reads its answers as arrays.
        fnd::Id element = values->objectAtIndex(index);
        // For two wheels, [5, 7] is read as [5] by the first and [7] by the second. An element
        // that is already an array is handed over unchanged.
        if (!std::dynamic_pointer_cast<fnd::Array>(element)) {
            element = fnd::Array::of({element});
        }
        auto text = valuePickers_[index]->stringForAnswer(element);
        if (!text) {
            return std::nullopt;
        }
        // A wheel whose value matches nothing adds its blank text but keeps its separator: "5"
        // followed by such a wheel gives "5 " with the default separator.
        joined += (index == 0 ? "" : separator_) + *text;
    }
    return joined;
}

fnd::Id PLQMultipleValuePickerAnswerFormat::copy() const {
    // create() gives these wheels a new blank null choice and copies them again, so the two
    // formats share no picker.
    return create(valuePickers_, separator_);
}

// Text choices

void PLQTextChoiceAnswerFormat::describe(fnd::ClassBuilder<PLQTextChoiceAnswerFormat>& c) {
    c.name("PLQTextChoiceAnswerFormat")
        .factory([] { return std::make_shared<PLQTextChoiceAnswerFormat>(Blank{}); })
        .property("textChoices", &PLQTextChoiceAnswerFormat::textChoices,
                  [](PLQTextChoiceAnswerFormat& format, std::vector<std::shared_ptr<PLQTextChoice>> choices) {
                      format.setTextChoices(asObjects(choices));
                  })
        .property("style", &PLQTextChoiceAnswerFormat::style_);
}

// As in the value picker, helper_ is declared last and can read the other members; here it starts
// without rows.
PLQTextChoiceAnswerFormat::PLQTextChoiceAnswerFormat(Blank) : helper_(PLQChoiceAnswerFormatHelper::create(*this)) {}

std::shared_ptr<PLQTextChoiceAnswerFormat> PLQTextChoiceAnswerFormat::create(PLQChoiceAnswerStyle style,
                                                                             const std::vector<fnd::Id>& textChoices) {
    auto format = std::make_shared<PLQTextChoiceAnswerFormat>(Blank{});
    // The style has no part in the rows, so unlike the picker's null choice it could be set after
    // the choices as well.
    format->style_ = style;
    format->setTextChoices(textChoices);
    return format;
}

std::shared_ptr<PLQTextChoiceAnswerFormat> PLQTextChoiceAnswerFormat::create() {
    raiseUnavailable();
}

void PLQTextChoiceAnswerFormat::setTextChoices(const std::vector<fnd::Id>& textChoices) {
    // The new list has to be stored first, because the helper is built from textChoices_.
    textChoices_ = processTextChoices(textChoices);
    helper_ = PLQChoiceAnswerFormatHelper::create(*this);
}

void PLQTextChoiceAnswerFormat::validateParameters() const {
    Subclass::validateParameters();
    validateChoices(textChoices_);
}

PLQQuestionType PLQTextChoiceAnswerFormat::questionType() const {
    // Any stored style other than SingleChoice counts as multiple choice, including a number that
    // the enum does not name.
    return style_ == PLQChoiceAnswerStyle::SingleChoice ? PLQQuestionType::SingleChoice
                                                        : PLQQuestionType::MultipleChoice;
}

const fnd::Class& PLQTextChoiceAnswerFormat::questionResultClass() const {
    return PLQChoiceQuestionResult::staticClass();
}

std::optional<std::string> PLQTextChoiceAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    // Rows are joined in the order of the answer, so values given as second choice, then first,
    // print in that order.
    return helper_->stringForChoiceAnswer(answer);
}

fnd::Id PLQTextChoiceAnswerFormat::copy() const {
    // Processing the choices again gives the copy its own other-choices, while plain choices stay
    // shared between both formats.
    return create(style_, asObjects(textChoices_));
}

// Factories

std::shared_ptr<PLQValuePickerAnswerFormat>
PLQAnswerFormat::valuePickerAnswerFormatWithTextChoices(const std::vector<fnd::Id>& textChoices) {
    // Passes no null choice, so the first row is the localised fallback.
    return PLQValuePickerAnswerFormat::create(textChoices);
}

std::shared_ptr<PLQMultipleValuePickerAnswerFormat> PLQAnswerFormat::multipleValuePickerAnswerFormatWithValuePickers(
    const std::vector<std::shared_ptr<PLQValuePickerAnswerFormat>>& valuePickers) {
    // Uses the default separator, a single space. The pickers passed in get a blank null choice,
    // as with a direct create().
    return PLQMultipleValuePickerAnswerFormat::create(valuePickers);
}

std::shared_ptr<PLQTextChoiceAnswerFormat>
PLQAnswerFormat::choiceAnswerFormatWithStyle(PLQChoiceAnswerStyle style, const std::vector<fnd::Id>& textChoices) {
    return PLQTextChoiceAnswerFormat::create(style, textChoices);
}

} // namespace pollaris
