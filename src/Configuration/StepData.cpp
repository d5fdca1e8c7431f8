/*
 * Reads a step from the definition's JSON and moves it to and from the archive. The definition's
 * object passes through parse(), which may end in an error or load the step's image; the archive
 * goes through encode() and decode(), which leave the image alone. A decoded step therefore has an
 * imageURL at most, and its image stays null.
 */
#include "Configuration/StepData.h"

#include "Network/JsonTextData.h"

#include <algorithm>
#include <cctype>

namespace brivant {

namespace {
// "true" in any letter case; "yes" and "1" are not.
bool isTrueText(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char may hold for non-ASCII bytes.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "true";
}
} // namespace

std::expected<StepData, ParseError> StepData::parse(const fnd::Json& json, ImageLoadingService& imageLoadingService,
                                                    const std::shared_ptr<Session>& session) {
    auto type = fnd::jsonString(json, "type");
    if (!type) {
        return std::unexpected(ParseError::invalidStepData("Missing step type"));
    }
    auto identifier = fnd::jsonString(json, "identifier");
    if (!identifier) {
        return std::unexpected(ParseError::invalidStepData("Missing identifier"));
    }
    auto uuid = fnd::jsonString(json, "uuid");
    if (!uuid) {
        return std::unexpected(ParseError::invalidStepData("Missing UUID"));
    }
    // All three required keys are checked by now, so a step rejected for lacking one costs no
    // image load.
    StepData step;
    step.type = std::move(*type);
    step.identifier = std::move(*identifier);
    step.uuid = std::move(*uuid);
    step.imageURL = fnd::jsonString(json, "imageURL");
    if (step.imageURL) {
        step.image = imageLoadingService.syncLoad(*step.imageURL, session);
    }
    // A flag value wins and text is the fallback: "TRUE" gives true, "no" gives false, and a value
    // that reads as neither keeps the default false.
    if (auto flag = fnd::jsonFlag(json, "disableBackOnNextStep")) {
        step.disableBackOnNextStep = *flag;
    } else if (auto text = fnd::jsonString(json, "disableBackOnNextStep")) {
        step.disableBackOnNextStep = isTrueText(std::move(*text));
    }
    step.content = json;
    return step;
}

void StepData::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("type", type);
    container.encode("identifier", identifier);
    container.encode("uuid", uuid);
    container.encode("imageURL", imageURL);
    container.encode("content", JsonTextData{content});
    container.encode("disableBackOnNextStep", disableBackOnNextStep);
}

StepData StepData::decode(fnd::KeyedDecodingContainer& container) {
    StepData step;
    step.content = container.decode<JsonTextData>("content").value;
    step.type = container.decode<std::string>("type");
    step.identifier = container.decode<std::string>("identifier");
    step.uuid = container.decode<std::string>("uuid");
    step.imageURL = container.decodeIfPresent<std::string>("imageURL");
    // The result has two layers, and both are tested before **flag reads the value. A stored false
    // passes both tests, so it is taken here and does not fall through to the text branch.
    if (auto flag = container.tryDecodeIfPresent<bool>("disableBackOnNextStep"); flag && *flag) {
        step.disableBackOnNextStep = **flag;
    } else if (auto text = container.tryDecodeIfPresent<std::string>("disableBackOnNextStep"); text && *text) {
        step.disableBackOnNextStep = isTrueText(std::move(**text));
    }
    return step;
}

} // namespace brivant
