#pragma once

#include "ui/AttributedString.h"
#include "ui/View.h"

#include <optional>
#include <string>

namespace ui {

enum class LineBreakMode {
    byWordWrapping,
    byCharWrapping,
    byClipping,
    byTruncatingHead,
    byTruncatingTail,
    byTruncatingMiddle,
};

// Shows text: plain text in the label's font, colour and alignment, or attributed text (where the label's
// settings fill in what the runs leave unset). Its intrinsic size is the text's, wrapped at the preferred maximum
// layout width, or for several lines at the width layout last gave it. Not interactive by default.
class Label : public fnd::Subclass<Label, View> {
public:
    static void describe(fnd::ClassBuilder<Label>& builder) { builder.name("Label"); }
    static std::shared_ptr<Label> create(std::optional<std::string> text = std::nullopt);
    Label();
    explicit Label(const Rect& frame);

    const std::optional<std::string>& text() const { return text_; }
    virtual void setText(std::optional<std::string> text);
    // The text with the label's settings filling in what the runs do not set; none without text.
    std::optional<AttributedString> attributedText() const;
    virtual void setAttributedText(std::optional<AttributedString> text);

    const Font& font() const { return font_; }
    virtual void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    virtual void setTextColor(Color color);
    const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // Disabled text is drawn dimmed.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    // 0 means as many as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);

    // With adjustsFontSizeToFitWidth, a single line too wide for the bounds is drawn in a font shrunk to fit,
    // down to the minimum scale factor of the font size (0: no lower limit).
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);
    // The font scale at which the text is drawn in the current bounds (1 unless it shrinks).
    double actualScaleFactor() const;
    // A font made for a text style follows the text size of the label's traits.
    bool adjustsFontForContentSizeCategory() const { return adjustsForCategory_; }
    void setAdjustsFontForContentSizeCategory(bool adjusts);
    // The width at which several lines wrap for the intrinsic size; 0 takes the width layout gave.
    double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    void setPreferredMaxLayoutWidth(double width);

    // Where the text is drawn within bounds, at most `lines` lines (0: any); text is centred vertically.
    virtual Rect textRect(const Rect& bounds, int lines) const;
    // Draws the text in a rectangle; subclasses inset it or draw around it.
    virtual void drawText(GraphicsContext& context, const Rect& rect);

    Size intrinsicContentSize() const override;
    std::optional<Size> intrinsicContentSizeAtWidth(double width) const override;
    Size sizeThatFits(Size size) const override;
    std::optional<double> firstBaselineOffsetFromTop() const override;
    std::optional<double> lastBaselineOffsetFromBottom() const override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void traitCollectionDidChange(const TraitCollection& previous) override;
    std::string debugDetails() const override;

protected:
    void boundsDidChange(const Rect& oldBounds) override;
    bool defaultIsAccessibilityElement() const override { return true; }
    std::optional<std::string> defaultAccessibilityLabel() const override { return text_; }
    AccessibilityTraits defaultAccessibilityTraits() const override;

private:
    // The attributed text to lay out (empty without text), optionally with its fonts scaled.
    AttributedString shownText(double fontScale = 1) const;
    double wrapWidth() const;
    void textChanged();

    std::optional<std::string> text_;
    std::optional<AttributedString> attributed_;
    Font font_;
    Color textColor_;
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    TextAlignment alignment_ = TextAlignment::natural;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::byTruncatingTail;
    bool adjustsFontSize_ = false;
    double minimumScaleFactor_ = 0;
    bool adjustsForCategory_ = false;
    double preferredMaxLayoutWidth_ = 0;
};

} // namespace ui
