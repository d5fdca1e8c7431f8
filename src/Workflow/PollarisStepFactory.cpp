/*
 * Turns a step definition of one of five types into a workflow step by reading its JSON as a
 * Pollaris class and wrapping the result in an adapter. The type string goes through two tables,
 * first to the enum and then to a class name that is looked up at run time. The object read is
 * checked, given the fields that lie outside the step's content, and passed to the maker kept in a
 * process-wide slot. Bad definitions come back as errors, while missing start-up registrations
 * raise.
 */
#include "Workflow/PollarisStepFactory.h"

#include "Configuration/ParseError.h"
#include "Pollaris/Common/Model/PLQESerializer.h"
#include "Pollaris/Common/Model/PLQFormItem.h"
#include "Pollaris/Common/Model/PLQFormStep.h"
#include "Workflow/EngineRegistration.h"
#include "Workflow/StepServices.h"
#include "foundation/Exception.h"
#include "foundation/RawValueTable.h"

#include <string>

namespace brivant {

namespace {
// Both tables need a row for each type, because build feeds the result of this one into the next:
// "form" gives PollarisStepType::form, which gives "PLQFormStep".
constexpr auto pollarisStepTypeRawValues = fnd::rawValueTable<PollarisStepType>({
    {PollarisStepType::videoInstructions, "videoInstructions"},
    {PollarisStepType::question, "question"},
    {PollarisStepType::form, "form"},
    {PollarisStepType::videoCapture, "videoCapture"},
    {PollarisStepType::signature, "signature"},
});
constexpr auto pollarisStepClassNames = fnd::rawValueTable<PollarisStepType>({
    {PollarisStepType::videoInstructions, "PLQVideoInstructionStep"},
    {PollarisStepType::question, "PLQQuestionStep"},
    {PollarisStepType::form, "PLQFormStep"},
    {PollarisStepType::videoCapture, "PLQVideoCaptureStep"},
    {PollarisStepType::signature, "PLQSignatureStep"},
});

// Reads the step services' own translation table, so that no step copies it.
class ServicesLocalizer final : public pollaris::PLQESerializationLocalizer {
public:
    explicit ServicesLocalizer(std::shared_ptr<StepServices> services) : services_(std::move(services)) {}

    // Without services the text comes back untranslated.
    std::string localizedStringForString(const std::string& string) const override {
        return services_ ? *services_->localizationService().translate(string) : string;
    }

private:
    std::shared_ptr<StepServices> services_;
};

// The slot is created on the first call, so registering a maker does not depend on the order in
// which static objects of different source files are initialised.
EngineRegistration<PollarisStepFactory::StepAdapterMaker>& stepAdapterMaker() {
    static EngineRegistration<PollarisStepFactory::StepAdapterMaker> maker;
    return maker;
}
} // namespace

void PollarisStepFactory::registerStepAdapterMaker(StepAdapterMaker maker) {
    stepAdapterMaker().set(std::move(maker));
}

std::string_view rawValue(PollarisStepType type) {
    return pollarisStepTypeRawValues.rawValue(type);
}

std::optional<PollarisStepType> pollarisStepType(std::string_view rawValue) {
    return pollarisStepTypeRawValues.value(rawValue);
}

std::string_view pollarisClassName(PollarisStepType type) {
    return pollarisStepClassNames.rawValue(type);
}

bool PollarisStepFactory::canBuild(const std::string& type) const {
    return pollarisStepType(type).has_value();
}

std::expected<std::shared_ptr<Step>, fnd::Error>
PollarisStepFactory::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) const {
    const StepData& data = stepInfo.data;
    auto type = pollarisStepType(data.type);
    // canBuild does the same lookup, so this error is met only by a caller that did not ask it
    // first.
    if (!type) {
        return std::unexpected(ParseError::invalidStepData("Unsupported step type").toError());
    }
    const fnd::Class* stepClass = fnd::Class::named(pollarisClassName(*type));
    if (!stepClass) {
        fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "Pollaris step classes are not registered");
    }
    // Content that is not a JSON object, such as null or an array, is read as {}, which leaves it
    // to the serializer to accept or reject a step without properties.
    static const fnd::Json noContent = fnd::Json::object();
    auto context = std::make_shared<pollaris::PLQESerializationContext>(std::make_shared<ServicesLocalizer>(services),
                                                                        nullptr, nullptr, nullptr);
    auto object = pollaris::PLQESerializer::objectOfClassFromJSONObject(
        data.content.is_object() ? data.content : noContent, *stepClass, context);
    if (!object) {
        return std::unexpected(object.error());
    }
    // The cast shares ownership with the object read and gives null when that object is not a
    // step.
    auto step = std::dynamic_pointer_cast<pollaris::PLQStep>(*object);
    if (!step) {
        return std::unexpected(ParseError::invalidStepData("Invalid step calls").toError());
    }
    // Only forms are checked, and a form without an item list passes. Null items are skipped, and
    // the first item carrying the null identifier ends the build. A form titled Intake is reported
    // as "Form 'Intake' contains an item that is missing an identifier.", one without a title as
    // '<untitled>'.
    if (auto form = std::dynamic_pointer_cast<pollaris::PLQFormStep>(step); form && form->formItems()) {
        for (const auto& item : *form->formItems()) {
            if (item && item->identifier() == pollaris::PLQFormItem::nullIdentifier) {
                return std::unexpected(ParseError::invalidStepData("Form '" + form->title.value_or("<untitled>") +
                                                                   "' contains an item that is missing an identifier.")
                                           .toError());
            }
        }
    }
    // A given image wins over a URL. The load is synchronous, so build does not return until it is
    // over. With neither image nor URL, or without an image service, the step keeps whatever the
    // serializer left there.
    if (data.image) {
        step->image = data.image;
    } else if (data.imageURL && services && services->imageLoadingService()) {
        step->image = services->imageLoadingService()->syncLoad(*data.imageURL, stepInfo.session);
    }
    step->bvSession = stepInfo.session;
    step->uuid = data.uuid;
    step->disableBackOnNextStep = data.disableBackOnNextStep;
    // Fetched after the fields above are set, so the maker receives a step that already has its
    // image, session and uuid.
    auto adapter = stepAdapterMaker().get();
    if (!adapter) {
        fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "No adapter is registered for Pollaris steps");
    }
    return adapter(step);
}

} // namespace brivant
