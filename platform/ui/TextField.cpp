/*
 * Keeps the text, caret, side views and clear button of a one-line field in step, and draws them.
 * User edits arrive through replaceByUser or clearByUser, which ask the delegate first, change the
 * text and then report it through textChangedByUser; setText changes the text without reporting.
 * The editing_ flag follows first responder status and, with the view modes, decides what is
 * shown. The geometry methods build on one another, so layout, drawing, the caret and tap handling
 * all work from the same rectangles.
 */
#include "ui/TextField.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UnicodeText.h"
#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"
#include "ui/TextMeasurement.h"

#include <algorithm>
#include <fmt/format.h>

namespace ui {

namespace {

// The clear button is a square of this side, kept clearButtonMargin away from whatever lies to its
// right.
constexpr double clearButtonSide = 19;
constexpr double clearButtonMargin = 6;
constexpr double caretWidth = 2;

void post(const char* name, const TextField& field) {
    fnd::NotificationCenter::defaultCenter()->post(name, &field);
}

} // namespace

// --- Delegate defaults

bool TextFieldDelegate::implements(Callback callback) const {
    return contains(implementedCallbacks(), callback);
}

// implementedCallbacks reports all by default, so the field also calls the methods a delegate has
// not overridden. These bodies answer for them: yes to the questions, nothing for the reports.
bool TextFieldDelegate::textFieldShouldBeginEditing(TextField&) {
    return true;
}
void TextFieldDelegate::textFieldDidBeginEditing(TextField&) {}
bool TextFieldDelegate::textFieldShouldEndEditing(TextField&) {
    return true;
}
void TextFieldDelegate::textFieldDidEndEditing(TextField&) {}
bool TextFieldDelegate::textFieldShouldChangeCharactersInRange(TextField&, fnd::Range, const std::string&) {
    return true;
}
bool TextFieldDelegate::textFieldShouldClear(TextField&) {
    return true;
}
bool TextFieldDelegate::textFieldShouldReturn(TextField&) {
    return true;
}
void TextFieldDelegate::textFieldDidChangeSelection(TextField&) {}

// --- Text field

std::shared_ptr<TextField> TextField::create(const Rect& frame) {
    return std::make_shared<TextField>(frame);
}

bool TextField::delegateImplements(TextFieldDelegate::Callback callback) const {
    // Locked once into a local, so the delegate cannot go away between the null check and the
    // call.
    auto d = delegate();
    return d && d->implements(callback);
}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    // Plain text replaces any styled string; otherwise attributedText() would go on returning the
    // old one.
    attributedText_.reset();
    // The old offsets may lie past the end of the new text, so an existing caret or selection is
    // collapsed to the end. Without one, none is created.
    if (selectedTextRange()) {
        placeCaretAtEnd();
    }
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

AttributedString TextField::attributedText() const {
    if (attributedText_) {
        return *attributedText_;
    }
    // Built afresh on each call, so later changes of font or colour show up without touching the
    // stored text.
    TextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = textColor_;
    return AttributedString(text_, attributes);
}

void TextField::setAttributedText(const AttributedString& text) {
    // setText must come first, because it resets attributedText_. In the other order the styled
    // string would be lost at once.
    setText(text.string());
    attributedText_ = text;
}

void TextField::setPlaceholder(std::optional<std::string> placeholder) {
    placeholder_ = std::move(placeholder);
    attributedPlaceholder_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setAttributedPlaceholder(std::optional<AttributedString> placeholder) {
    // The plain copy is kept alongside the styled one because intrinsicContentSize measures it and
    // draw takes its absence to mean that there is no placeholder.
    placeholder_ = placeholder ? std::optional<std::string>(placeholder->string()) : std::nullopt;
    attributedPlaceholder_ = std::move(placeholder);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setFont(Font font) {
    font_ = std::move(font);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setTextColor(Color color) {
    textColor_ = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextFieldBorderStyle style) {
    borderStyle_ = style;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

// --- Clear button and side views

bool TextField::shows(TextFieldViewMode mode) const {
    switch (mode) {
    case TextFieldViewMode::never:
        return false;
    case TextFieldViewMode::whileEditing:
        return editing_;
    case TextFieldViewMode::unlessEditing:
        return !editing_;
    case TextFieldViewMode::always:
        return true;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
    clearButtonMode_ = mode;
    setNeedsLayout();
}

bool TextField::isClearButtonShown() const {
    return !text_.empty() && shows(clearButtonMode_);
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    // The old view is detached before the pointer is replaced, or it would stay on screen with
    // nothing here referring to it. The new view is only attached; layoutSubviews gives it its
    // frame and hidden state.
    if (leftView_) {
        leftView_->removeFromSuperview();
    }
    leftView_ = std::move(view);
    if (leftView_) {
        addSubview(leftView_);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftViewMode_ = mode;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view) {
    if (rightView_) {
        rightView_->removeFromSuperview();
    }
    rightView_ = std::move(view);
    if (rightView_) {
        addSubview(rightView_);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    rightViewMode_ = mode;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

// --- Editing

bool TextField::canBecomeFirstResponder() const {
    return isEnabled();
}

bool TextField::becomeFirstResponder() {
    // Already editing counts as success, and the delegate, events and notification are not
    // repeated.
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder() || !window()) {
        return false;
    }
    // Holds the field alive to the end of the call, since a delegate or action may release the
    // last other reference to it.
    auto self = shared_from_this();
    auto d = delegate();
    if (d && d->implements(TextFieldDelegate::Callback::shouldBeginEditing) && !d->textFieldShouldBeginEditing(*this)) {
        return false;
    }
    if (!Control::becomeFirstResponder()) {
        return false;
    }
    // Set only after both the delegate and the base class have agreed, so a refusal leaves the
    // field's state untouched.
    editing_ = true;
    if (clearsOnBeginEditing_) {
        // Goes through setText, so this clearing asks no should-clear and sends no
        // editing-changed.
        setText({});
    }
    placeCaretAtEnd();
    setNeedsLayout();
    if (d && d->implements(TextFieldDelegate::Callback::didBeginEditing)) {
        d->textFieldDidBeginEditing(*this);
    }
    sendActions(ControlEvents::editingDidBegin);
    post(textDidBeginEditingNotification, *this);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) {
        // The field was not editing, so there is no consent to ask and no end of editing to
        // report.
        return Control::resignFirstResponder();
    }
    auto self = shared_from_this();
    auto d = delegate();
    // A forced resignation skips the question, so the delegate cannot hold on to the focus; it is
    // still told afterwards that editing ended.
    if (!isResigningByForce() && d && d->implements(TextFieldDelegate::Callback::shouldEndEditing) &&
        !d->textFieldShouldEndEditing(*this)) {
        return false;
    }
    Control::resignFirstResponder();
    // The state is settled before anyone is told, so the delegate, the targets and the observers,
    // called in that order, see isEditing() as false.
    editing_ = false;
    placeSelection(std::nullopt);
    setNeedsLayout();
    if (d && d->implements(TextFieldDelegate::Callback::didEndEditing)) {
        d->textFieldDidEndEditing(*this);
    }
    sendActions(ControlEvents::editingDidEnd);
    post(textDidEndEditingNotification, *this);
    return true;
}

bool TextField::replaceByUser(fnd::Range range, const std::string& replacement) {
    auto self = shared_from_this();
    auto d = delegate();
    // Asked before anything changes. On a refusal nothing is restored or reported here, which
    // leaves standing whatever the delegate did to the text itself.
    if (d && d->implements(TextFieldDelegate::Callback::shouldChangeCharacters) &&
        !d->textFieldShouldChangeCharactersInRange(*this, range, replacement)) {
        return false;
    }
    if (!applyReplacement(range, replacement)) {
        return false;
    }
    // The text change is reported before the selection change, and neither is reported if the
    // replacement failed.
    textChangedByUser();
    selectionDidChange();
    return true;
}

void TextField::textChangedByUser() {
    // Layout is needed as well as drawing: going from empty to non-empty text can show the clear
    // button, which hides the right view.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
    sendActions(ControlEvents::editingChanged);
    post(textDidChangeNotification, *this);
}

void TextField::storeEditedText(std::string text) {
    // Stores without reporting; replaceByUser sends the events. Styling set through
    // setAttributedText is lost at the first edit, and the text falls back to the field's font and
    // colour.
    text_ = std::move(text);
    attributedText_.reset();
}

void TextField::selectionDidChange() {
    auto d = delegate();
    if (d && d->implements(TextFieldDelegate::Callback::didChangeSelection)) {
        d->textFieldDidChangeSelection(*this);
    }
}

bool TextField::clearByUser() {
    if (!isClearButtonShown()) {
        return false;
    }
    auto self = shared_from_this();
    auto d = delegate();
    // Only should-clear is asked here. The edit does not pass through replaceByUser, so
    // should-change-characters is not consulted.
    if (d && d->implements(TextFieldDelegate::Callback::shouldClear) && !d->textFieldShouldClear(*this)) {
        return false;
    }
    text_.clear();
    attributedText_.reset();
    // Comes after the text is emptied, so that the end is offset 0. A field that is not editing
    // gets no caret.
    if (editing_) {
        placeCaretAtEnd();
    }
    textChangedByUser();
    return true;
}

void TextField::handleTap(Point location) {
    if (isClearButtonShown() && clearButtonRect(bounds()).contains(location)) {
        auto self = shared_from_this();
        // Editing starts before the text is cleared, so a refusal to begin editing also leaves the
        // text alone. If clearsOnBeginEditing_ has already emptied it, clearByUser finds no button
        // shown and returns false.
        if (isFirstResponder() || becomeFirstResponder()) {
            clearByUser();
        }
        return;
    }
    // Anywhere else a finger starts editing.
    if (!isFirstResponder()) {
        // The result is ignored on purpose: the tap goes on to the control even when editing was
        // refused.
        becomeFirstResponder();
    }
    Control::handleTap(location);
}

bool TextField::returnKeyPressed() {
    auto self = shared_from_this();
    auto d = delegate();
    if (d && d->implements(TextFieldDelegate::Callback::shouldReturn) && !d->textFieldShouldReturn(*this)) {
        return false;
    }
    // Read before the actions are sent, because a handler may add or remove targets and so change
    // the answer.
    bool resigns = contains(allControlEvents(), ControlEvents::editingDidEndOnExit);
    sendActions(ControlEvents::editingDidEndOnExit);
    sendActions(ControlEvents::primaryActionTriggered);
    if (resigns) {
        // The delegate may still refuse to end editing; the key press counts as handled either
        // way.
        resignFirstResponder();
    }
    return true;
}

// --- Geometry

double TextField::horizontalInset() const {
    // Applied on each side by textRect and twice by intrinsicContentSize, so both must keep using
    // this one value for text to fit its natural size.
    switch (borderStyle_) {
    case TextFieldBorderStyle::none:
        return 0;
    case TextFieldBorderStyle::line:
    case TextFieldBorderStyle::bezel:
        return 2;
    case TextFieldBorderStyle::roundedRect:
        return 7;
    }
    return 0;
}

Rect TextField::borderRect(const Rect& bounds) const {
    return bounds;
}

Rect TextField::leftViewRect(const Rect& bounds) const {
    if (!leftView_) {
        return {};
    }
    // The size is the view's own and only the position is computed: a view 20 high in a field 34
    // high sits at y = 7.
    Size size = leftView_->frame().size;
    return {bounds.origin.x, bounds.origin.y + (bounds.size.height - size.height) / 2, size.width, size.height};
}

Rect TextField::rightViewRect(const Rect& bounds) const {
    if (!rightView_) {
        return {};
    }
    Size size = rightView_->frame().size;
    return {bounds.origin.x + bounds.size.width - size.width, bounds.origin.y + (bounds.size.height - size.height) / 2,
            size.width, size.height};
}

Rect TextField::clearButtonRect(const Rect& bounds) const {
    // In a field 200 by 34 with no right view, the right edge is 200 - 6 = 194, so the button
    // starts at x = 194 - 19 = 175 and y = (34 - 19) / 2 = 7.5.
    double right = bounds.origin.x + bounds.size.width - clearButtonMargin;
    if (rightView_ && shows(rightViewMode_)) {
        right -= rightView_->frame().size.width;
    }
    return {right - clearButtonSide, bounds.origin.y + (bounds.size.height - clearButtonSide) / 2, clearButtonSide,
            clearButtonSide};
}

Rect TextField::textRect(const Rect& bounds) const {
    double left = bounds.origin.x + horizontalInset();
    double right = bounds.origin.x + bounds.size.width - horizontalInset();
    if (leftView_ && shows(leftViewMode_)) {
        // The larger of inset and view edge wins; they are not added. With a rounded border, a
        // left view 30 wide starts the text at 30, not 37.
        left = std::max(left, leftViewRect(bounds).origin.x + leftView_->frame().size.width);
    }
    if (isClearButtonShown()) {
        // clearButtonRect already allows for a right view, so the button alone sets the limit. A
        // rounded field 200 wide with no side views gets min(193, 175) = 175, leaving 175 - 7 =
        // 168 for the text.
        right = std::min(right, clearButtonRect(bounds).origin.x);
    } else if (rightView_ && shows(rightViewMode_)) {
        right = std::min(right, rightViewRect(bounds).origin.x);
    }
    // Side views wider than the field would make the difference negative, so the width stops at
    // zero.
    return {left, bounds.origin.y, std::max(0.0, right - left), bounds.size.height};
}

Rect TextField::placeholderRect(const Rect& bounds) const {
    return textRect(bounds);
}

Rect TextField::editingRect(const Rect& bounds) const {
    return textRect(bounds);
}

std::string TextField::displayedText() const {
    if (!isSecureTextEntry()) {
        return text_;
    }
    std::string bullets;
    // One bullet for each character, not for each byte or UTF-16 unit. caretRect relies on this
    // match.
    for (std::size_t i = 0, n = fnd::characterCount(text_); i < n; ++i) {
        bullets += "\u2022";
    }
    return bullets;
}

Rect TextField::caretRect(TextPosition position) const {
    Rect area = editing_ ? editingRect(bounds()) : textRect(bounds());
    std::string shown = displayedText();
    // A position past the end is treated as the end.
    std::size_t offset = std::min(position.offset, fnd::utf16Length(text_));
    // Each bullet takes three bytes in UTF-8, so the character index is multiplied by 3: after two
    // plain letters the prefix is 6 bytes, or two bullets. An offset with no character index puts
    // the caret at the start for secure text, while an offset that cannot be cut puts it at the
    // end for plain text.
    std::string before = isSecureTextEntry()
                             ? shown.substr(0, fnd::characterIndexAtUtf16Offset(text_, offset).value_or(0) * 3)
                             : fnd::substring(text_, {0, offset}).value_or(text_);
    double full = measureText(shown, font_).size.width;
    double prefix = measureText(before, font_).size.width;
    // In an area 100 wide, text 60 wide is shifted by 20 when centred and by 40 when
    // right-aligned. Text wider than the area gives a negative shift, which is raised to zero
    // below so that the caret counts from the left edge.
    double shift = 0;
    if (alignment_ == TextAlignment::center) {
        shift = (area.size.width - full) / 2;
    } else if (alignment_ == TextAlignment::right) {
        shift = area.size.width - full;
    }
    double height = font_.lineHeight();
    return {area.origin.x + std::max(0.0, shift) + prefix, area.origin.y + (area.size.height - height) / 2, caretWidth,
            height};
}

Size TextField::intrinsicContentSize() const {
    // Both branches yield a temporary string, which the const reference keeps alive to the end of
    // the method.
    const std::string& sample = text_.empty() ? placeholder_.value_or(std::string{}) : displayedText();
    double width = measureText(sample, font_).size.width + 2 * horizontalInset();
    // Counted for every mode except never, even while the view is hidden, so this part of the
    // width does not jump when editing begins or ends.
    if (leftView_ && leftViewMode_ != TextFieldViewMode::never) {
        width += leftView_->frame().size.width;
    }
    if (rightView_ && rightViewMode_ != TextFieldViewMode::never) {
        width += rightView_->frame().size.width;
    }
    double height = font_.lineHeight();
    // With a line height of 20, a rounded field is 34 high, a line or bezel field 24, and a
    // borderless one 20.
    if (borderStyle_ == TextFieldBorderStyle::roundedRect) {
        height += 14;
    } else if (borderStyle_ != TextFieldBorderStyle::none) {
        height += 4;
    }
    return {width, height};
}

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    if (leftView_) {
        // The frame is set even while the view is hidden. leftViewRect reads the size back from
        // the current frame, so repeated layout moves the view without resizing it.
        leftView_->setHidden(!shows(leftViewMode_));
        leftView_->setFrame(leftViewRect(bounds()));
    }
    if (rightView_) {
        // The clear button takes precedence: the right view stays hidden for as long as the button
        // is shown, whatever its own mode says.
        rightView_->setHidden(!shows(rightViewMode_) || isClearButtonShown());
        rightView_->setFrame(rightViewRect(bounds()));
    }
}

void TextField::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    if (borderStyle_ != TextFieldBorderStyle::none) {
        context.setStrokeColor(Color::rgba(0.8, 0.8, 0.8));
        context.stroke(borderStyle_ == TextFieldBorderStyle::roundedRect
                           ? *BezierPath::roundedRect(borderRect(bounds()), 5)
                           : *BezierPath::rect(borderRect(bounds())));
    }
    if (isClearButtonShown()) {
        // A grey disc with a cross cut out of it.
        Rect disc = clearButtonRect(bounds());
        // Saved so that the colours and line width set for the button do not carry over into the
        // text drawn after it.
        context.saveGState();
        context.setFillColor(Color::tertiaryLabel());
        context.fill(*BezierPath::ovalIn(disc));
        auto cross = BezierPath::create();
        // For the 19-point disc this is 3.42, so each stroke of the cross spans 6.84 points across
        // and down, centred in the disc.
        double arm = disc.width() * 0.18;
        Point centre{disc.midX(), disc.midY()};
        cross->moveTo({centre.x - arm, centre.y - arm});
        cross->addLineTo({centre.x + arm, centre.y + arm});
        cross->moveTo({centre.x + arm, centre.y - arm});
        cross->addLineTo({centre.x - arm, centre.y + arm});
        // The cross is painted in the field's background colour, not cut through, so it looks like
        // a hole only against that colour. With no background set, the system background stands
        // in.
        context.setStrokeColor(backgroundColor().value_or(Color::systemBackground()));
        context.setLineWidth(1.5);
        context.stroke(*cross);
        context.restoreGState();
    }
    // The text must be empty whatever showsPlaceholder() answers, so an override can suppress the
    // placeholder but not lay it over text.
    bool placeholder = text_.empty() && showsPlaceholder();
    Rect area = placeholder ? placeholderRect(bounds()) : textRect(bounds());
    AttributedString shown;
    if (placeholder) {
        if (!placeholder_) {
            return;
        }
        TextAttributes attributes;
        attributes.font = font_;
        attributes.foregroundColor = Color::placeholderText();
        shown = attributedPlaceholder_ ? *attributedPlaceholder_ : AttributedString(*placeholder_, attributes);
    } else if (isSecureTextEntry()) {
        // Built from the bullets and never from attributedText(), which would put the real
        // characters on screen.
        TextAttributes attributes;
        attributes.font = font_;
        attributes.foregroundColor = textColor_;
        shown = AttributedString(displayedText(), attributes);
    } else {
        shown = attributedText();
    }
    // The same vertical centring as in caretRect; change both together or the caret will no longer
    // line up with the text.
    double height = font_.lineHeight();
    drawText(context, shown, {area.origin.x, area.origin.y + (area.size.height - height) / 2}, area.size.width, 1);
}

std::string TextField::debugDetails() const {
    // Secure text appears as bullets, so debug output gives away its length but not its
    // characters.
    return fmt::format("text=\"{}\"", isSecureTextEntry() ? displayedText() : text_);
}

} // namespace ui
