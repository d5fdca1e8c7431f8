/*
 * Offers one step type, whose factory decodes a step's JSON content into a PLQWebViewStep and
 * wraps it in a PLQStepAdapter to serve as a brivant::Step. Session, uuid and the back setting
 * come from the StepInfo, not from the decoded content. A failed decoding or a missing html
 * returns an error instead of a step.
 */
#include "WebPagePlugin.h"

#include "Pollaris/Common/Model/PLQESerializer.h"
#include "Pollaris/Common/Model/PLQWebViewStep.h"
#include "Pollaris/Common/Screens/PLQStepAdapter.h"

namespace example {

namespace {

class WebPageStepType final : public brivant::StepType {
public:
    std::string typeName() const override { return "webPage"; }
    brivant::BuildableStep stepClass() const override {
        return brivant::BuildableStep{[](const brivant::StepInfo& info, const std::shared_ptr<brivant::StepServices>&)
                                          -> std::expected<std::shared_ptr<brivant::Step>, fnd::Error> {
            // A copy, so the key added below never reaches the caller's data; content that is no
            // object is replaced by an empty one.
            fnd::Json content = info.data.content.is_object() ? info.data.content : fnd::Json::object();
            // Overwrites any class the content names itself.
            content[std::string(pollaris::PLQESerializationClassKey)] = "PLQWebViewStep";
            auto object = pollaris::PLQESerializer::objectFromJSONObject(content);
            if (!object) {
                return std::unexpected(object.error());
            }
            auto step = std::dynamic_pointer_cast<pollaris::PLQWebViewStep>(*object);
            if (!step || !step->html) {
                return std::unexpected(fnd::Error::described("WebPagePlugin", 1, "A web page step needs its html."));
            }
            step->bvSession = info.session;
            step->uuid = info.data.uuid;
            step->disableBackOnNextStep = info.data.disableBackOnNextStep;
            return std::make_shared<pollaris::PLQStepAdapter>(step);
        }};
    }
};

} // namespace

std::vector<std::shared_ptr<const brivant::StepType>> WebPagePlugin::allStepsTypes() const {
    return {std::make_shared<WebPageStepType>()};
}

} // namespace example
