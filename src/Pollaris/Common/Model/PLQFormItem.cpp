/*
 * Builds form items from text, an optional learn-more item and an answer format, and registers
 * their properties with the class builder. The shorter factories forward to the fuller ones, which
 * copy the learn-more item, and the answer format where there is one, so later changes to the
 * caller's objects do not reach the new item. An existing item can also produce a second item that
 * confirms its answer, provided its answer format supports that.
 */
#include "Pollaris/Common/Model/PLQFormItem.h"

#include "Pollaris/Common/Model/PLQFormStep.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "foundation/Exception.h"

#include <fmt/format.h>

namespace pollaris {

using fnd::Prop;

namespace {

// Null passes through as null. The cast is unchecked, so copy() must return an object that really
// is a T.
template <class T> std::shared_ptr<T> copied(const std::shared_ptr<T>& object) {
    return object ? std::static_pointer_cast<T>(object->copy()) : nullptr;
}

} // namespace

// The learn-more item and answer format carry storesCopy, matching the copies the factories make.
// The step is registered with the archived flag alone, and questionType is read-only because it is
// computed from the answer format.
void PLQFormItem::describe(fnd::ClassBuilder<PLQFormItem>& c) {
    c.name("PLQFormItem")
        .property("identifier", &PLQFormItem::identifier_)
        .property("optional", &PLQFormItem::optional)
        .property("text", &PLQFormItem::text_)
        .property("detailText", &PLQFormItem::detailText)
        .property("learnMoreItem", &PLQFormItem::learnMoreItem, Prop::all | Prop::storesCopy)
        .property("showsProgress", &PLQFormItem::showsProgress)
        .property("placeholder", &PLQFormItem::placeholder)
        .property("answerFormat", &PLQFormItem::answerFormat_, Prop::all | Prop::storesCopy)
        .property("step", &PLQFormItem::step_, Prop::archived)
        .property("tagText", &PLQFormItem::tagText)
        .readOnly("questionType", &PLQFormItem::questionType);
}

std::shared_ptr<PLQFormItem> PLQFormItem::create(std::optional<std::string> identifier, std::optional<std::string> text,
                                                 std::optional<std::string> detailText,
                                                 std::shared_ptr<PLQLearnMoreItem> learnMoreItem, bool showsProgress,
                                                 std::shared_ptr<PLQAnswerFormat> answerFormat,
                                                 std::optional<std::string> tagText, bool optional) {
    auto item = std::make_shared<PLQFormItem>();
    // Only an absent identifier is replaced by nullIdentifier; an empty string counts as present
    // and is kept.
    item->identifier_ = identifier ? std::move(identifier) : std::string(nullIdentifier);
    item->text_ = std::move(text);
    item->detailText = std::move(detailText);
    item->learnMoreItem = copied(learnMoreItem);
    item->showsProgress = showsProgress;
    item->answerFormat_ = copied(answerFormat);
    item->tagText = std::move(tagText);
    item->optional = optional;
    return item;
}

std::shared_ptr<PLQFormItem> PLQFormItem::create(std::optional<std::string> identifier, std::optional<std::string> text,
                                                 std::shared_ptr<PLQAnswerFormat> answerFormat, bool optional) {
    // This short form turns showsProgress on, whereas the short section-title form turns it off.
    return create(std::move(identifier), std::move(text), std::nullopt, nullptr, true, std::move(answerFormat),
                  std::nullopt, optional);
}

std::shared_ptr<PLQFormItem> PLQFormItem::createWithSectionTitle(std::optional<std::string> sectionTitle) {
    return createWithSectionTitle(std::move(sectionTitle), std::nullopt, nullptr, false);
}

std::shared_ptr<PLQFormItem> PLQFormItem::createWithSectionTitle(std::optional<std::string> sectionTitle,
                                                                 std::optional<std::string> detailText,
                                                                 std::shared_ptr<PLQLearnMoreItem> learnMoreItem,
                                                                 bool showsProgress) {
    // Neither an identifier nor an answer format is assigned here, unlike in create().
    auto item = std::make_shared<PLQFormItem>();
    item->text_ = std::move(sectionTitle);
    item->detailText = std::move(detailText);
    item->learnMoreItem = copied(learnMoreItem);
    item->showsProgress = showsProgress;
    return item;
}

std::shared_ptr<PLQFormItem> PLQFormItem::confirmationAnswerFormItemWithIdentifier(
    std::optional<std::string> identifier, std::optional<std::string> text, const std::string& errorMessage) const {
    // The cast also yields null when there is no answer format, so that case raises the same
    // exception as an unsupported format.
    const auto* provider = dynamic_cast<const PLQConfirmAnswerFormatProvider*>(answerFormat_.get());
    if (!provider) {
        fnd::Exception::raise(
            fnd::ExceptionName::internalInconsistency,
            fmt::format("Answer format {} does not conform to confirmation protocol", fnd::describe(answerFormat_)));
    }
    // The format receives this item's identifier, while the parameter names the new item:
    // confirming "password" as "confirm" passes "password" here and "confirm" to create(). A
    // missing identifier_ is passed as an empty string.
    auto format = provider->confirmationAnswerFormatWithOriginalItemIdentifier(identifier_.value_or(""), errorMessage);
    // The new item takes over this item's optional flag.
    return create(std::move(identifier), std::move(text), std::move(format), optional);
}

// Returns null when there is no answer format, so callers must check the result.
std::shared_ptr<const PLQAnswerFormat> PLQFormItem::impliedAnswerFormat() const {
    return answerFormat_ ? answerFormat_->impliedAnswerFormat() : nullptr;
}

PLQQuestionType PLQFormItem::questionType() const {
    auto implied = impliedAnswerFormat();
    return implied ? implied->questionType() : PLQQuestionType::None;
}

} // namespace pollaris
