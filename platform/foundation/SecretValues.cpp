#include "foundation/SecretValues.h"

#include "foundation/Json.h"
#include "foundation/PercentEncoding.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace fnd {

namespace {

constexpr std::string_view maskText = "***";

struct TypedField {
    std::string key;
    std::string value;
};

struct Known {
    std::mutex mutex;
    std::map<std::string, TypedField, std::less<>> byField;
    // Every form of every value long enough to mask by value, longest first; rebuilt when a field changes.
    std::vector<std::string> values;
    // The keys of the fields that hold a value.
    std::set<std::string, std::less<>> keys;
};

Known& known() {
    static Known instance;
    return instance;
}

std::string lowerHex(std::string encoded) {
    for (std::size_t at = encoded.find('%'); at != std::string::npos && at + 2 < encoded.size();
         at = encoded.find('%', at + 1)) {
        for (std::size_t digit = at + 1; digit <= at + 2; ++digit) {
            encoded[digit] = static_cast<char>(std::tolower(static_cast<unsigned char>(encoded[digit])));
        }
    }
    return encoded;
}

// The value as typed and as it reads once carried: percent-encoded as a URL component, in a query or a form body
// (in either case of hex digits), and escaped inside a JSON string.
std::vector<std::string> formsOf(const std::string& value) {
    std::vector<std::string> forms{value};
    for (const auto& allowed : {URLCharacterSet::unreserved(), URLCharacterSet::urlQueryAllowed()}) {
        auto encoded = detail::percentEncodeBytes(value, allowed);
        forms.push_back(lowerHex(encoded));
        forms.push_back(replacingOccurrences(encoded, "%20", "+"));
        forms.push_back(std::move(encoded));
    }
    for (bool asciiOnly : {false, true}) {
        auto dumped = Json(value).dump(-1, ' ', asciiOnly, Json::error_handler_t::replace);
        auto escaped = dumped.substr(1, dumped.size() - 2);
        forms.push_back(replacingOccurrences(escaped, "/", "\\/"));
        forms.push_back(std::move(escaped));
    }
    return forms;
}

void rebuild(Known& state) {
    state.values.clear();
    state.keys.clear();
    for (const auto& [name, field] : state.byField) {
        if (!field.key.empty()) {
            state.keys.insert(field.key);
        }
        if (characterCount(field.value) >= SecretValues::kShortestMaskedValue) {
            std::ranges::move(formsOf(field.value), std::back_inserter(state.values));
        }
    }
    std::ranges::sort(state.values, [](const auto& a, const auto& b) {
        return a.size() > b.size() || (a.size() == b.size() && a < b);
    });
    state.values.erase(std::unique(state.values.begin(), state.values.end()), state.values.end());
}

std::string maskedWith(std::string_view text, const std::vector<std::string>& values) {
    std::string result(text);
    for (const auto& value : values) {
        result = replacingOccurrences(std::move(result), value, maskText);
    }
    return result;
}

void maskWith(Json& value, const Known& state) {
    if (value.is_string()) {
        value = maskedWith(value.get_ref<const std::string&>(), state.values);
    } else if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (member.is_string() && state.keys.contains(key)) {
                member = std::string(maskText);
            } else {
                maskWith(member, state);
            }
        }
    } else if (value.is_array()) {
        for (auto& member : value) {
            maskWith(member, state);
        }
    }
}

} // namespace

void SecretValues::remember(const std::string& field, std::string_view key, std::string_view value) {
    auto& state = known();
    std::lock_guard lock(state.mutex);
    if (value.empty()) {
        state.byField.erase(field);
    } else {
        state.byField.insert_or_assign(field, TypedField{std::string(key), std::string(value)});
    }
    rebuild(state);
}

std::string SecretValues::masked(std::string_view text) {
    auto& state = known();
    std::lock_guard lock(state.mutex);
    return state.values.empty() ? std::string(text) : maskedWith(text, state.values);
}

void SecretValues::mask(Json& value) {
    auto& state = known();
    std::lock_guard lock(state.mutex);
    if (!state.values.empty() || !state.keys.empty()) {
        maskWith(value, state);
    }
}

} // namespace fnd
