/*
 * Builds the email step from its configuration and holds what its screen needs to compose a mail.
 * The subject is fixed at build time from the context's names, while the recipient and the
 * requested identifiers are kept as written, for the screen to resolve against the session when
 * the mail is composed.
 */
#include "Steps/Email/BVEmailStep.h"

#include "Steps/Email/BVEmailStepViewController.h"
#include "Steps/Instructions/BVInstructionStep.h"
#include "foundation/Json.h"

#include <utility>

namespace brivant {

// The translated text is kept in body_ and not handed to the base step; the screen shows it as its
// instructions.
BVEmailStep::BVEmailStep(std::string identifier, std::optional<std::string> body, std::string subject,
                         std::optional<std::string> sendTo, std::vector<std::string> requestPropertyIdentifiers,
                         std::shared_ptr<Session> session, std::shared_ptr<StepServices> services,
                         std::shared_ptr<Theme> theme)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)), body_(std::move(body)),
      subject_(std::move(subject)), sendTo_(std::move(sendTo)),
      requestPropertyIdentifiers_(std::move(requestPropertyIdentifiers)), session_(std::move(session)),
      services_(std::move(services)) {}

std::string BVEmailStep::subjectFor(const StepContext& context) {
    if (context.appName && context.workflowName) {
        return *context.appName + " - " + *context.workflowName;
    }
    // At least one name is missing here, so there is no separator: the app's name if present, else
    // the workflow's, else an empty subject. With both, "Shop" and "Returns" give "Shop - Returns"
    // above.
    return context.appName.value_or(context.workflowName.value_or(""));
}

std::expected<std::shared_ptr<Step>, fnd::Error> BVEmailStep::build(const StepInfo& stepInfo,
                                                                    const std::shared_ptr<StepServices>& services) {
    const auto& content = stepInfo.data.content;
    return std::make_shared<BVEmailStep>(
        stepInfo.data.identifier, translatedStepText(stepInfo, services, "text"), subjectFor(stepInfo.context),
        fnd::jsonString(content, "sendTo"),
        fnd::jsonArrayOfStrings(content, "requestPropertyIdentifiers").value_or(std::vector<std::string>{}),
        stepInfo.session, services, stepInfo.context.theme);
}

std::shared_ptr<StepViewController> BVEmailStep::instantiateViewController() {
    return std::make_shared<BVEmailStepViewController>(std::static_pointer_cast<BVEmailStep>(shared_from_this()));
}

} // namespace brivant
