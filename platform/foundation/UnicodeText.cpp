/*
 * Measures, cuts, changes and compares UTF-8 text in terms of UTF-16 offsets and user-perceived
 * characters. Functions that deal in offsets, characters or letter case convert the text to an ICU
 * string, work there and convert any text result back. Trimming and line splitting walk the UTF-8
 * scalar by scalar instead and cut the original bytes. Character positions come from
 * characterBoundaries, whose sorted offsets serve counting, lookup and range checks alike. Two
 * things outlive a call: a break iterator for each thread, and a table of collators shared under a
 * mutex.
 */
#include "foundation/UnicodeText.h"

#include "foundation/IcuSupport.h"
#include "foundation/Locale.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace fnd {
namespace {

// UTF-16 offsets of the character boundaries, 0 and the length included.
std::vector<int32_t> characterBoundaries(const icu::UnicodeString& text) {
    // Building an iterator is costly; each thread keeps one.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::BreakIterator>(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    }();
    iterator->setText(text);
    std::vector<int32_t> boundaries;
    // Empty text still yields the boundary 0, so n characters give n + 1 entries. An "e" with a
    // combining accent is one character of two units and yields 0 and 2.
    for (int32_t at = iterator->first(); at != icu::BreakIterator::DONE; at = iterator->next()) {
        boundaries.push_back(at);
    }
    return boundaries;
}

// The list must be in ascending order, which the forward walk in characterBoundaries gives.
bool isBoundary(const std::vector<int32_t>& boundaries, std::size_t offset) {
    return std::binary_search(boundaries.begin(), boundaries.end(), static_cast<int32_t>(offset));
}

bool fitsCharacters(const icu::UnicodeString& text, Range range) {
    const auto length = static_cast<std::size_t>(text.length());
    // Comparing with the remaining length avoids adding location and length, a sum that could wrap
    // around. With 5 units and location 3, a length of 2 passes and 3 does not. This must come
    // before the boundary search, which narrows the offsets to 32 bits.
    if (range.location > length || range.length > length - range.location) {
        return false;
    }
    const auto boundaries = characterBoundaries(text);
    // Both ends must fall between characters, so a range cannot split a surrogate pair or part an
    // accent from its letter.
    return isBoundary(boundaries, range.location) && isBoundary(boundaries, range.end());
}

// Calls `visit(scalar, start, end)` with the byte span of each scalar.
template <class Visit> void forEachScalar(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t at = 0;
    while (at < length) {
        const int32_t start = at;
        UChar32 scalar = 0;
        // The macro moves `at` past the bytes it consumed, at least one even when they are
        // ill-formed, so the loop ends and the spans join without gaps.
        U8_NEXT_OR_FFFD(bytes, at, length, scalar);
        visit(static_cast<char32_t>(scalar), static_cast<std::size_t>(start), static_cast<std::size_t>(at));
    }
}

// ICU changes the string in place, so the parameter is taken by value. The root locale keeps the
// result independent of the user's language: "i" becomes "I" even where Turkish rules would give a
// dotted capital.
icu::UnicodeString mapped(icu::UnicodeString text, CaseMapping mapping) {
    const icu::Locale& root = icu::Locale::getRoot();
    switch (mapping) {
    case CaseMapping::upper:
        return text.toUpper(root);
    case CaseMapping::lower:
        return text.toLower(root);
    case CaseMapping::title:
        // With a null iterator ICU finds the word starts itself.
        return text.toTitle(nullptr, root);
    }
    return text;
}

std::shared_ptr<const icu::Collator> standardCollator(const Locale& locale) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const icu::Collator>> collators;
    const std::string identifier = locale.identifier();
    std::lock_guard lock(mutex);
    // A first request for an identifier inserts a null pointer here, which the next test takes as
    // the sign to build the collator. The lock is held throughout, so two threads cannot build the
    // same entry.
    auto& collator = collators[identifier];
    if (collator == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> created(
            icu::Collator::createInstance(icusupport::icuLocale(identifier), status));
        if (U_FAILURE(status)) {
            // ICU calls do nothing when handed a failed status, so it has to be cleared before the
            // root collation is tried.
            status = U_ZERO_ERROR;
            created.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        // Attributes are set before the collator is published as const; afterwards threads share
        // it and only compare with it.
        created->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        created->setStrength(icu::Collator::SECONDARY); // letter case does not count, accents do
        collator = std::move(created);
    }
    return collator;
}

} // namespace

std::u16string utf16(std::string_view text) {
    const auto converted = icusupport::toIcu(text);
    // The length is passed explicitly because the ICU buffer need not end in a null unit and the
    // text may itself contain U+0000.
    return std::u16string(converted.getBuffer(), static_cast<std::size_t>(converted.length()));
}

std::string utf8(std::u16string_view text) {
    return icusupport::fromIcu(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
}

std::u32string unicodeScalars(std::string_view text) {
    std::u32string scalars;
    forEachScalar(text, [&](char32_t scalar, std::size_t, std::size_t) { scalars.push_back(scalar); });
    return scalars;
}

std::string stringFromScalars(std::u32string_view scalars) {
    return icusupport::fromIcu(icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(scalars.data()),
                                                             static_cast<int32_t>(scalars.size())));
}

std::size_t utf16Length(std::string_view text) {
    return static_cast<std::size_t>(icusupport::toIcu(text).length());
}

std::size_t characterCount(std::string_view text) {
    // There is one boundary more than there are characters; empty text has the single boundary 0
    // and so counts 0.
    return characterBoundaries(icusupport::toIcu(text)).size() - 1;
}

std::vector<std::string> characters(std::string_view text) {
    const auto converted = icusupport::toIcu(text);
    const auto boundaries = characterBoundaries(converted);
    std::vector<std::string> result;
    for (std::size_t i = 1; i < boundaries.size(); ++i) {
        // Each neighbouring pair of boundaries encloses one character, so the loop starts at 1 and
        // gives nothing for empty text.
        result.push_back(icusupport::fromIcu(converted.tempSubStringBetween(boundaries[i - 1], boundaries[i])));
    }
    return result;
}

std::optional<std::size_t> utf16OffsetOfCharacter(std::string_view text, std::size_t index) {
    const auto boundaries = characterBoundaries(icusupport::toIcu(text));
    if (index >= boundaries.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(boundaries[index]);
}

std::optional<std::size_t> characterIndexAtUtf16Offset(std::string_view text, std::size_t offset) {
    const auto boundaries = characterBoundaries(icusupport::toIcu(text));
    // The reverse of utf16OffsetOfCharacter: the position of the offset in the sorted list is the
    // character index. With boundaries 0, 2, 3, offset 2 gives index 1, while offset 1 lands on
    // the entry 2 and is refused as lying inside a character.
    const auto found = std::lower_bound(boundaries.begin(), boundaries.end(), static_cast<int32_t>(offset));
    if (found == boundaries.end() || *found != static_cast<int32_t>(offset)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - boundaries.begin());
}

std::optional<std::string> substring(std::string_view text, Range range) {
    const auto converted = icusupport::toIcu(text);
    if (!fitsCharacters(converted, range)) {
        return std::nullopt;
    }
    return icusupport::fromIcu(
        converted.tempSubString(static_cast<int32_t>(range.location), static_cast<int32_t>(range.length)));
}

std::optional<std::string> replacingCharacters(std::string_view text, Range range, std::string_view replacement) {
    auto converted = icusupport::toIcu(text);
    if (!fitsCharacters(converted, range)) {
        return std::nullopt;
    }
    // Only the range being replaced is checked against character boundaries. The replacement may
    // combine with its neighbours, so the character count of the result need not be the sum of the
    // parts.
    converted.replace(static_cast<int32_t>(range.location), static_cast<int32_t>(range.length),
                      icusupport::toIcu(replacement));
    return icusupport::fromIcu(converted);
}

std::string mapCase(std::string_view text, CaseMapping mapping) {
    return icusupport::fromIcu(mapped(icusupport::toIcu(text), mapping));
}

std::string mapFirstCharacterCase(std::string_view text, CaseMapping mapping) {
    const auto converted = icusupport::toIcu(text);
    const auto boundaries = characterBoundaries(converted);
    // Fewer than two boundaries means there is no first character to map.
    if (boundaries.size() < 2) {
        return std::string(text);
    }
    auto result = mapped(converted.tempSubString(0, boundaries[1]), mapping);
    // The rest is appended rather than kept at its old offset because mapping can change the
    // length: "ß" in title case becomes "Ss".
    result.append(converted, boundaries[1], converted.length() - boundaries[1]);
    return icusupport::fromIcu(result);
}

bool isNumeric(char32_t scalar) {
    // The numeric type is asked for rather than the digit category, because "五" is a letter by
    // category and still has a numeric value.
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isUppercaseLetter(char32_t scalar) {
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_UPPERCASE_LETTER || type == U_TITLECASE_LETTER;
}

bool isNewline(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

bool isWhitespaceOrNewline(char32_t scalar) {
    // Tab is a control character, not a space separator, so it needs its own test. The no-break
    // space is a separator and counts as whitespace.
    return scalar == '\t' || isNewline(scalar) || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    std::optional<std::size_t> first;
    std::size_t last = 0;
    forEachScalar(text, [&](char32_t scalar, std::size_t start, std::size_t end) {
        if (!isWhitespaceOrNewline(scalar)) {
            // The start is fixed at the first scalar that is not whitespace, while the end moves
            // on with each later one. For " a b " they finish at 1 and 4, which keeps the inner
            // space and gives "a b".
            first = first.value_or(start);
            last = end;
        }
    });
    return first ? std::string(text.substr(*first, last - *first)) : std::string();
}

std::string replacingOccurrences(std::string_view text, std::string_view target, std::string_view replacement) {
    // An empty target would be found again at the same position each time, and the loop below
    // would not end.
    if (target.empty()) {
        return std::string(text);
    }
    // Built front to back: replacing in place would move the rest of the text at every occurrence.
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    // The search runs over the original text and resumes after the match, so matches do not
    // overlap: replacing "aa" by "b" in "aaa" gives "ba".
    for (auto at = text.find(target); at != std::string_view::npos; at = text.find(target, copied)) {
        result.append(text.substr(copied, at - copied)).append(replacement);
        copied = at + target.size();
    }
    result.append(text.substr(copied));
    return result;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> result;
    std::size_t lineStart = 0;
    std::optional<std::size_t> pendingCarriageReturn;
    forEachScalar(text, [&](char32_t scalar, std::size_t start, std::size_t end) {
        // In "a\r\nb" the return at 1 ends the line "a" and leaves 2 as the pending position. The
        // line feed starts at 2, so it only moves the line start to 3 and adds no empty line.
        if (scalar == '\n' && pendingCarriageReturn == start) {
            lineStart = end; // the second half of "\r\n"
        } else if (isNewline(scalar)) {
            result.emplace_back(text.substr(lineStart, start - lineStart));
            lineStart = end;
        }
        pendingCarriageReturn = scalar == '\r' ? std::optional(end) : std::nullopt;
    });
    // What follows the last break is always added, so empty text gives one empty line.
    result.emplace_back(text.substr(lineStart));
    return result;
}

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b) {
    return localizedStandardCompare(a, b, Locale::current());
}

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b, const Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const auto result = standardCollator(locale)->compare(icusupport::toIcu(a), icusupport::toIcu(b), status);
    if (result == UCOL_LESS) {
        return std::weak_ordering::less;
    }
    // Texts that differ only in letter case come out equivalent without being equal, hence the
    // weak ordering. A caller that needs a fixed order for "a" and "A" must break the tie itself.
    return result == UCOL_GREATER ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

} // namespace fnd
