#include "Components/Currency/TextFieldSelection.h"

#include "Components/Currency/CurrencyString.h"
#include "foundation/UnicodeText.h"

namespace brivant {

namespace {

// The numeral offset counts characters; the field counts UTF-16 units.
std::ptrdiff_t utf16OffsetFromEnd(const std::string& text, std::ptrdiff_t characterOffset) {
    const auto characters = fnd::characters(text);
    std::ptrdiff_t units = 0;
    for (std::ptrdiff_t i = 0; i < -characterOffset && i < static_cast<std::ptrdiff_t>(characters.size()); ++i) {
        units += static_cast<std::ptrdiff_t>(fnd::utf16Length(characters[characters.size() - 1 - i]));
    }
    return -units;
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
        target = std::min(target, utf16OffsetFromEnd(text, *lastNumber));
    }
    if (const auto position = field.position(field.endOfDocument(), target)) {
        field.setSelectedTextRange(ui::TextRange{*position, *position});
    }
}

} // namespace brivant
