/*
 * Finds placeholders in texts and replaces them with values from a content provider, or reads
 * numbers out of texts for the typed conversion. replacePlaceholders does the splicing and hands
 * the parts in order to two callbacks, with which parse builds a string and fillURLTemplate builds
 * pieces. parseIdentifier looks at the first placeholder alone and serves fetchFirst and
 * firstAlternatives. A pattern that did not compile leaves compiled_ null, which is tested before
 * each search.
 */
#include "Session/ValueFormatter.h"

#include "Session/ContentProvider.h"
#include "Session/PlaceholderPattern.h"
#include "foundation/CLocaleNumber.h"
#include "foundation/UnicodeText.h"

#include <charconv>

namespace brivant {

namespace {

// The value of the first alternative that has one; `used` names that alternative.
fnd::Any resolveAlternatives(std::string_view body, const ContentProvider& provider, std::string* used = nullptr) {
    // Alternatives are tried in order and the search stops at the first value; `used` is left
    // untouched when none has one.
    for (const auto& alternative : placeholderAlternatives(body)) {
        if (fnd::Any value = provider.fetchValue(alternative); value.hasValue()) {
            if (used) {
                *used = alternative;
            }
            return value;
        }
    }
    return {};
}

} // namespace

// The pattern is compiled from the member, since the parameter has already been moved from; regex_
// must therefore stay declared before compiled_.
ValueFormatter::ValueFormatter(std::string regex)
    : regex_(std::move(regex)), compiled_(compilePlaceholderPattern(regex_)) {}

// Left to right over the placeholders of the text as written: replacing one never makes or hides another, and a
// value is never searched for placeholders.
template <class Literal, class Value>
bool ValueFormatter::replacePlaceholders(std::string_view text, const ContentProvider& provider, Literal&& literal,
                                         Value&& value) const {
    // This returns before either callback runs, so a caller that gets false has received no part
    // of the text.
    if (!compiled_) {
        return false;
    }
    std::size_t written = 0;
    for (const PlaceholderMatch& match : findPlaceholders(*compiled_, text)) {
        std::string source;
        fnd::Any found = resolveAlternatives(match.body(text), provider, &source);
        if (!found.hasValue()) {
            // `written` stays where it is, so the skipped placeholder goes out with the next
            // literal. In "a{x.y}b{x.z}" with a value for x.z only, the second match begins at 7
            // and the literal before it is "a{x.y}b".
            continue;
        }
        literal(text.substr(written, match.begin - written));
        value(brivant::stringValue(found).value_or(""), source);
        written = match.end;
    }
    // The rest after the last replacement, which is the whole text when nothing was replaced.
    literal(text.substr(written));
    return true;
}

std::optional<std::string> ValueFormatter::parse(std::string_view valueString, const ContentProvider* provider) const {
    std::string result;
    auto append = [&](std::string_view part) { result += part; };
    auto appendValue = [&](std::string_view part, const std::string&) { result += part; };
    if (!provider || !replacePlaceholders(valueString, *provider, append, appendValue)) {
        return std::nullopt;
    }
    return result;
}

URLTemplateText ValueFormatter::fillURLTemplate(std::string_view text, const ContentProvider* provider) const {
    URLTemplateText result;
    if (!provider || !replacePlaceholders(
                         text, *provider, [&](std::string_view part) { result.appendLiteral(part); },
                         [&](std::string_view part, const std::string& source) { result.appendValue(part, source); })) {
        return URLTemplateText::literal(text);
    }
    return result;
}

// Nothing is looked up: the provider is ignored and the body is returned with all its
// alternatives.
std::optional<std::string> ValueFormatter::parseIdentifier(std::string_view valueString, const ContentProvider*) const {
    if (!compiled_) {
        return std::nullopt;
    }
    auto matches = findPlaceholders(*compiled_, valueString);
    if (matches.empty()) {
        return std::nullopt;
    }
    return std::string(matches.front().body(valueString));
}

fnd::Any ValueFormatter::fetchFirst(std::string_view valueString, const ContentProvider* provider) const {
    auto body = parseIdentifier(valueString);
    return provider && body ? resolveAlternatives(*body, *provider) : fnd::Any();
}

bool ValueFormatter::valueConsistsOfSingleIdentifier(std::string_view text) const {
    if (!compiled_) {
        return false;
    }
    auto matches = findPlaceholders(*compiled_, text);
    // The first match alone decides: "{a.b}" runs from 0 to 5, its full size, but with a space
    // after it the size is 6 and the answer is no.
    return !matches.empty() && matches.front().begin == 0 && matches.front().end == text.size();
}

std::vector<std::string> ValueFormatter::firstAlternatives(std::string_view text) const {
    auto body = parseIdentifier(text);
    return body ? placeholderAlternatives(*body) : std::vector<std::string>{};
}

std::optional<std::int64_t> ValueFormatter::readInteger(const std::string& text) {
    std::string_view digits = text;
    // std::from_chars accepts a minus but no plus, so one plus is dropped by hand. "+5" gives 5,
    // while "+-5" and a lone "+" keep theirs and fail.
    if (digits.starts_with('+') && digits.size() > 1 && digits[1] != '-') {
        digits.remove_prefix(1);
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be used up, so "12a" gives nothing, as does a number outside 64 bits.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ValueFormatter::readDouble(const std::string& text) {
    return fnd::readCLocaleDouble(text);
}

// The platform string's own reading: leading white space skipped, the longest decimal number at the start, 0 when
// there is none.
double ValueFormatter::leadingDouble(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\n\r\f\v");
    if (start == std::string::npos) {
        return 0;
    }
    std::size_t end = start;
    // Moves the shared `end` past a run of digits and tells whether there was one.
    auto digits = [&] {
        std::size_t from = end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        return end > from;
    };
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    bool whole = digits();
    bool fraction = false;
    if (end < text.size() && text[end] == '.') {
        ++end;
        fraction = digits();
        // A dot counts only with a digit after it: "5.x" steps back and is read as 5, while ".5"
        // passes through its fraction.
        if (!fraction) {
            --end;
        }
    }
    if (!whole && !fraction) {
        return 0;
    }
    if (std::size_t mark = end; end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        ++end;
        if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
            ++end;
        }
        // An exponent without digits is given up as a whole: "2e+" goes back to the mark and is
        // read as 2, while "2e3x" is read as 2e3.
        if (!digits()) {
            end = mark;
        }
    }
    return fnd::readCLocaleDouble(std::string_view(text).substr(start, end - start)).value_or(0);
}

} // namespace brivant
