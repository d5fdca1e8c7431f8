/*
 * Text helpers for display and matching: styling substrings, changing case, splitting camel case,
 * collapsing backslashes and shortening long rows. They keep no state and return new strings.
 * Positions and sizes are in bytes, except where the text is decoded into Unicode scalars or
 * characters for case work.
 */
#include "Components/StringHelpers.h"

#include "foundation/UnicodeText.h"

namespace brivant {

ui::AttributedString qv_attributedString(std::string_view text, const ui::TextAttributes& baseAttributes,
                                         const std::vector<AttributedSubstrings>& substrings) {
    // Which attributes each byte ends up with: 0 for the base ones, else the group's number.
    std::vector<std::size_t> owner(text.size(), 0);
    // Later groups overwrite earlier ones. For "abcd" with "abc" in the first group and "cd" in
    // the second, the owners become 1 1 2 2, giving the runs "ab" and "cd".
    for (std::size_t group = 0; group < substrings.size(); ++group) {
        for (const auto& substring : substrings[group].first) {
            // Only the first occurrence is styled. An empty substring would match at 0, so it is
            // treated as not found.
            const auto found = substring.empty() ? std::string_view::npos : text.find(substring);
            if (found != std::string_view::npos) {
                std::fill_n(owner.begin() + static_cast<std::ptrdiff_t>(found), substring.size(), group + 1);
            }
        }
    }
    ui::AttributedString result;
    for (std::size_t start = 0; start < text.size();) {
        auto end = start;
        while (end < text.size() && owner[end] == owner[start]) {
            ++end;
        }
        // Group numbers are stored one higher than their index, because 0 means the base
        // attributes.
        const auto& attributes = owner[start] == 0 ? baseAttributes : substrings[owner[start] - 1].second;
        result.append(ui::AttributedString(std::string(text.substr(start, end - start)), attributes));
        start = end;
    }
    return result;
}

std::string qv_firstCapitalized(std::string_view text) {
    return fnd::mapFirstCharacterCase(text, fnd::CaseMapping::title);
}

std::string qv_camelCaseToWords(std::string_view text) {
    std::u32string words;
    for (char32_t scalar : fnd::unicodeScalars(text)) {
        // Each capital gets a space before it, even the first character or one after another
        // capital: "rowText" becomes "row Text" and "aBC" becomes "a B C".
        if (fnd::isUppercaseLetter(scalar)) {
            words.push_back(U' ');
        }
        words.push_back(scalar);
    }
    return fnd::stringFromScalars(words);
}

std::string regexSanitized(std::string_view text) {
    std::string sanitized;
    for (std::size_t i = 0; i < text.size(); ++i) {
        sanitized.push_back(text[i]);
        // Skips the second backslash of a pair, so four in a row become two and three also become
        // two. A single one is kept.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            ++i;
        }
    }
    return sanitized;
}

std::string qv_rowText(std::string_view text) {
    if (text.size() <= maximumRowTextBytes) {
        return std::string(text);
    }
    std::size_t cut = maximumRowTextBytes;
    // UTF-8 continuation bytes have the form 10xxxxxx. Stepping back until the byte at the cut is
    // not one keeps a character from being split: if a three-byte character begins one byte before
    // the limit, the cut moves back by one and drops it whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    // The ellipsis is added after the cut, so the result can be longer than the limit by its
    // bytes.
    return std::string(text.substr(0, cut)) + "\u2026";
}

} // namespace brivant
