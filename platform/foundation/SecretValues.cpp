#include "foundation/SecretValues.h"

#include "foundation/Json.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace fnd {

namespace {

constexpr std::string_view maskText = "***";

struct Known {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> byField;
    // The values, longest first; rebuilt when a field changes.
    std::vector<std::string> values;
};

Known& known() {
    static Known instance;
    return instance;
}

std::vector<std::string> sortedValues(const std::map<std::string, std::string, std::less<>>& byField) {
    std::vector<std::string> values;
    for (const auto& [field, value] : byField) {
        values.push_back(value);
    }
    std::ranges::sort(values, [](const auto& a, const auto& b) { return a.size() > b.size(); });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

std::string maskedWith(std::string_view text, const std::vector<std::string>& values) {
    std::string result(text);
    for (const auto& value : values) {
        for (auto at = result.find(value); at != std::string::npos; at = result.find(value, at + maskText.size())) {
            result.replace(at, value.size(), maskText);
        }
    }
    return result;
}

void maskWith(Json& value, const std::vector<std::string>& values) {
    if (value.is_string()) {
        value = maskedWith(value.get_ref<const std::string&>(), values);
    } else if (value.is_structured()) {
        for (auto& member : value) {
            maskWith(member, values);
        }
    }
}

} // namespace

void SecretValues::remember(const std::string& field, std::string_view value) {
    auto& state = known();
    std::lock_guard lock(state.mutex);
    if (value.empty()) {
        state.byField.erase(field);
    } else {
        state.byField.insert_or_assign(field, std::string(value));
    }
    state.values = sortedValues(state.byField);
}

std::string SecretValues::masked(std::string_view text) {
    auto& state = known();
    std::lock_guard lock(state.mutex);
    return state.values.empty() ? std::string(text) : maskedWith(text, state.values);
}

void SecretValues::mask(Json& value) {
    auto& state = known();
    std::lock_guard lock(state.mutex);
    if (!state.values.empty()) {
        maskWith(value, state.values);
    }
}

} // namespace fnd
