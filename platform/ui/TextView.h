#pragma once

#include "ui/AttributedString.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/OptionSet.h"
#include "ui/ScrollView.h"
#include "ui/TextInput.h"
#include "ui/TextInputTraits.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class TextView;

// The text-view delegate contract (a scroll-view delegate too). Every callback is optional, as for text fields:
// the delegate tells which it implements (all unless it says otherwise) and only those are called.
class TextViewDelegate : public ScrollViewDelegate {
public:
    enum class Callback : unsigned {
        none = 0,
        shouldBeginEditing = 1u << 0,
        didBeginEditing = 1u << 1,
        shouldEndEditing = 1u << 2,
        didEndEditing = 1u << 3,
        shouldChangeText = 1u << 4,
        didChange = 1u << 5,
        didChangeSelection = 1u << 6,
        all = 0xFFu,
    };

    virtual Callback implementedCallbacks() const { return Callback::all; }
    bool implements(Callback callback) const;

    virtual bool textViewShouldBeginEditing(TextView& view);
    virtual void textViewDidBeginEditing(TextView& view);
    virtual bool textViewShouldEndEditing(TextView& view);
    virtual void textViewDidEndEditing(TextView& view);
    virtual bool textViewShouldChangeTextInRange(TextView& view, fnd::Range range, const std::string& replacement);
    virtual void textViewDidChange(TextView& view);
    virtual void textViewDidChangeSelection(TextView& view);
};
template <> struct IsOptionSet<TextViewDelegate::Callback> : std::true_type {};

// A multi-line editable text in a scroll view. Lines wrap at the width left by the text container inset and the
// line-fragment padding; with scrolling disabled its intrinsic height fits the text. Typing goes through the
// delegate; user edits tell did-change and post the did-change notification (object: the view).
class TextView : public fnd::Subclass<TextView, ScrollView>, public TextInputTraitsHolder, public TextInput {
public:
    static constexpr const char* textDidBeginEditingNotification = "TextViewTextDidBeginEditingNotification";
    static constexpr const char* textDidChangeNotification = "TextViewTextDidChangeNotification";
    static constexpr const char* textDidEndEditingNotification = "TextViewTextDidEndEditingNotification";
    static constexpr double lineFragmentPadding = 5;

    static void describe(fnd::ClassBuilder<TextView>& builder) { builder.name("TextView"); }
    static std::shared_ptr<TextView> create(const Rect& frame = {});
    TextView() = default;
    explicit TextView(const Rect& frame) : Subclass(frame) {}

    std::shared_ptr<TextViewDelegate> textViewDelegate() const { return delegate_.lock(); }
    // Held weakly; also the scroll view's delegate.
    void setDelegate(const std::shared_ptr<TextViewDelegate>& delegate);

    const std::string& text() const { return text_; }
    using TextInput::text;
    // By code: no delegate calls, no notification.
    virtual void setText(std::string text);
    AttributedString attributedText() const;
    void setAttributedText(const AttributedString& text);
    const Font& font() const { return font_; }
    virtual void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return editable_; }
    // Turning editing off ends an edit in progress.
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    const EdgeInsets& textContainerInset() const { return containerInset_; }
    virtual void setTextContainerInset(const EdgeInsets& inset);
    void setScrollEnabled(bool enabled) override;

    std::shared_ptr<View> inputView() const override { return inputView_; }
    void setInputView(std::shared_ptr<View> view) { inputView_ = std::move(view); }
    std::shared_ptr<View> inputAccessoryView() const override { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view) { inputAccessoryView_ = std::move(view); }

    bool isEditing() const { return editing_; }
    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // In the view's content coordinates, at the position's place in the wrapped text.
    Rect caretRect(TextPosition position) const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    std::optional<Size> intrinsicContentSizeAtWidth(double width) const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;

protected:
    const std::string& editedText() const override { return text_; }
    bool replaceByUser(fnd::Range range, const std::string& replacement) override;
    void selectionDidChange() override;
    void storeEditedText(std::string text) override;

private:
    double containerWidth(double width) const;
    void textDidChange();

    std::weak_ptr<TextViewDelegate> delegate_;
    std::string text_;
    std::optional<AttributedString> attributedText_;
    Font font_ = Font::systemFont(12);
    Color textColor_ = Color::label();
    TextAlignment alignment_ = TextAlignment::natural;
    bool editable_ = true;
    bool selectable_ = true;
    EdgeInsets containerInset_{8, 0, 8, 0};
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> inputAccessoryView_;
    bool editing_ = false;
};

} // namespace ui
