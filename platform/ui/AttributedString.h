#pragma once

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Image;

enum class TextAlignment { left, center, right, justified, natural };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::natural;
    // Space above each paragraph but the first.
    double paragraphSpacingBefore = 0;
    // 0 breaks lines between words only; above 0 long words may break with a hyphen.
    double hyphenationFactor = 0;

    bool operator==(const ParagraphStyle&) const = default;
};

// An image shown in the text. Its bounds place it relative to the baseline (y up); empty bounds mean the image's
// own size sitting on the baseline.
struct TextAttachment {
    std::shared_ptr<Image> image;
    Rect bounds;

    bool operator==(const TextAttachment&) const = default;
};

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<TextAttachment> attachment;
    // Extra space between the characters it covers, in points.
    std::optional<double> kern;

    bool operator==(const TextAttributes&) const = default;
    // The attributes of this one, with each attribute that `other` sets replaced by it.
    TextAttributes merged(const TextAttributes& other) const;
};

// Text with runs of attributes. Positions and lengths count UTF-8 bytes.
class AttributedString {
public:
    struct Run {
        std::size_t location = 0;
        std::size_t length = 0;
        TextAttributes attributes;

        bool operator==(const Run&) const = default;
    };

    // The character that stands for an attachment in the text.
    static constexpr const char* attachmentCharacter = "\xEF\xBF\xBC";
    // The font of text that names none.
    static Font defaultFont() { return Font::systemFont(12); }

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attributes = {});
    static AttributedString withAttachment(TextAttachment attachment);

    const std::string& string() const { return text_; }
    std::size_t length() const { return text_.size(); }
    const std::vector<Run>& runs() const { return runs_; }
    // The attributes at a position; empty past the end.
    TextAttributes attributesAt(std::size_t position) const;

    void append(const AttributedString& other);
    // Inserts at a position (clamped to the end).
    void insert(const AttributedString& other, std::size_t position);
    // Sets the attributes `attributes` sets over a range (clamped to the text), keeping the others.
    void addAttributes(const TextAttributes& attributes, std::size_t location, std::size_t length);

    bool operator==(const AttributedString&) const = default;

private:
    void splitAt(std::size_t position);
    void coalesce();

    std::string text_;
    std::vector<Run> runs_;
};

} // namespace ui
