#include "Configuration/StepData.h"

#include "Configuration/JsonReadingShim.h"

#include <algorithm>
#include <cctype>

namespace brivant {

namespace {
// "true" in any letter case; "yes" and "1" are not.
bool isTrueText(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "true";
}
} // namespace

std::expected<StepData, ParseError> StepData::parse(const fnd::Json& json, ImageLoadingService& imageLoadingService,
                                                    const std::shared_ptr<Session>& session) {
    auto type = detail::jsonString(json, "type");
    if (!type) {
        return std::unexpected(ParseError::invalidStepData("Missing step type"));
    }
    auto identifier = detail::jsonString(json, "identifier");
    if (!identifier) {
        return std::unexpected(ParseError::invalidStepData("Missing identifier"));
    }
    auto uuid = detail::jsonString(json, "uuid");
    if (!uuid) {
        return std::unexpected(ParseError::invalidStepData("Missing UUID"));
    }
    StepData step;
    step.type = std::move(*type);
    step.identifier = std::move(*identifier);
    step.uuid = std::move(*uuid);
    step.imageURL = detail::jsonString(json, "imageURL");
    if (step.imageURL) {
        step.image = imageLoadingService.syncLoad(*step.imageURL, session);
    }
    if (auto flag = detail::jsonFlag(json, "disableBackOnNextStep")) {
        step.disableBackOnNextStep = *flag;
    } else if (auto text = detail::jsonString(json, "disableBackOnNextStep")) {
        step.disableBackOnNextStep = isTrueText(std::move(*text));
    }
    step.content = json;
    return step;
}

} // namespace brivant
