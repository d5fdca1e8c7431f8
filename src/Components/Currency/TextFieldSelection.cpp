/*
 * Keeps the caret of a currency field at a distance from the end of the text, so that it survives
 * reformatting. Callers read the offset before an edit and hand it back afterwards; in between,
 * the text may change length. Numerals are found by character but positions are set in UTF-16
 * units, so offsets are converted on the way.
 */
#include "Components/Currency/TextFieldSelection.h"

#include "Components/Currency/CurrencyString.h"
#include "foundation/UnicodeText.h"

#include <algorithm>

namespace brivant {

namespace {

// The numeral offset counts characters; the field counts UTF-16 units.
std::ptrdiff_t utf16OffsetFromEnd(const std::string& text, std::ptrdiff_t characterOffset) {
    const auto count = static_cast<std::ptrdiff_t>(fnd::characterCount(text));
    // Clamped so that the index stays within the text. If one trailing character takes two UTF-16
    // units, a character offset of -1 becomes -2.
    const auto index = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(count + characterOffset, 0, count));
    const auto start = static_cast<std::ptrdiff_t>(fnd::utf16OffsetOfCharacter(text, index).value_or(0));
    return start - static_cast<std::ptrdiff_t>(fnd::utf16Length(text));
}

} // namespace

std::ptrdiff_t selectedTextRangeOffsetFromEnd(const ui::TextField& field) {
    const auto end = field.endOfDocument();
    const auto& selection = field.selectedTextRange();
    return field.offset(end, selection ? selection->end : end);
}

void setInitialSelectedTextRange(ui::TextField& field) {
    updateSelectedTextRange(field, 0);
}

void updateSelectedTextRange(ui::TextField& field, std::ptrdiff_t lastOffsetFromEnd) {
    const auto& text = field.text();
    if (text.empty()) {
        return;
    }
    auto target = lastOffsetFromEnd;
    if (const auto lastNumber = lastNumberOffsetFromEnd(text)) {
        // The smaller offset lies farther from the end: in "12 €" a caret at 0 moves to -2, just
        // after the 2, while one at -3 stays.
        target = std::min(target, utf16OffsetFromEnd(text, *lastNumber));
    }
    if (const auto position = field.position(field.endOfDocument(), target)) {
        field.setSelectedTextRange(ui::TextRange{*position, *position});
    }
}

} // namespace brivant
