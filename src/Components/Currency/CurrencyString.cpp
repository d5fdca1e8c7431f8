/*
 * Filters, tests and edits currency text by two measures. The tests for digits and for zero share
 * one filter that keeps only ASCII digits, while the positional functions step through whole
 * characters, which may take several bytes. No state is held, so calls may come in any order.
 */
#include "Components/Currency/CurrencyString.h"

#include "foundation/UnicodeText.h"

#include <algorithm>
#include <iterator>

namespace brivant {

std::string numeralFormat(std::string_view text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

void updateDecimalSeparator(std::string& text, int decimalDigits) {
    if (decimalDigits <= 0) {
        return;
    }
    const auto characters = fnd::characters(text);
    const auto count = static_cast<std::size_t>(decimalDigits);
    if (characters.size() < count) {
        return;
    }
    // The insertion point is in bytes, so the sizes of the leading characters are summed: "1234"
    // with 2 digits becomes "12.34", and "12" becomes ".12".
    std::size_t offset = 0;
    for (std::size_t i = 0; i < characters.size() - count; ++i) {
        offset += characters[i].size();
    }
    text.insert(offset, ".");
}

bool hasNumbers(std::string_view text) {
    return !numeralFormat(text).empty();
}

bool representsZero(std::string_view text) {
    const auto digits = numeralFormat(text);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
}

std::optional<std::ptrdiff_t> lastNumberOffsetFromEnd(std::string_view text) {
    const auto characters = fnd::characters(text);
    for (std::size_t i = characters.size(); i-- > 0;) {
        const auto scalars = fnd::unicodeScalars(characters[i]);
        if (std::any_of(scalars.begin(), scalars.end(), fnd::isNumeric)) {
            // In "12 €" the last numeral has index 1 of 4 characters, which gives -2.
            return -static_cast<std::ptrdiff_t>(characters.size() - 1 - i);
        }
    }
    return std::nullopt;
}

} // namespace brivant
