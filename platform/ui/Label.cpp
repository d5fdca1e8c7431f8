/*
 * Measures and draws text through one builder, shownText, which lays the label's settings under
 * the runs of attributed text. Sizes, baselines and the font scale are worked out from that string
 * on each call; the label stores no measurement. Setters that can change the size go through
 * textChanged, while colour, alignment and the like only ask for a redraw. Drawing settles the
 * font scale first, then the vertical position, then how many lines fit. text_ holds the
 * characters for plain and attributed text alike, and attributed_ is set only for the second.
 */
#include "ui/Label.h"

#include "ui/TextMeasurement.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace ui {

namespace {

constexpr double unlimited = std::numeric_limits<double>::infinity();

AttributedString scaledFonts(const AttributedString& text, double scale) {
    AttributedString result;
    for (const auto& run : text.runs()) {
        TextAttributes attributes = run.attributes;
        if (attributes.font) {
            attributes.font = attributes.font->withSize(attributes.font->pointSize() * scale);
        }
        result.append(AttributedString(text.string().substr(run.location, run.length), attributes));
    }
    return result;
}

} // namespace

std::shared_ptr<Label> Label::create(std::optional<std::string> text) {
    auto label = std::make_shared<Label>();
    label->setText(std::move(text));
    return label;
}

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : Subclass(frame), font_(Font::systemFont(17)), textColor_(Color::label()) {
    setUserInteractionEnabled(false);
}

// --- Text and its settings

void Label::setText(std::optional<std::string> text) {
    text_ = std::move(text);
    // Without this, shownText would go on using the old attributed runs instead of the new plain
    // text.
    attributed_.reset();
    textChanged();
}

std::optional<AttributedString> Label::attributedText() const {
    if (!text_) {
        return std::nullopt;
    }
    return shownText();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    // The characters are copied out before the next line moves the attributed text away.
    text_ = text ? std::optional<std::string>(text->string()) : std::nullopt;
    attributed_ = std::move(text);
    textChanged();
}

void Label::setFont(Font font) {
    font_ = std::move(font);
    textChanged();
}

void Label::setTextColor(Color color) {
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(std::optional<Color> color) {
    highlightedTextColor_ = std::move(color);
    setNeedsDisplay();
}

void Label::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
    numberOfLines_ = std::max(0, lines);
    textChanged();
}

void Label::setLineBreakMode(LineBreakMode mode) {
    lineBreakMode_ = mode;
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjustsFontSize_ = adjusts;
    setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor) {
    minimumScaleFactor_ = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

void Label::setAdjustsFontForContentSizeCategory(bool adjusts) {
    adjustsForCategory_ = adjusts;
    // Turning the setting on applies the current text size at once; later changes arrive through
    // traitCollectionDidChange. Turning it off leaves the font alone.
    if (adjusts && font_.descriptor().textStyle()) {
        setFont(Font::preferredFont(*font_.descriptor().textStyle(), traitCollection()));
    }
}

void Label::setPreferredMaxLayoutWidth(double width) {
    preferredMaxLayoutWidth_ = std::max(0.0, width);
    invalidateIntrinsicContentSize();
}

void Label::textChanged() {
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

AttributedString Label::shownText(double fontScale) const {
    if (!text_ || text_->empty()) {
        return {};
    }
    TextAttributes base;
    base.font = font_;
    Color color = highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
    // The dimming touches the label's own colour only: a run with its own foreground colour keeps
    // it when merged below.
    base.foregroundColor = enabled_ ? color : color.withAlphaComponent(0.35);
    base.paragraphStyle = ParagraphStyle{.alignment = alignment_};
    AttributedString text;
    if (attributed_) {
        for (const auto& run : attributed_->runs()) {
            text.append(
                AttributedString(attributed_->string().substr(run.location, run.length), base.merged(run.attributes)));
        }
    } else {
        text = AttributedString(*text_, base);
    }
    return fontScale == 1 ? text : scaledFonts(text, fontScale);
}

// --- Sizes and drawing

double Label::wrapWidth() const {
    // A preferred width beats the laid-out one; while the bounds have no width yet, the text is
    // taken as unwrapped.
    if (numberOfLines_ == 1) {
        return unlimited;
    }
    if (preferredMaxLayoutWidth_ > 0) {
        return preferredMaxLayoutWidth_;
    }
    return bounds().width() > 0 ? bounds().width() : unlimited;
}

Rect Label::textRect(const Rect& bounds, int lines) const {
    double width = lines == 1 || !std::isfinite(bounds.width()) ? 0 : bounds.width();
    TextMetrics metrics = measureText(shownText(), width, lines);
    Size size{std::ceil(metrics.size.width), std::ceil(metrics.size.height)};
    if (std::isfinite(bounds.width())) {
        size.width = std::min(size.width, bounds.width());
    }
    if (std::isfinite(bounds.height())) {
        size.height = std::min(size.height, bounds.height());
    }
    return Rect(bounds.origin, size);
}

Size Label::intrinsicContentSize() const {
    return textRect(Rect(0, 0, wrapWidth(), unlimited), numberOfLines_).size;
}

std::optional<Size> Label::intrinsicContentSizeAtWidth(double width) const {
    if (numberOfLines_ == 1 || preferredMaxLayoutWidth_ > 0) {
        return std::nullopt;
    }
    return textRect(Rect(0, 0, width > 0 ? width : unlimited, unlimited), numberOfLines_).size;
}

Size Label::sizeThatFits(Size size) const {
    double width = size.width > 0 && numberOfLines_ != 1 ? size.width : unlimited;
    return textRect(Rect(0, 0, width, unlimited), numberOfLines_).size;
}

std::optional<double> Label::firstBaselineOffsetFromTop() const {
    TextMetrics metrics = measureText(shownText(), numberOfLines_ == 1 ? 0 : wrapWidth(), numberOfLines_);
    if (metrics.lineCount == 0) {
        return font_.ascender();
    }
    return metrics.firstBaseline;
}

std::optional<double> Label::lastBaselineOffsetFromBottom() const {
    TextMetrics metrics = measureText(shownText(), numberOfLines_ == 1 ? 0 : wrapWidth(), numberOfLines_);
    if (metrics.lineCount == 0) {
        return -font_.descender();
    }
    // Taken from the rounded height, as textRect returns it: text 20.3 high with its last baseline
    // at 16 gives 21 - 16 = 5.
    return std::ceil(metrics.size.height) - metrics.lastBaseline;
}

double Label::actualScaleFactor() const {
    if (!adjustsFontSize_ || numberOfLines_ != 1 || bounds().width() <= 0) {
        return 1;
    }
    const double room = bounds().width();
    double width = measureText(shownText(), 0, 1).size.width;
    if (width <= room) {
        return 1;
    }
    // Glyph widths do not scale exactly with the font (hinting, rounding): the scaled text is measured again, so that
    // a text shrunk to fit is not cut by its last fraction of a point.
    double scale = std::max(minimumScaleFactor_, room / width);
    // Each try corrects by the measured excess: with 100 points of room and a width of 125 the
    // scale starts at 0.8, and if that text measures 101 it becomes 0.8 * 100 / 101 - 0.001, about
    // 0.791. Four tries bound the cost, and at the minimum scale the text may stay too wide.
    for (int tries = 0; tries < 4 && scale > minimumScaleFactor_; ++tries) {
        double scaled = measureText(shownText(scale), 0, 1).size.width;
        if (scaled <= room) {
            break;
        }
        scale = std::max(minimumScaleFactor_, scale * room / scaled - 0.001);
    }
    return scale;
}

void Label::drawText(GraphicsContext& context, const Rect& rect) {
    double scale = actualScaleFactor();
    AttributedString text = shownText(scale);
    if (text.length() == 0) {
        return;
    }
    TextMetrics metrics = measureText(text, numberOfLines_ == 1 ? 0 : rect.width(), numberOfLines_);
    // The cap makes text taller than the rectangle start at its top edge; text 20 high in a
    // rectangle 50 high starts 15 down.
    double height = std::min(metrics.size.height, rect.height());
    double top = rect.minY() + (rect.height() - height) / 2;
    int lines = numberOfLines_;
    if (lines == 0 && metrics.size.height > rect.height() && metrics.lineCount > 0) {
        // As many whole lines as fit, the last one cut with an ellipsis.
        lines = std::max(1, int(rect.height() / (metrics.size.height / metrics.lineCount)));
    }
    ui::drawText(context, text, Point{rect.minX(), top}, rect.width(), lines);
}

void Label::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    // Position and scale follow from the whole bounds, so the rectangle passed in is not used:
    // laying out in a part would move the text.
    drawText(context, bounds());
}

void Label::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    // Only a font made for a text style can be rebuilt, and the comparison keeps other trait
    // changes from invalidating the size.
    if (adjustsForCategory_ && font_.descriptor().textStyle() &&
        previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) {
        setFont(Font::preferredFont(*font_.descriptor().textStyle(), traitCollection()));
    }
}

void Label::boundsDidChange(const Rect& oldBounds) {
    View::boundsDidChange(oldBounds);
    // Several lines without a preferred width wrap at the width layout gives.
    if (numberOfLines_ != 1 && preferredMaxLayoutWidth_ == 0 && oldBounds.width() != bounds().width()) {
        invalidateIntrinsicContentSize();
    }
    // Needed for height changes too, since the text is centred vertically and cut to the lines
    // that fit.
    setNeedsDisplay();
}

AccessibilityTraits Label::defaultAccessibilityTraits() const {
    return enabled_ ? AccessibilityTraits::staticText
                    : AccessibilityTraits::staticText | AccessibilityTraits::notEnabled;
}

std::string Label::debugDetails() const {
    return text_ ? fmt::format("text=\"{}\"", *text_) : std::string{};
}

} // namespace ui
