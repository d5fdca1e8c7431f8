/*
 * Turns the stored response map into JSON bytes, text and step values, and rebuilds it from an
 * archive. The text and the archived form both start from responseData, so one value that cannot
 * be written as JSON leaves both without a response. Reads by name go through the output key list,
 * with one extra name for the whole map.
 */
#include "Session/NetworkUploadStepResult.h"

#include "Session/ValueProviders.h"
#include "foundation/Json.h"
#include "foundation/PlatformObject.h"

#include <algorithm>

namespace brivant {

std::optional<fnd::Data> NetworkUploadStepResult::responseData() const {
    auto json = jsonValue(fnd::Any(response_));
    if (!json) {
        return std::nullopt;
    }
    auto data = fnd::jsonWriteData(*json);
    return data ? std::optional(std::move(*data)) : std::nullopt;
}

std::optional<std::string> NetworkUploadStepResult::jsonContent() const {
    auto data = responseData();
    return data ? std::optional(fnd::stringFromData(*data)) : std::nullopt;
}

ValueProvider::Content NetworkUploadStepResult::content() const {
    // One value that cannot be encoded empties the whole content; the entry is not dropped on its
    // own.
    bool encodable = std::ranges::all_of(response_, [](const auto& entry) { return entry.second.isEncodable(); });
    return encodable ? response_ : Content{};
}

bool NetworkUploadStepResult::isOutputKey(std::string_view key) const {
    return std::ranges::find(outputKeys_, key) != outputKeys_.end();
}

fnd::Any NetworkUploadStepResult::fetchValue(std::string_view key) const {
    if (isOutputKey(key)) {
        if (auto found = response_.find(std::string(key)); found != response_.end()) {
            return found->second;
        }
    }
    // Tested after the output keys, so a listed key "response" that the map holds gives that
    // member, not the whole map.
    if (key == "response") {
        return response_;
    }
    return {};
}

std::shared_ptr<ValueProvider> NetworkUploadStepResult::fetchProvider(std::string_view key) const {
    // There is no case for the whole map here: "response" gives a provider only when it is a
    // listed key.
    if (!isOutputKey(key)) {
        return nullptr;
    }
    auto found = response_.find(std::string(key));
    return found == response_.end() ? nullptr : asValueProvider(found->second);
}

void NetworkUploadStepResult::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("identifier", identifier_);
    container.encode("response", responseData());
    container.encode("outputKeys", outputKeys_);
}

NetworkUploadStepResult NetworkUploadStepResult::decode(fnd::KeyedDecodingContainer& container) {
    auto identifier = container.decode<std::string>("identifier");
    // A "response" of the wrong kind reads as absent.
    auto data = container.tryDecodeIfPresent<fnd::Data>("response").value_or(std::nullopt);
    // Read whether or not the response was readable, so the keys survive a response that falls
    // back to an empty map.
    auto outputKeys = container.decode<std::vector<std::string>>("outputKeys");
    fnd::Any::Map response;
    if (data) {
        if (auto json = fnd::jsonRead(*data)) {
            response = fnd::Any(fnd::platformObject(*json)).as<fnd::Any::Map>().value_or(fnd::Any::Map{});
        }
    }
    return NetworkUploadStepResult(std::move(identifier), std::move(response), std::move(outputKeys));
}

} // namespace brivant
