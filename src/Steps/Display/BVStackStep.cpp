/*
 * Turns the JSON content of a step into a list of typed rows and wraps them in a step that can
 * open its own screen. Building first checks the shape of the whole list, then reads the items one
 * by one in order, and gives up at the first that fails. Item reading is strict about the type and
 * lenient about the other keys it looks up itself; the final word on the collected fields belongs
 * to the item's own factory.
 */
#include "Steps/Display/BVStackStep.h"

#include "Configuration/Localizations.h"
#include "Steps/Display/BVStackStepViewController.h"
#include "Workflow/StepServices.h"

namespace brivant {

namespace {
// A missing key and a text that matches no enumerator both come back as empty, so a misspelt style
// or action is dropped without an error.
template <class E> std::optional<E> stackItemRawValue(const fnd::Json& object, std::string_view key) {
    auto text = fnd::jsonString(object, key);
    return text ? fromRawValue(std::type_identity<E>{}, *text) : std::nullopt;
}
} // namespace

std::expected<StackStepItem, ParseError> BVStackStep::makeItem(const fnd::Json& object, const StepServices& services) {
    auto typeText = fnd::jsonString(object, "type");
    if (!typeText) {
        return std::unexpected(ParseError::invalidStepData(localizations::stackStep::stackStepItemTypeNotFound()));
    }
    auto type = fromRawValue(std::type_identity<StackStepItem::ItemType>{}, *typeText);
    if (!type) {
        // Unlike the other enumerated keys, an unknown type is an error, and the message carries
        // the text as written.
        return std::unexpected(ParseError::invalidStepData(
            localizedFormat("stackStep.unsupportedStackStepItemTypeError", std::nullopt, {*typeText})));
    }
    const auto& localization = services.localizationService();
    StackStepItem::Fields f;
    f.type = *type;
    f.onSuccess = stackItemRawValue<SuccessAction>(object, "onSuccess");
    f.buttonStyle = stackItemRawValue<ButtonStyle>(object, "style");
    // For a date-time item the text is parsed as a moment and not translated, and the plain text
    // field stays empty.
    if (f.type == StackStepItem::ItemType::dateTime) {
        if (auto text = fnd::jsonString(object, "text")) {
            f.dateTime = stackItemDateTime(*text);
        }
    } else {
        f.text = localization.translate(fnd::jsonString(object, "text"));
    }
    f.label = localization.translate(fnd::jsonString(object, "label"));
    f.dateType = stackItemRawValue<StackStepItem::DateType>(object, "dateType");
    f.contentMode = stackItemRawValue<ContentMode>(object, "contentMode");
    f.imageStyle = stackItemRawValue<ImageStyle>(object, "imageStyle");
    f.name = fnd::jsonString(object, "name");
    f.previewURL = fnd::jsonString(object, "previewURL");
    f.url = fnd::jsonString(object, "url");
    f.method = fnd::jsonString(object, "method");
    f.modalWorkflow = fnd::jsonString(object, "modalWorkflow");
    f.fullScreenImageURL = fnd::jsonString(object, "fullScreenImageURL");
    f.systemURL = fnd::jsonString(object, "appleSystemURL");
    f.sfSymbolName = fnd::jsonString(object, "sfSymbolName");
    f.fullScreenImageOnTap = fnd::jsonFlag(object, "fullScreenImageOnTap").value_or(false);
    f.playVideoPictureInPicture = fnd::jsonFlag(object, "playVideoPictureInPicture").value_or(false);
    f.playAudioInBackground = fnd::jsonFlag(object, "playAudioInBackground").value_or(false);
    return StackStepItem::make(std::move(f));
}

std::expected<std::shared_ptr<Step>, fnd::Error> BVStackStep::build(const StepInfo& stepInfo,
                                                                    const std::shared_ptr<StepServices>& services) {
    std::vector<StackStepItem> items;
    const fnd::Json* list = fnd::jsonMember(stepInfo.data.content, "items");
    if (list && list->is_array()) {
        // Nulls are looked for in the whole list before any item is read. So [5, null] fails the
        // build, while [{...}, 5] passes this loop with allObjects false and gives a step with no
        // rows, even though its first element is an object.
        bool allObjects = true;
        for (const auto& element : *list) {
            if (element.is_null()) {
                return std::unexpected(
                    ParseError::invalidStepData(localizations::stackStep::nullStackStepItemError()).toError());
            }
            allObjects = allObjects && element.is_object();
        }
        if (allObjects) {
            for (const auto& element : *list) {
                auto item = makeItem(element, *services);
                if (!item) {
                    return std::unexpected(item.error().toError());
                }
                items.push_back(std::move(*item));
            }
        }
    }
    return std::make_shared<BVStackStep>(stepInfo.data.identifier, stepInfo.context.theme, std::move(items),
                                         stepInfo.session, services);
}

std::shared_ptr<StepViewController> BVStackStep::instantiateViewController() {
    // The screen shares ownership of the step, so the step must already be held by a shared
    // pointer, as the one made in build is.
    return std::make_shared<BVStackStepViewController>(std::static_pointer_cast<StackStep>(shared_from_this()));
}

} // namespace brivant
