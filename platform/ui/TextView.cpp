/*
 * Shows and edits text inside a scroll view, laying it out with pango. A user's edit arrives in
 * replaceByUser, which asks the delegate, changes the text and selection through applyReplacement,
 * marks the view for layout and display, and then reports the change. Layout turns the measured
 * text into the scroll view's content size, and drawing uses the same container width. Text set by
 * code takes a shorter path that asks and tells no delegate. Plain text is always kept in text_;
 * attributed text is an optional companion that a user's edit or setText drops.
 */
#include "ui/TextView.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UnicodeText.h"
#include "ui/PangoSupport.h"
#include "ui/TextMeasurement.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace ui {

namespace {

constexpr double textViewCaretWidth = 2;

// The view's address goes along with the name, so that observers can tell which text view posted.
void post(const char* name, const TextView& view) {
    fnd::NotificationCenter::defaultCenter()->post(name, &view);
}

} // namespace

// --- Delegate defaults

bool TextViewDelegate::implements(Callback callback) const {
    // The view checks this before each text callback it makes, so an overridden method whose
    // callback is missing from implementedCallbacks() is not called.
    return contains(implementedCallbacks(), callback);
}
bool TextViewDelegate::textViewShouldBeginEditing(TextView&) {
    return true;
}
void TextViewDelegate::textViewDidBeginEditing(TextView&) {}
bool TextViewDelegate::textViewShouldEndEditing(TextView&) {
    return true;
}
void TextViewDelegate::textViewDidEndEditing(TextView&) {}
bool TextViewDelegate::textViewShouldChangeTextInRange(TextView&, fnd::Range, const std::string&) {
    return true;
}
void TextViewDelegate::textViewDidChange(TextView&) {}
void TextViewDelegate::textViewDidChangeSelection(TextView&) {}

// --- Text view

std::shared_ptr<TextView> TextView::create(const Rect& frame) {
    return std::make_shared<TextView>(frame);
}

void TextView::setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) {
    // Kept here for the text callbacks and handed to ScrollView as well, for the scrolling ones.
    delegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TextView::setText(std::string text) {
    text_ = std::move(text);
    attributedText_.reset();
    // The old offsets may lie beyond the new text, so an existing selection becomes a caret at its
    // end. Without a selection none is made.
    if (selectedTextRange()) {
        placeCaretAtEnd();
    }
    textDidChange();
}

AttributedString TextView::attributedText() const {
    // Stored attributed text is returned as it is; the view's font, colour and alignment apply to
    // plain text only.
    if (attributedText_) {
        return *attributedText_;
    }
    TextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = textColor_;
    ParagraphStyle style;
    style.alignment = alignment_;
    attributes.paragraphStyle = style;
    return AttributedString(text_, attributes);
}

void TextView::setAttributedText(const AttributedString& text) {
    setText(text.string());
    // Must follow setText, which resets attributedText_.
    attributedText_ = text;
}

void TextView::setFont(Font font) {
    font_ = std::move(font);
    textDidChange();
}

void TextView::setTextColor(Color color) {
    textColor_ = color;
    // Colour moves no glyph, so a redraw is enough; a new font also needs a new measurement.
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    // The delegate may refuse to end editing here, but replaceByUser checks editable_ itself, so
    // further edits are turned down even then.
    if (!editable && isFirstResponder()) {
        resignFirstResponder();
    }
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
    containerInset_ = inset;
    // The inset changes the width the text wraps at, and with it the height, so it is handled like
    // a change of text.
    textDidChange();
}

void TextView::setScrollEnabled(bool enabled) {
    ScrollView::setScrollEnabled(enabled);
    // Scrolling decides whether the view has an intrinsic height at all, see intrinsicContentSize.
    invalidateIntrinsicContentSize();
}

void TextView::textDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

// --- Editing

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder() || !window()) {
        return false;
    }
    // Keeps the view alive to the end of the method, even if a callback lets go of the last other
    // reference.
    auto self = shared_from_this();
    auto d = textViewDelegate();
    if (d && d->implements(TextViewDelegate::Callback::shouldBeginEditing) && !d->textViewShouldBeginEditing(*this)) {
        return false;
    }
    if (!ScrollView::becomeFirstResponder()) {
        return false;
    }
    // Set before the delegate hears of it, so that didBeginEditing already finds a caret to read
    // or move.
    editing_ = true;
    placeCaretAtEnd();
    if (d && d->implements(TextViewDelegate::Callback::didBeginEditing)) {
        d->textViewDidBeginEditing(*this);
    }
    post(textDidBeginEditingNotification, *this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) {
        return ScrollView::resignFirstResponder();
    }
    auto self = shared_from_this();
    auto d = textViewDelegate();
    // A forced resignation skips the question, as the delegate could otherwise hold it up.
    if (!isResigningByForce() && d && d->implements(TextViewDelegate::Callback::shouldEndEditing) &&
        !d->textViewShouldEndEditing(*this)) {
        return false;
    }
    ScrollView::resignFirstResponder();
    editing_ = false;
    // Cleared without selectionDidChange: the end of editing is reported by the two calls below
    // instead.
    placeSelection(std::nullopt);
    if (d && d->implements(TextViewDelegate::Callback::didEndEditing)) {
        d->textViewDidEndEditing(*this);
    }
    post(textDidEndEditingNotification, *this);
    return true;
}

bool TextView::replaceByUser(fnd::Range range, const std::string& replacement) {
    if (!editable_) {
        return false;
    }
    auto self = shared_from_this();
    auto d = textViewDelegate();
    if (d && d->implements(TextViewDelegate::Callback::shouldChangeText) &&
        !d->textViewShouldChangeTextInRange(*this, range, replacement)) {
        return false;
    }
    // False for a range that does not fit the text, in which case nothing has changed and nothing
    // is reported.
    if (!applyReplacement(range, replacement)) {
        return false;
    }
    textDidChange();
    // applyReplacement sets the selection silently, so it is reported here, once text and caret
    // agree. The delegate hears of the selection first, then of the text, and the notification
    // comes last.
    selectionDidChange();
    if (d && d->implements(TextViewDelegate::Callback::didChange)) {
        d->textViewDidChange(*this);
    }
    post(textDidChangeNotification, *this);
    return true;
}

void TextView::storeEditedText(std::string text) {
    text_ = std::move(text);
    attributedText_.reset();
}

void TextView::selectionDidChange() {
    auto d = textViewDelegate();
    if (d && d->implements(TextViewDelegate::Callback::didChangeSelection)) {
        d->textViewDidChangeSelection(*this);
    }
}

// --- Geometry

double TextView::containerWidth(double width) const {
    // Insets wider than the view give 0, not a negative width; measureText and drawText take 0 as
    // one line per paragraph.
    return std::max(0.0, width - containerInset_.left - containerInset_.right - 2 * lineFragmentPadding);
}

Rect TextView::caretRect(TextPosition position) const {
    double width = containerWidth(bounds().size.width);
    detail::GObjectPtr<PangoLayout> layout(pango_layout_new(detail::pangoContext()));
    pango_layout_set_text(layout.get(), text_.data(), static_cast<int>(text_.size()));
    pango_layout_set_font_description(layout.get(), detail::pangoFontDescription(font_).get());
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    // measureText adds the font's leading to each line; the same spacing here keeps the caret
    // level with the drawn lines.
    pango_layout_set_spacing(layout.get(), static_cast<int>(std::lround(font_.leading() * PANGO_SCALE)));
    if (width > 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(std::lround(width * PANGO_SCALE)));
    }
    std::size_t offset = std::min(position.offset, fnd::utf16Length(text_));
    // Pango counts in UTF-8 bytes, positions in UTF-16 units, so the text before the caret is cut
    // out and its bytes counted: after a single "é", offset 1 becomes byte 2. If no such part can
    // be cut, the caret goes to the end.
    std::size_t byteIndex = fnd::substring(text_, {0, offset}).value_or(text_).size();
    PangoRectangle place;
    pango_layout_index_to_pos(layout.get(), static_cast<int>(byteIndex), &place);
    double x = detail::fromPangoUnits(place.x);
    double y = detail::fromPangoUnits(place.y);
    if (byteIndex == text_.size() && !text_.empty() && text_.back() == '\n') {
        // After a final line break the caret sits on the empty line below.
        x = 0;
        y = measureText(text_, font_, width).size.height;
    }
    return {containerInset_.left + lineFragmentPadding + x, containerInset_.top + y, textViewCaretWidth,
            font_.lineHeight()};
}

Size TextView::sizeThatFits(Size size) const {
    // A width of 0 or less means the current one; the height asked for is ignored.
    double width = size.width > 0 ? size.width : bounds().size.width;
    // Empty text measures 0 high, so one line's height is the minimum and leaves room for the
    // caret.
    double textHeight = std::max(font_.lineHeight(), measureText(attributedText(), containerWidth(width)).size.height);
    return {width, textHeight + containerInset_.top + containerInset_.bottom};
}

Size TextView::intrinsicContentSize() const {
    if (isScrollEnabled()) {
        // A scrolling view takes whatever size it is given, since its text can scroll; otherwise
        // the height follows the text at the current width.
        return {noIntrinsicMetric, noIntrinsicMetric};
    }
    return {noIntrinsicMetric, sizeThatFits({bounds().size.width, 0}).height};
}

std::optional<Size> TextView::intrinsicContentSizeAtWidth(double width) const {
    if (isScrollEnabled()) {
        return std::nullopt;
    }
    // At least 1, because sizeThatFits would replace a width of 0 by the current bounds.
    return Size{noIntrinsicMetric, sizeThatFits({std::max(width, 1.0), 0}).height};
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    Size fitted = sizeThatFits({bounds().size.width, 0});
    // Set only when it differs, so a layout pass with unchanged text leaves the content size
    // alone.
    if (fitted != contentSize()) {
        setContentSize(fitted);
    }
}

void TextView::draw(GraphicsContext& context, const Rect& rect) {
    ScrollView::draw(context, rect);
    // Origin and width match those in caretRect; change them together, or the caret drifts from
    // the text.
    drawText(context, attributedText(), {containerInset_.left + lineFragmentPadding, containerInset_.top},
             containerWidth(bounds().size.width));
}

std::string TextView::debugDetails() const {
    return fmt::format("text=\"{}\"", text_);
}

} // namespace ui
