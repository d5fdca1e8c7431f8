/*
 * A text button whose title font follows the preferred text size and whose title colours follow
 * the tint. Its own size is measured from the wrapped title when the label has a wrapping width.
 */
#include "Pollaris/Common/Views/PLQTextButton.h"

#include "foundation/Exception.h"

#include <algorithm>

namespace pollaris {

std::shared_ptr<PLQTextButton> PLQTextButton::buttonWithType(ui::ButtonType type) {
    if (type != ui::ButtonType::custom) {
        fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "buttonType == UIButtonTypeCustom");
    }
    return create();
}

ui::Font PLQTextButton::defaultFont() const {
    return ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::caption1).pointSize() + 2);
}

void PLQTextButton::init_PLQTextButton() {
    contentSize_.observe(std::static_pointer_cast<PLQTextButton>(shared_from_this()), &PLQTextButton::updateAppearance);
    updateAppearance();
    // Called by hand because the title colours are set nowhere else and no tint change has
    // happened yet.
    tintColorDidChange();
}

void PLQTextButton::updateAppearance() {
    titleLabel()->setFont(defaultFont());
    invalidateIntrinsicContentSize();
}

void PLQTextButton::tintColorDidChange() {
    Button::tintColorDidChange();
    ui::Color tint = tintColor();
    setTitleColor(tint, ui::ControlState::normal);
    setTitleColor(tint.withAlphaComponent(0.7), ui::ControlState::highlighted);
}

ui::Size PLQTextButton::intrinsicContentSize() const {
    const auto& label = titleLabel();
    double width = label->preferredMaxLayoutWidth();
    auto title = currentTitle();
    // Without a title, a wrapping width or the label in place there is nothing to wrap, so the
    // base size is used.
    if (label->superview().get() != this || width <= 0 || !title || title->empty()) {
        return Button::intrinsicContentSize();
    }
    ui::Size fitted = label->sizeThatFits({width, ui::View::noIntrinsicMetric});
    const ui::EdgeInsets& content = contentEdgeInsets();
    const ui::EdgeInsets& insets = titleEdgeInsets();
    // On each side the larger inset counts, not the sum: 10 and 4 add 10.
    return {fitted.width + std::max(content.left, insets.left) + std::max(content.right, insets.right),
            fitted.height + std::max(content.top, insets.top) + std::max(content.bottom, insets.bottom)};
}

ui::AccessibilityTraits PLQTextButton::accessibilityTraits() const {
    ui::AccessibilityTraits traits = Button::accessibilityTraits();
    // During a transition a disabled button is not reported to assistive technology as disabled.
    if (inTransition_) {
        traits = traits & ~ui::AccessibilityTraits::notEnabled;
    }
    return traits;
}

} // namespace pollaris
