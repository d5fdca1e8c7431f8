/*
 * Keeps the selection of an editable text and turns keyboard input into range replacements.
 * Insertions and deletions pick a UTF-16 range and hand it to replaceByUser, which the concrete
 * input implements. applyReplacement is the step meant for that implementation: it stores the new
 * text and leaves a caret behind the replacement, without calling selectionDidChange. Offsets
 * refer to the current editedText(), so a selection has to be placed anew when that text changes.
 */
#include "ui/TextInput.h"

#include "foundation/UnicodeText.h"

#include <algorithm>

namespace ui {

namespace {

// The UTF-16 offsets at which the text's characters start, and its length at the end.
std::vector<std::size_t> characterStarts(const std::string& text) {
    // The leading 0 keeps the list non-empty, so an empty text gives {0}. A letter, an emoji of
    // two units and a letter give {0, 1, 3, 4}.
    std::vector<std::size_t> starts{0};
    std::size_t offset = 0;
    for (const auto& character : fnd::characters(text)) {
        offset += fnd::utf16Length(character);
        starts.push_back(offset);
    }
    return starts;
}

} // namespace

TextPosition TextInput::endOfDocument() const {
    return {fnd::utf16Length(editedText())};
}

std::optional<TextPosition> TextInput::position(TextPosition from, std::ptrdiff_t offset) const {
    auto target = static_cast<std::ptrdiff_t>(from.offset) + offset;
    if (target < 0 || target > static_cast<std::ptrdiff_t>(endOfDocument().offset)) {
        return std::nullopt;
    }
    return TextPosition{static_cast<std::size_t>(target)};
}

std::ptrdiff_t TextInput::offset(TextPosition from, TextPosition to) const {
    return static_cast<std::ptrdiff_t>(to.offset) - static_cast<std::ptrdiff_t>(from.offset);
}

std::optional<TextRange> TextInput::textRange(TextPosition from, TextPosition to) const {
    auto end = endOfDocument();
    if (from > end || to > end) {
        return std::nullopt;
    }
    return TextRange{std::min(from, to), std::max(from, to)};
}

std::optional<std::string> TextInput::text(const TextRange& range) const {
    return fnd::substring(editedText(), range.nsRange());
}

void TextInput::setSelectedTextRange(std::optional<TextRange> range) {
    if (range) {
        auto end = endOfDocument();
        if (range->start > range->end || range->end > end) {
            return;
        }
        // Noted before rounding, since a caret must stay a caret: with starts {0, 1, 3}, a caret
        // at 2 goes back to 1, while the range 2 to 3 widens to 1 to 3.
        bool caret = range->isEmpty();
        auto starts = characterStarts(editedText());
        range->start.offset = *(std::upper_bound(starts.begin(), starts.end(), range->start.offset) - 1);
        range->end.offset =
            caret ? range->start.offset : *std::lower_bound(starts.begin(), starts.end(), range->end.offset);
    }
    // Compared after rounding, so a request that lands on the current selection does not call
    // selectionDidChange.
    if (range == selection_) {
        return;
    }
    selection_ = range;
    selectionDidChange();
}

void TextInput::placeSelection(std::optional<TextRange> range) {
    selection_ = range;
}

void TextInput::placeCaretAtEnd() {
    selection_ = TextRange{endOfDocument(), endOfDocument()};
}

bool TextInput::applyReplacement(fnd::Range range, const std::string& replacement) {
    auto changed = fnd::replacingCharacters(editedText(), range, replacement);
    if (!changed) {
        return false;
    }
    storeEditedText(std::move(*changed));
    TextPosition caret{range.location + fnd::utf16Length(replacement)};
    selection_ = TextRange{caret, caret};
    return true;
}

bool TextInput::hasText() const {
    return !editedText().empty();
}

void TextInput::insertText(const std::string& text) {
    auto end = endOfDocument();
    // Without a selection the text is appended at the end.
    fnd::Range range = selection_ ? selection_->nsRange() : fnd::Range{end.offset, 0};
    replaceByUser(range, text);
}

void TextInput::deleteBackward() {
    auto end = endOfDocument();
    TextRange selection = selection_.value_or(TextRange{end, end});
    if (!selection.isEmpty()) {
        replaceByUser(selection.nsRange(), "");
        return;
    }
    if (selection.start.offset == 0) {
        return;
    }
    auto starts = characterStarts(editedText());
    // The last start before the caret: with starts {0, 1, 3} and the caret at 3 this is 1, so both
    // units of the emoji go. The return at offset 0 above ensures that an earlier start exists.
    auto previous = *(std::lower_bound(starts.begin(), starts.end(), selection.start.offset) - 1);
    replaceByUser({previous, selection.start.offset - previous}, "");
}

} // namespace ui
