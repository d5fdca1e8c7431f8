#pragma once

#include "foundation/RegularExpression.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

// One placeholder found in a text, in bytes; the body is what stands between the braces.
struct PlaceholderMatch {
    std::size_t begin = 0;
    std::size_t end = 0;

    std::string_view body(std::string_view text) const { return text.substr(begin + 1, end - begin - 2); }
};

// A placeholder pattern compiled once: every formatter made with the same text shares it. Nothing when it does not
// compile.
std::shared_ptr<const fnd::RegularExpression> compilePlaceholderPattern(const std::string& pattern);

// The matches left to right, without overlap.
std::vector<PlaceholderMatch> findPlaceholders(const fnd::RegularExpression& pattern, std::string_view text);

// The alternatives of a body, split at "||" and trimmed of white space and line breaks.
std::vector<std::string> placeholderAlternatives(std::string_view body);

} // namespace brivant
