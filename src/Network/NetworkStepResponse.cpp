/*
 * Turns the answer to a results upload into typed values. fromData parses the bytes and passes the
 * top-level map to fromDictionary, which takes out "response" and builds a file request from each
 * usable entry of "binary_urls". Unreadable JSON is the one error; other mismatches become empty
 * or skipped values.
 */
#include "Network/NetworkStepResponse.h"

#include "Session/JSONRepresentable.h"
#include "foundation/Json.h"
#include "foundation/PlatformObject.h"
#include "foundation/UnicodeText.h"

namespace brivant {

namespace {

// A missing key becomes an empty value, so callers treat absent and mistyped members with one
// check.
fnd::Any member(const fnd::Any::Map& dictionary, const std::string& key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? fnd::Any() : found->second;
}

// The elements when the value is a list every element of which is a map with text keys.
std::optional<std::vector<fnd::Any::Map>> listOfDictionaries(const fnd::Any& value) {
    auto elements = value.as<fnd::Any::List>();
    if (!elements) {
        return std::nullopt;
    }
    std::vector<fnd::Any::Map> dictionaries;
    for (const auto& element : *elements) {
        auto dictionary = element.as<fnd::Any::Map>();
        if (!dictionary) {
            // One element that is no map rejects the whole list: [{...}, 3] gives nothing, whereas
            // a map without "url" is dropped alone later.
            return std::nullopt;
        }
        dictionaries.push_back(std::move(*dictionary));
    }
    return dictionaries;
}

} // namespace

std::optional<NetworkStepBinaryResponse> NetworkStepBinaryResponse::fromDictionary(const fnd::Any::Map& dictionary) {
    auto identifier = member(dictionary, "identifier").as<std::string>();
    auto url = member(dictionary, "url").as<std::string>();
    if (!identifier || !url) {
        return std::nullopt;
    }
    auto method = member(dictionary, "method").as<std::string>();
    // "put" becomes "PUT"; a missing or numeric method becomes "POST".
    return NetworkStepBinaryResponse{std::move(*identifier), std::move(*url),
                                     method ? fnd::mapCase(*method, fnd::CaseMapping::upper) : "POST"};
}

std::expected<NetworkStepResponse, fnd::Error> NetworkStepResponse::fromData(const fnd::Data& data) {
    if (data.empty()) {
        return NetworkStepResponse{};
    }
    auto json = fnd::jsonRead(data);
    if (!json) {
        return std::unexpected(std::move(json.error()));
    }
    // A top-level [1, 2] is no map, so it is read as an empty one and gives no files.
    return fromDictionary(fnd::Any(fnd::platformObject(*json)).as<fnd::Any::Map>().value_or(fnd::Any::Map{}));
}

NetworkStepResponse NetworkStepResponse::fromDictionary(const fnd::Any::Map& dictionary) {
    NetworkStepResponse parsed;
    parsed.response = member(dictionary, "response").as<fnd::Any::Map>().value_or(fnd::Any::Map{});
    if (auto requests = listOfDictionaries(member(dictionary, "binary_urls"))) {
        for (const auto& request : *requests) {
            if (auto binary = NetworkStepBinaryResponse::fromDictionary(request)) {
                parsed.binariesURL.push_back(std::move(*binary));
            }
        }
    }
    return parsed;
}

} // namespace brivant
