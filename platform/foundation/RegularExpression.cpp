/*
 * Compiles a pattern with ICU once and runs searches with it, reporting positions in UTF-16 code
 * units of the text. Each search converts the text to an ICU string, makes a fresh matcher limited
 * to the requested range, and turns the matcher's groups into Range values. A range that leaves
 * the text counts as no match, not as an error.
 */
#include "foundation/RegularExpression.h"

#include "foundation/IcuSupport.h"

#include <unicode/regex.h>

namespace fnd {
namespace {

// Translates bit by bit, so option values need not equal ICU's; bits with no row in the table are
// ignored.
uint32_t icuFlags(std::uint32_t options) {
    constexpr std::pair<RegularExpression::Option, uint32_t> table[] = {
        {RegularExpression::caseInsensitive, UREGEX_CASE_INSENSITIVE},
        {RegularExpression::allowCommentsAndWhitespace, UREGEX_COMMENTS},
        {RegularExpression::ignoreMetacharacters, UREGEX_LITERAL},
        {RegularExpression::dotMatchesLineSeparators, UREGEX_DOTALL},
        {RegularExpression::anchorsMatchLines, UREGEX_MULTILINE},
        {RegularExpression::useUnixLineSeparators, UREGEX_UNIX_LINES},
        {RegularExpression::useUnicodeWordBoundaries, UREGEX_UWORD},
    };
    uint32_t flags = 0;
    for (const auto& [option, flag] : table) {
        if ((options & option) != 0) {
            flags |= flag;
        }
    }
    return flags;
}

Range rangeOf(const icu::RegexMatcher& matcher, int32_t group) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher.start(group, status);
    const int32_t end = matcher.end(group, status);
    // ICU gives start -1 for a group that took no part in the match, as group 2 of "(a)|(b)" on
    // "a"; it becomes a Range whose location is notFound.
    if (U_FAILURE(status) || start < 0) {
        return {};
    }
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

TextCheckingResult resultOf(const icu::RegexMatcher& matcher) {
    std::vector<Range> ranges;
    // groupCount leaves out group 0, the whole match, hence <=: "(a)(b)" gives three ranges.
    // Unmatched groups keep their place, so the index equals the group number.
    for (int32_t group = 0; group <= matcher.groupCount(); ++group) {
        ranges.push_back(rangeOf(matcher, group));
    }
    return TextCheckingResult(std::move(ranges));
}

} // namespace

struct RegularExpression::Impl {
    std::string pattern;
    std::uint32_t options = 0;
    std::unique_ptr<icu::RegexPattern> compiled;

    // A matcher over `input` (which must outlive it) limited to the range; null when the range leaves the text.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& input, std::optional<Range> range) const {
        const auto length = static_cast<std::size_t>(input.length());
        const Range region = range.value_or(Range{0, length});
        // Comparing with the remaining length avoids overflow in location + length, and the first
        // test keeps the subtraction from wrapping. With a text of 10, location 8 and length 3
        // fail because 3 > 2; location 10 with length 0 passes.
        if (region.location > length || region.length > length - region.location) {
            return nullptr;
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> result(compiled->matcher(input, status));
        // A region does not shift positions: matches are still reported from the start of the
        // whole input. By ICU's default, ^ and $ also match at the region's edges.
        result->region(static_cast<int64_t>(region.location), static_cast<int64_t>(region.end()), status);
        return U_SUCCESS(status) ? std::move(result) : nullptr;
    }
};

std::expected<RegularExpression, Error> RegularExpression::create(std::string_view pattern, std::uint32_t options) {
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icusupport::toIcu(pattern), icuFlags(options), parseError, status));
    if (U_FAILURE(status)) {
        return std::unexpected(Error(std::string(errorDomain), invalidPatternCode,
                                     {{"NSInvalidValue", std::string(pattern)},
                                      {std::string(Error::localizedDescriptionKey),
                                       "The value \u201c" + std::string(pattern) + "\u201d is invalid."}}));
    }
    auto impl = std::make_shared<Impl>();
    impl->pattern = std::string(pattern);
    impl->options = options;
    impl->compiled = std::move(compiled);
    return RegularExpression(std::move(impl));
}

const std::string& RegularExpression::pattern() const {
    return impl_->pattern;
}
std::uint32_t RegularExpression::options() const {
    return impl_->options;
}

// Group counts are read from a matcher, so one is made over an empty text. The whole match is not
// counted: "(a)(b)" gives 2.
std::size_t RegularExpression::numberOfCaptureGroups() const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString empty;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->compiled->matcher(empty, status));
    return U_SUCCESS(status) ? static_cast<std::size_t>(matcher->groupCount()) : 0;
}

std::vector<TextCheckingResult> RegularExpression::matches(std::string_view text, std::optional<Range> range) const {
    const auto input = icusupport::toIcu(text);
    std::vector<TextCheckingResult> results;
    if (auto matcher = impl_->matcher(input, range)) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU steps forward after an empty match, so the loop ends: "x*" on "ab" gives empty
        // matches at 0, 1 and 2. A failure midway keeps the matches found so far.
        while (matcher->find(status) && U_SUCCESS(status)) {
            results.push_back(resultOf(*matcher));
        }
    }
    return results;
}

std::optional<TextCheckingResult> RegularExpression::firstMatch(std::string_view text,
                                                                std::optional<Range> range) const {
    const auto input = icusupport::toIcu(text);
    auto matcher = impl_->matcher(input, range);
    UErrorCode status = U_ZERO_ERROR;
    if (matcher == nullptr || !matcher->find(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    return resultOf(*matcher);
}

std::size_t RegularExpression::numberOfMatches(std::string_view text, std::optional<Range> range) const {
    return matches(text, range).size();
}

// Without a match the location is notFound; a length of 0 alone may also be an empty match.
Range RegularExpression::rangeOfFirstMatch(std::string_view text, std::optional<Range> range) const {
    const auto match = firstMatch(text, range);
    return match ? match->range() : Range{};
}

bool RegularExpression::matchesEntireText(std::string_view text) const {
    const auto input = icusupport::toIcu(text);
    auto matcher = impl_->matcher(input, std::nullopt);
    UErrorCode status = U_ZERO_ERROR;
    // Unlike find, matches backtracks until the whole input is covered: "a|ab" accepts "ab",
    // though find would stop at "a".
    return matcher != nullptr && matcher->matches(status) && U_SUCCESS(status);
}

std::string RegularExpression::stringByReplacingMatches(std::string_view text, std::string_view replacementTemplate,
                                                        std::optional<Range> range) const {
    const auto input = icusupport::toIcu(text);
    auto matcher = impl_->matcher(input, range);
    if (matcher == nullptr) {
        return std::string(text);
    }
    const auto replacement = icusupport::toIcu(replacementTemplate);
    icu::UnicodeString output;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        // Copies the text since the previous match, then the expanded template, so it must follow
        // each find in order. Replacing "\d" in "a1b2c" with "<$0>" adds "a<1>", then "b<2>".
        matcher->appendReplacement(output, replacement, status);
    }
    // Adds what follows the last match up to the end of the whole input, beyond the range too;
    // here "c".
    matcher->appendTail(output);
    // A template naming a group the expression lacks leaves the text as it was.
    return U_SUCCESS(status) ? icusupport::fromIcu(output) : std::string(text);
}

} // namespace fnd
