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

// A value too short to mask wherever it stands, masked where the text names its field's key: as a JSON member
// (`"key": "value"`), as a query or form item (`key=value`), and, since a URL template may put it in a path, as a
// whole segment of a URL's path.
struct KeyedValue {
    std::vector<std::string> jsonKeys;
    std::vector<std::string> jsonValues;
    std::vector<std::string> urlKeys;
    std::vector<std::string> urlValues;
};

struct Known {
    std::mutex mutex;
    std::map<std::string, TypedField, std::less<>> byField;
    // Every form of every value long enough to mask by value, longest first; rebuilt when a field changes.
    std::vector<std::string> values;
    // The keys of the fields that hold a value.
    std::set<std::string, std::less<>> keys;
    std::vector<KeyedValue> shortValues;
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

// The text percent-encoded as a URL component, in a query or a form body, in either case of hex digits.
std::vector<std::string> urlFormsOf(const std::string& text) {
    std::vector<std::string> forms{text};
    for (const auto& allowed : {URLCharacterSet::unreserved(), URLCharacterSet::urlQueryAllowed()}) {
        auto encoded = detail::percentEncodeBytes(text, allowed);
        forms.push_back(lowerHex(encoded));
        forms.push_back(replacingOccurrences(encoded, "%20", "+"));
        forms.push_back(std::move(encoded));
    }
    return forms;
}

// The text escaped inside a JSON string, with UTF-8 kept or escaped and "/" as it is or escaped.
std::vector<std::string> jsonFormsOf(const std::string& text) {
    std::vector<std::string> forms;
    for (bool asciiOnly : {false, true}) {
        auto dumped = Json(text).dump(-1, ' ', asciiOnly, Json::error_handler_t::replace);
        auto escaped = dumped.substr(1, dumped.size() - 2);
        forms.push_back(replacingOccurrences(escaped, "/", "\\/"));
        forms.push_back(std::move(escaped));
    }
    return forms;
}

// Longest first, so that a form holding another is tried whole; without repeats.
std::vector<std::string> longestFirst(std::vector<std::string> forms) {
    std::ranges::sort(
        forms, [](const auto& a, const auto& b) { return a.size() > b.size() || (a.size() == b.size() && a < b); });
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

// The value as typed and as it reads once carried: in a URL, a query or a form body, and inside a JSON string.
std::vector<std::string> formsOf(const std::string& value) {
    auto forms = urlFormsOf(value);
    std::ranges::move(jsonFormsOf(value), std::back_inserter(forms));
    return forms;
}

void rebuild(Known& state) {
    state.values.clear();
    state.keys.clear();
    state.shortValues.clear();
    for (const auto& [name, field] : state.byField) {
        if (!field.key.empty()) {
            state.keys.insert(field.key);
        }
        if (characterCount(field.value) >= SecretValues::kShortestMaskedValue) {
            std::ranges::move(formsOf(field.value), std::back_inserter(state.values));
        } else if (!field.key.empty()) {
            state.shortValues.push_back(
                KeyedValue{longestFirst(jsonFormsOf(field.key)), longestFirst(jsonFormsOf(field.value)),
                           longestFirst(urlFormsOf(field.key)), longestFirst(urlFormsOf(field.value))});
        }
    }
    state.values = longestFirst(std::move(state.values));
}

// What may continue a key or a value written in a URL or a form body; anything else ends it.
bool isURLWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~%+").contains(c);
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The length of the longest form that `text` starts with, ended as `ends` tells; 0 for none.
template <class Ends> std::size_t formAt(std::string_view text, const std::vector<std::string>& forms, Ends ends) {
    for (const auto& form : forms) {
        if (text.starts_with(form) && ends(text.substr(form.size()))) {
            return form.size();
        }
    }
    return 0;
}

// The offsets of the "/" that begin a segment of a URL's path: in a word that holds "://" before them, with no query
// or fragment in between. One pass, however many slashes a line holds.
std::vector<std::size_t> pathSlashes(std::string_view text) {
    std::vector<std::size_t> slashes;
    bool inPath = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        if (std::string_view(" \t\r\n'\"<>()").contains(c) || c == '?' || c == '#') {
            inPath = false;
        } else if (text.substr(at).starts_with("://")) {
            inPath = true;
            at += 2; // the slashes before the authority begin no segment
        } else if (c == '/' && inPath) {
            slashes.push_back(at);
        }
    }
    return slashes;
}

// The ranges of the text that hold a short value under its key, in the order found.
void addKeyedRanges(std::string_view text, const std::vector<std::size_t>& slashes, const KeyedValue& keyed,
                    std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    auto endsJsonString = [](std::string_view rest) { return rest.starts_with('"'); };
    auto endsURLWord = [](std::string_view rest) { return rest.empty() || !isURLWordCharacter(rest.front()); };
    for (const auto& key : keyed.jsonKeys) {
        const std::string quoted = "\"" + key + "\"";
        for (auto at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
            std::size_t next = at + quoted.size();
            while (next < text.size() && isJsonSpace(text[next])) {
                ++next;
            }
            if (next >= text.size() || text[next] != ':') {
                continue;
            }
            ++next;
            while (next < text.size() && isJsonSpace(text[next])) {
                ++next;
            }
            if (next < text.size() && text[next] == '"') {
                if (auto length = formAt(text.substr(next + 1), keyed.jsonValues, endsJsonString)) {
                    ranges.emplace_back(next + 1, next + 1 + length);
                }
            }
        }
    }
    for (const auto& key : keyed.urlKeys) {
        const std::string item = key + "=";
        for (auto at = text.find(item); at != std::string_view::npos; at = text.find(item, at + 1)) {
            if (at > 0 && isURLWordCharacter(text[at - 1])) {
                continue;
            }
            std::size_t value = at + item.size();
            if (auto length = formAt(text.substr(value), keyed.urlValues, endsURLWord)) {
                ranges.emplace_back(value, value + length);
            }
        }
    }
    for (std::size_t slash : slashes) {
        if (auto length = formAt(text.substr(slash + 1), keyed.urlValues, endsURLWord)) {
            ranges.emplace_back(slash + 1, slash + 1 + length);
        }
    }
}

// The text with every short value under its key replaced, built in one pass.
std::string maskedByKey(std::string_view text, const std::vector<KeyedValue>& shortValues) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    const auto slashes = shortValues.empty() ? std::vector<std::size_t>{} : pathSlashes(text);
    for (const auto& keyed : shortValues) {
        addKeyedRanges(text, slashes, keyed, ranges);
    }
    if (ranges.empty()) {
        return std::string(text);
    }
    if (!std::ranges::is_sorted(ranges)) {
        std::ranges::sort(ranges);
    }
    std::string result;
    std::size_t copied = 0;
    for (const auto& [begin, end] : ranges) {
        if (begin < copied) {
            continue;
        }
        result.append(text.substr(copied, begin - copied)).append(maskText);
        copied = end;
    }
    result.append(text.substr(copied));
    return result;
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
    if (state.values.empty() && state.shortValues.empty()) {
        return std::string(text);
    }
    return maskedWith(maskedByKey(text, state.shortValues), state.values);
}

void SecretValues::mask(Json& value) {
    auto& state = known();
    std::lock_guard lock(state.mutex);
    if (!state.values.empty() || !state.keys.empty()) {
        maskWith(value, state);
    }
}

} // namespace fnd
