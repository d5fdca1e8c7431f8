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

// The most filled URLs a field keeps: a template filled again and again (a list paged by a PIN) keeps the latest.
constexpr std::size_t maximumFilledURLs = 32;

struct TypedField {
    std::string key;
    std::string value;
    // The URL texts right before the places templates filled with the value.
    std::vector<std::string> filledURLs;
};

// A value with its key: masked as a JSON member (`"key": "value"`) and as a query or form item (`key=value`), in the
// forms each takes there.
struct KeyedValue {
    std::vector<std::string> jsonKeys;
    std::vector<std::string> jsonValues;
    std::vector<std::string> urlKeys;
    std::vector<std::string> urlValues;
};

// A value masked where it follows the URL text a template filled it after.
struct FilledValue {
    std::string urlBefore;
    std::vector<std::string> urlValues;
};

struct Known {
    std::mutex mutex;
    std::map<std::string, TypedField, std::less<>> byField;
    // Every form of every value long enough to mask as a token, longest first; rebuilt when a field changes.
    std::vector<std::string> tokens;
    // The keys of the fields that hold a value.
    std::set<std::string, std::less<>> keys;
    std::vector<KeyedValue> keyed;
    std::vector<FilledValue> filled;

    bool holdsNothing() const { return tokens.empty() && keyed.empty() && filled.empty(); }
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
    state.tokens.clear();
    state.keys.clear();
    state.keyed.clear();
    state.filled.clear();
    for (const auto& [name, field] : state.byField) {
        if (characterCount(field.value) >= SecretValues::kShortestTokenValue) {
            std::ranges::move(formsOf(field.value), std::back_inserter(state.tokens));
        }
        if (field.key.empty()) {
            continue;
        }
        state.keys.insert(field.key);
        auto urlValues = longestFirst(urlFormsOf(field.value));
        state.keyed.push_back(KeyedValue{longestFirst(jsonFormsOf(field.key)), longestFirst(jsonFormsOf(field.value)),
                                         longestFirst(urlFormsOf(field.key)), urlValues});
        for (const auto& before : field.filledURLs) {
            state.filled.push_back(FilledValue{before, urlValues});
        }
    }
    state.tokens = longestFirst(std::move(state.tokens));
}

// What may continue a key or a value written in a URL or a form body; anything else ends it.
bool isURLWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("-._~%+").contains(c);
}

// What may continue a word or a number: a value next to one is part of a longer token, not one of its own.
bool isTokenCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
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

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

bool endsURLWord(std::string_view rest) {
    return rest.empty() || !isURLWordCharacter(rest.front());
}

// The ranges of the text that hold a value under its key.
void addKeyedRanges(std::string_view text, const KeyedValue& keyed, Ranges& ranges) {
    auto endsJsonString = [](std::string_view rest) { return rest.starts_with('"'); };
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
}

// The ranges of the text where a value follows the URL text a template filled it after.
void addFilledRanges(std::string_view text, const FilledValue& filled, Ranges& ranges) {
    for (auto at = text.find(filled.urlBefore); at != std::string_view::npos;
         at = text.find(filled.urlBefore, at + 1)) {
        std::size_t value = at + filled.urlBefore.size();
        if (auto length = formAt(text.substr(value), filled.urlValues, endsURLWord)) {
            ranges.emplace_back(value, value + length);
        }
    }
}

// The ranges of the text where a form stands as a whole token: no letter, digit or "_" right before or after it.
void addTokenRanges(std::string_view text, const std::vector<std::string>& forms, Ranges& ranges) {
    for (const auto& form : forms) {
        for (auto at = text.find(form); at != std::string_view::npos; at = text.find(form, at + 1)) {
            std::size_t end = at + form.size();
            if ((at == 0 || !isTokenCharacter(text[at - 1])) && (end == text.size() || !isTokenCharacter(text[end]))) {
                ranges.emplace_back(at, end);
            }
        }
    }
}

// The text with every known value where it stands as one replaced, overlapping places masked as one, in one pass.
std::string maskedWith(std::string_view text, const Known& state) {
    Ranges ranges;
    for (const auto& keyed : state.keyed) {
        addKeyedRanges(text, keyed, ranges);
    }
    for (const auto& filled : state.filled) {
        addFilledRanges(text, filled, ranges);
    }
    addTokenRanges(text, state.tokens, ranges);
    if (ranges.empty()) {
        return std::string(text);
    }
    std::ranges::sort(ranges);
    std::string result;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < ranges.size();) {
        auto [begin, end] = ranges[i];
        for (++i; i < ranges.size() && ranges[i].first < end; ++i) {
            end = std::max(end, ranges[i].second);
        }
        result.append(text.substr(copied, begin - copied)).append(maskText);
        copied = end;
    }
    result.append(text.substr(copied));
    return result;
}

void maskWith(Json& value, const Known& state) {
    if (value.is_string()) {
        value = maskedWith(value.get_ref<const std::string&>(), state);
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
        state.byField.insert_or_assign(field, TypedField{std::string(key), std::string(value), {}});
    }
    rebuild(state);
}

void SecretValues::rememberFilledURL(std::string_view key, std::string_view value, std::string_view urlBefore) {
    if (key.empty() || value.empty() || urlBefore.empty()) {
        return;
    }
    auto& state = known();
    std::lock_guard lock(state.mutex);
    bool changed = false;
    for (auto& [name, field] : state.byField) {
        if (field.key != key || field.value != value ||
            std::ranges::find(field.filledURLs, urlBefore) != field.filledURLs.end()) {
            continue;
        }
        if (field.filledURLs.size() >= maximumFilledURLs) {
            field.filledURLs.erase(field.filledURLs.begin());
        }
        field.filledURLs.emplace_back(urlBefore);
        changed = true;
    }
    if (changed) {
        rebuild(state);
    }
}

std::string SecretValues::masked(std::string_view text) {
    auto& state = known();
    std::lock_guard lock(state.mutex);
    if (state.holdsNothing()) {
        return std::string(text);
    }
    return maskedWith(text, state);
}

void SecretValues::mask(Json& value) {
    auto& state = known();
    std::lock_guard lock(state.mutex);
    if (!state.holdsNothing()) {
        maskWith(value, state);
    }
}

} // namespace fnd
