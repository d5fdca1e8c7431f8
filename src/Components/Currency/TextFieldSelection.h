#pragma once

#include "ui/TextField.h"

#include <cstddef>

namespace brivant {

// Caret helpers of the currency field. Offsets count back from the end of the text: 0 is the end, -2 two places
// before it.

// Where the selection ends; 0 without a selection.
std::ptrdiff_t selectedTextRangeOffsetFromEnd(const ui::TextField& field);
// A caret at the end, or just after the last numeral when a suffix (a trailing currency symbol) follows it.
void setInitialSelectedTextRange(ui::TextField& field);
// A caret at the offset, but never after the last numeral; an offset before the start leaves the selection alone.
void updateSelectedTextRange(ui::TextField& field, std::ptrdiff_t lastOffsetFromEnd);

} // namespace brivant
