#pragma once

#include "foundation/Range.h"

#include <compare>
#include <cstddef>
#include <optional>
#include <string>

namespace ui {

// A place in a text input's text, in UTF-16 units from its start.
struct TextPosition {
    std::size_t offset = 0;
    auto operator<=>(const TextPosition&) const = default;
};

// From start to end (start never after end).
struct TextRange {
    TextPosition start;
    TextPosition end;

    bool isEmpty() const { return start == end; }
    fnd::Range nsRange() const { return {start.offset, end.offset - start.offset}; }
    bool operator==(const TextRange&) const = default;
};

// What the keyboard calls on the first responder.
class KeyInput {
public:
    virtual bool hasText() const = 0;
    // Replaces the selection (or inserts at the caret), asking the delegate first.
    virtual void insertText(const std::string& text) = 0;
    // Removes the selection, or the character before the caret (a whole emoji or accented letter).
    virtual void deleteBackward() = 0;

protected:
    ~KeyInput() = default;
};

// Positions, ranges and the selection of an editable text, counted in UTF-16 units as the platform counts them;
// the selection always starts and ends between characters. Text fields and text views share it.
class TextInput : public KeyInput {
public:
    TextPosition beginningOfDocument() const { return {0}; }
    TextPosition endOfDocument() const;
    // None when the result would fall outside the text.
    std::optional<TextPosition> position(TextPosition from, std::ptrdiff_t offset) const;
    std::ptrdiff_t offset(TextPosition from, TextPosition to) const;
    // None when a position lies outside the text; the earlier position starts the range.
    std::optional<TextRange> textRange(TextPosition from, TextPosition to) const;
    std::optional<std::string> text(const TextRange& range) const;

    // None while not editing. A range inside a character widens to its edges; one outside the text is ignored.
    const std::optional<TextRange>& selectedTextRange() const { return selection_; }
    void setSelectedTextRange(std::optional<TextRange> range);

    bool hasText() const override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;

protected:
    ~TextInput() = default;

    virtual const std::string& editedText() const = 0;
    // The user's edit of a range: asks the delegate, applies it and tells of the change; false when refused.
    virtual bool replaceByUser(fnd::Range range, const std::string& replacement) = 0;
    virtual void selectionDidChange() {}
    // Keeps the text a user edit made (dropping attributes set by code).
    virtual void storeEditedText(std::string text) = 0;
    // The text with the range replaced, stored, and a caret after the replacement; false for a range that does not
    // fit the text.
    bool applyReplacement(fnd::Range range, const std::string& replacement);
    // Sets the selection without asking (after the text changed); nothing clamps it.
    void placeSelection(std::optional<TextRange> range);
    // A caret at the end, the place editing starts from.
    void placeCaretAtEnd();

private:
    std::optional<TextRange> selection_;
};

} // namespace ui
