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
    std::size_t offset = 0;
    for (std::size_t i = 0; i < characters.size() - count; ++i) {
        offset += characters[i].size();
    }
    text.insert(offset, ".");
}

} // namespace brivant
