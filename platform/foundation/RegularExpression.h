#pragma once

#include "foundation/Error.h"
#include "foundation/Range.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

// One match: the whole match at index 0, then each capture group; a group that took no part is not found.
class TextCheckingResult {
public:
    explicit TextCheckingResult(std::vector<Range> ranges) : ranges_(std::move(ranges)) {}

    Range range() const { return ranges_.front(); }
    Range range(std::size_t index) const { return index < ranges_.size() ? ranges_[index] : Range{}; }
    std::size_t numberOfRanges() const { return ranges_.size(); }

    bool operator==(const TextCheckingResult&) const = default;

private:
    std::vector<Range> ranges_;
};

// An ICU regular expression over UTF-8 text, with ranges in UTF-16 code units. Immutable; safe to share.
// Searches within a range see its ends as the text's ends for anchors and look-around.
class RegularExpression {
public:
    enum Option : std::uint32_t {
        caseInsensitive = 1,
        allowCommentsAndWhitespace = 2,
        ignoreMetacharacters = 4,
        dotMatchesLineSeparators = 8,
        anchorsMatchLines = 16,
        useUnixLineSeparators = 32,
        useUnicodeWordBoundaries = 64,
    };
    static constexpr std::string_view errorDomain = "NSCocoaErrorDomain";
    static constexpr long invalidPatternCode = 2048;

    // An error of `errorDomain` and `invalidPatternCode` when the pattern does not compile. Other option bits are kept
    // but do nothing.
    static std::expected<RegularExpression, Error> create(std::string_view pattern, std::uint32_t options = 0);

    const std::string& pattern() const;
    std::uint32_t options() const;
    std::size_t numberOfCaptureGroups() const;

    // Each search takes the whole text unless given a range; a range that does not lie within the text finds nothing.
    std::vector<TextCheckingResult> matches(std::string_view text, std::optional<Range> range = std::nullopt) const;
    std::optional<TextCheckingResult> firstMatch(std::string_view text,
                                                 std::optional<Range> range = std::nullopt) const;
    std::size_t numberOfMatches(std::string_view text, std::optional<Range> range = std::nullopt) const;
    Range rangeOfFirstMatch(std::string_view text, std::optional<Range> range = std::nullopt) const;
    // Whether the expression matches the whole text, not only a part of it.
    bool matchesEntireText(std::string_view text) const;
    // Every match in the range replaced by the template, in which "$n" stands for group n and "\" escapes.
    std::string stringByReplacingMatches(std::string_view text, std::string_view replacementTemplate,
                                         std::optional<Range> range = std::nullopt) const;

private:
    struct Impl;
    explicit RegularExpression(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

    std::shared_ptr<const Impl> impl_;
};

} // namespace fnd
