/*
 * Compiles placeholder expressions, locates their matches as byte ranges and splits a
 * placeholder's body into its alternatives. Compiled expressions sit in one process-wide table
 * behind a mutex; the other two functions keep no state.
 */
#include "Session/PlaceholderPattern.h"

#include "foundation/UnicodeText.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace brivant {

std::shared_ptr<const fnd::RegularExpression> compilePlaceholderPattern(const std::string& pattern) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const fnd::RegularExpression>, std::less<>> compiled;
    // Held during the compile too, so threads that ask for the same text compile it once. A
    // failure is stored as null and is not tried again.
    std::lock_guard lock(mutex);
    auto found = compiled.find(pattern);
    if (found == compiled.end()) {
        auto expression = fnd::RegularExpression::create(pattern);
        found =
            compiled
                .emplace(pattern,
                         expression ? std::make_shared<const fnd::RegularExpression>(std::move(*expression)) : nullptr)
                .first;
    }
    return found->second;
}

std::vector<PlaceholderMatch> findPlaceholders(const fnd::RegularExpression& pattern, std::string_view text) {
    std::vector<PlaceholderMatch> found;
    // The expression counts UTF-16 units; one walk over the text turns them into byte offsets. The walk decodes as
    // the expression's conversion does, so that each ill-formed sequence counts as the one replacement unit it became.
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t byte = 0;
    std::size_t unit = 0;
    // Moves forward only, so targets must not decrease; matches come left to right, each begin
    // before its end. In "é😀{a}" the match covers units 3 to 6, which become bytes 6 to 9.
    auto byteAt = [&](std::size_t target) {
        while (unit < target && byte < length) {
            UChar32 scalar = 0;
            U8_NEXT(text.data(), byte, length, scalar);
            unit += scalar > 0xFFFF ? 2 : 1;
        }
        return static_cast<std::size_t>(byte);
    };
    for (const auto& match : pattern.matches(text)) {
        fnd::Range range = match.range();
        std::size_t begin = byteAt(range.location);
        found.push_back({begin, byteAt(range.end())});
    }
    return found;
}

std::vector<std::string> placeholderAlternatives(std::string_view body) {
    std::vector<std::string> alternatives;
    for (std::size_t start = 0;;) {
        std::size_t bar = body.find("||", start);
        // For the last piece bar is npos and substr cuts the oversized length at the end. "a || b"
        // gives "a" and "b"; an empty body gives one empty text.
        alternatives.push_back(fnd::trimmingWhitespaceAndNewlines(body.substr(start, bar - start)));
        if (bar == std::string_view::npos) {
            return alternatives;
        }
        start = bar + 2;
    }
}

} // namespace brivant
