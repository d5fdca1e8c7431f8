#pragma once

#include "ui/AttributedString.h"
#include "ui/Color.h"
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/OptionSet.h"
#include "ui/TextInput.h"
#include "ui/TextInputTraits.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class TextField;

// The text-field delegate contract. Every callback is optional: a delegate tells which ones it implements (all,
// unless it says otherwise), and the field calls only those, answering the platform's default (yes) for the rest.
class TextFieldDelegate {
public:
    enum class Callback : unsigned {
        none = 0,
        shouldBeginEditing = 1u << 0,
        didBeginEditing = 1u << 1,
        shouldEndEditing = 1u << 2,
        didEndEditing = 1u << 3,
        shouldChangeCharacters = 1u << 4,
        shouldClear = 1u << 5,
        shouldReturn = 1u << 6,
        didChangeSelection = 1u << 7,
        all = 0xFFu,
    };

    virtual ~TextFieldDelegate() = default;
    virtual Callback implementedCallbacks() const { return Callback::all; }
    bool implements(Callback callback) const;

    virtual bool textFieldShouldBeginEditing(TextField& field);
    virtual void textFieldDidBeginEditing(TextField& field);
    virtual bool textFieldShouldEndEditing(TextField& field);
    virtual void textFieldDidEndEditing(TextField& field);
    // A refusal leaves the text as the delegate left it: it may have edited the text and caret itself.
    virtual bool textFieldShouldChangeCharactersInRange(TextField& field, fnd::Range range,
                                                        const std::string& replacement);
    virtual bool textFieldShouldClear(TextField& field);
    virtual bool textFieldShouldReturn(TextField& field);
    virtual void textFieldDidChangeSelection(TextField& field);
};
template <> struct IsOptionSet<TextFieldDelegate::Callback> : std::true_type {};

enum class TextFieldBorderStyle { none, line, bezel, roundedRect };
// When the clear button or a side view shows.
enum class TextFieldViewMode { never, whileEditing, unlessEditing, always };

// A one-line editable text. Typing goes through the delegate in the platform's order; edits by the user send
// editing-changed and post the did-change notification, text set by code does neither. Editing begins when it
// becomes first responder and ends when it resigns, with the delegate's consent, the editing events and the
// begin/end notifications (object: the field). Positions are UTF-16 offsets.
class TextField : public fnd::Subclass<TextField, Control>, public TextInputTraitsHolder, public TextInput {
public:
    static constexpr const char* textDidBeginEditingNotification = "TextFieldTextDidBeginEditingNotification";
    static constexpr const char* textDidChangeNotification = "TextFieldTextDidChangeNotification";
    static constexpr const char* textDidEndEditingNotification = "TextFieldTextDidEndEditingNotification";

    static void describe(fnd::ClassBuilder<TextField>& builder) { builder.name("TextField"); }
    static std::shared_ptr<TextField> create(const Rect& frame = {});
    TextField() = default;
    explicit TextField(const Rect& frame) : Subclass(frame) {}

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly.
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { delegate_ = delegate; }
    bool delegateImplements(TextFieldDelegate::Callback callback) const;

    // --- Text
    const std::string& text() const { return text_; }
    using TextInput::text;
    // By code: no delegate, no events; a caret moves to the end.
    virtual void setText(std::string text);
    // The text with the field's font and colour, or what was set.
    AttributedString attributedText() const;
    virtual void setAttributedText(const AttributedString& text);
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    virtual void setPlaceholder(std::optional<std::string> placeholder);
    const std::optional<AttributedString>& attributedPlaceholder() const { return attributedPlaceholder_; }
    void setAttributedPlaceholder(std::optional<AttributedString> placeholder);
    const Font& font() const { return font_; }
    virtual void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    TextFieldBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextFieldBorderStyle style);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size) { minimumFontSize_ = size; }
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }

    // --- Clear button and side views
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    // Shown for its mode, and only with text.
    bool isClearButtonShown() const;
    const std::shared_ptr<View>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(TextFieldViewMode mode);

    // --- Input views
    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    std::shared_ptr<View> inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { inputAccessoryView_ = std::move(view); }

    // --- Editing
    bool isEditing() const { return editing_; }
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // What the clear button does when tapped: asks should-clear, then empties the text as a user edit. False when
    // refused or not shown.
    bool clearByUser();
    // What the return key does: asks should-return; on yes sends editing-did-end-on-exit and the primary action,
    // and resigns when a target listens for the former.
    bool returnKeyPressed();

    // --- Geometry (in the field's coordinates)
    virtual Rect borderRect(const Rect& bounds) const;
    virtual Rect textRect(const Rect& bounds) const;
    virtual Rect placeholderRect(const Rect& bounds) const;
    virtual Rect editingRect(const Rect& bounds) const;
    virtual Rect clearButtonRect(const Rect& bounds) const;
    virtual Rect leftViewRect(const Rect& bounds) const;
    virtual Rect rightViewRect(const Rect& bounds) const;
    // A thin rectangle at the position in the text as drawn.
    virtual Rect caretRect(TextPosition position) const;

    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;
    // A tap on the shown clear button clears the field, as a user edit; any other tap starts editing and is then a
    // plain control's.
    void handleTap(Point location) override;

protected:
    // While the field has no text.
    virtual bool showsPlaceholder() const { return text_.empty(); }
    const std::string& editedText() const override { return text_; }
    bool replaceByUser(fnd::Range range, const std::string& replacement) override;
    void selectionDidChange() override;
    void storeEditedText(std::string text) override;

private:
    bool shows(TextFieldViewMode mode) const;
    // The text as drawn: bullets for secure entry.
    std::string displayedText() const;
    double horizontalInset() const;
    void textChangedByUser();

    std::weak_ptr<TextFieldDelegate> delegate_;
    std::string text_;
    std::optional<AttributedString> attributedText_;
    std::optional<std::string> placeholder_;
    std::optional<AttributedString> attributedPlaceholder_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::label();
    TextAlignment alignment_ = TextAlignment::natural;
    TextFieldBorderStyle borderStyle_ = TextFieldBorderStyle::none;
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    bool clearsOnBeginEditing_ = false;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::never;
    std::shared_ptr<View> leftView_;
    std::shared_ptr<View> rightView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::never;
    TextFieldViewMode rightViewMode_ = TextFieldViewMode::never;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> inputAccessoryView_;
    bool editing_ = false;
};

} // namespace ui
