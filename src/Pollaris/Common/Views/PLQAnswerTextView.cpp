/*
 * Builds a text view that carries a second, inert text view as its placeholder. After commonInit
 * has created the placeholder, the overridden setters mirror font, inset, background and margins
 * to it so that both texts line up. The placeholder shows only while the text is empty, which is
 * checked again on each text change notification and each setText. The mirroring setters skip a
 * missing placeholder, so they can run before commonInit, whereas setPlaceholder needs it to
 * exist.
 */
#include "Pollaris/Common/Views/PLQAnswerTextView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Views/PLQKeyboardAccessory.h"
#include "ui/LayoutConstraint.h"

namespace pollaris {

namespace {
ui::Font answerTextViewFont() {
    return ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::subheadline).pointSize() + 2);
}
} // namespace

// The notification center holds the observer, so it is removed with the view; the token is unset
// if commonInit never ran.
PLQAnswerTextView::~PLQAnswerTextView() {
    if (textChangeToken_) {
        fnd::NotificationCenter::defaultCenter()->removeObserver(textChangeToken_);
    }
}

// Runs after construction because shared_from_this needs an owning shared pointer. The
// notification handler holds the view weakly, so being observed does not keep it alive.
void PLQAnswerTextView::commonInit() {
    auto self = std::static_pointer_cast<PLQAnswerTextView>(shared_from_this());
    contentSize_.observe(self, &PLQAnswerTextView::updateAppearance);
    std::weak_ptr<PLQAnswerTextView> weak = self;
    textChangeToken_ = fnd::NotificationCenter::defaultCenter()->addObserver(
        ui::TextView::textDidChangeNotification, static_cast<const ui::TextView*>(this),
        [weak](const fnd::Notification&) {
            if (auto view = weak.lock()) {
                view->updatePlaceholderVisibility();
            }
        });

    placeholderView_ = ui::TextView::create();
    placeholderView_->setTextColor(ui::Color::placeholderText());
    // Lets taps reach the text view itself instead of the hint.
    placeholderView_->setUserInteractionEnabled(false);
    placeholderView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Index 0 puts it behind the other subviews.
    insertSubview(placeholderView_, 0);
    setUpConstraints();
    setInputAccessoryView(PLQKeyboardDoneBar(self));
    // Comes after the placeholder exists, so that the font set here reaches it too.
    updateAppearance();
}

void PLQAnswerTextView::setUpConstraints() {
    ui::LayoutConstraint::activate({placeholderView_->leftAnchor().constraintEqualTo(leftAnchor()),
                                    placeholderView_->rightAnchor().constraintEqualTo(rightAnchor()),
                                    placeholderView_->topAnchor().constraintEqualTo(topAnchor()),
                                    placeholderView_->bottomAnchor().constraintEqualTo(bottomAnchor())});
}

void PLQAnswerTextView::layoutSubviews() {
    TextView::layoutSubviews();
    if (placeholderView_) {
        placeholderView_->setBounds(bounds());
        placeholderView_->setCenter({bounds().width() / 2, bounds().height() / 2});
    }
}

void PLQAnswerTextView::updatePlaceholderVisibility() {
    if (placeholderView_) {
        placeholderView_->setHidden(!text().empty());
    }
}

void PLQAnswerTextView::setText(std::string text) {
    TextView::setText(std::move(text));
    updatePlaceholderVisibility();
}

void PLQAnswerTextView::setPlaceholder(std::optional<std::string> placeholder) {
    // The default is stored as well, so placeholder() returns the localized hint after a call with
    // none.
    placeholder_ = placeholder ? std::move(placeholder) : PLQLocalizedString("PLACEHOLDER_LONG_TEXT");
    placeholderView_->setText(*placeholder_);
}

ui::Font PLQAnswerTextView::defaultFont() const {
    return answerTextViewFont();
}

void PLQAnswerTextView::updateAppearance() {
    setFont(defaultFont());
    invalidateIntrinsicContentSize();
}

void PLQAnswerTextView::setFont(ui::Font font) {
    if (placeholderView_) {
        // Copied here first, since the base call below moves the font away.
        placeholderView_->setFont(font);
    }
    TextView::setFont(std::move(font));
}

void PLQAnswerTextView::setTextContainerInset(const ui::EdgeInsets& inset) {
    TextView::setTextContainerInset(inset);
    if (placeholderView_) {
        placeholderView_->setTextContainerInset(inset);
    }
}

void PLQAnswerTextView::setBackgroundColor(std::optional<ui::Color> color) {
    TextView::setBackgroundColor(color);
    if (placeholderView_) {
        placeholderView_->setBackgroundColor(color);
    }
}

void PLQAnswerTextView::layoutMarginsDidChange() {
    TextView::layoutMarginsDidChange();
    if (placeholderView_) {
        placeholderView_->setLayoutMargins(layoutMargins());
    }
}

std::vector<std::shared_ptr<ui::AccessibilityCustomAction>> PLQAnswerTextView::accessibilityCustomActions() {
    // The dismiss action is offered only while the view has the keyboard focus.
    if (!isFirstResponder()) {
        return {};
    }
    if (!dismissAction_) {
        // The view owns the action, so a strong capture would form a cycle and keep both alive.
        // The action is built once and reused.
        std::weak_ptr<ui::View> weak = weak_from_this();
        dismissAction_ = std::make_shared<ui::AccessibilityCustomAction>(
            PLQLocalizedString("AX_DISMISS_KEYBOARD_CUSTOM_ACTION"), [weak] {
                if (auto view = weak.lock()) {
                    view->resignFirstResponder();
                }
                return true;
            });
    }
    return {dismissAction_};
}

ui::Font PLQFormTextView::defaultFont() const {
    return answerTextViewFont();
}

} // namespace pollaris
