#include "Session/PlaceholderPattern.h"

#include "foundation/UnicodeText.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace brivant {

std::shared_ptr<const fnd::RegularExpression> compilePlaceholderPattern(const std::string& pattern) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const fnd::RegularExpression>, std::less<>> compiled;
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
    // The expression counts UTF-16 units; one walk over the text turns them into byte offsets.
    std::size_t byte = 0;
    std::size_t unit = 0;
    auto byteAt = [&](std::size_t target) {
        while (unit < target && byte < text.size()) {
            auto lead = static_cast<unsigned char>(text[byte]);
            std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            byte = std::min(byte + length, text.size());
            unit += length == 4 ? 2 : 1;
        }
        return byte;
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
        alternatives.push_back(fnd::trimmingWhitespaceAndNewlines(body.substr(start, bar - start)));
        if (bar == std::string_view::npos) {
            return alternatives;
        }
        start = bar + 2;
    }
}

} // namespace brivant
