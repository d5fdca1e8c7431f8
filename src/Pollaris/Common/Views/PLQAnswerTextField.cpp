/*
 * Sets up the answer text fields and draws the passcode one. Each field is finished by its init
 * method after construction, because that step needs a shared pointer to the field; subclasses
 * call the base init first and then override what it set. The caret-optional field decides per
 * touch whether it or the views behind it get the hit, and remembers whether the clear button was
 * the target. The passcode field keeps no count of filled digits: the count lives in the bullets
 * it shows, and the accessibility value is read back from them.
 */
#include "Pollaris/Common/Views/PLQAnswerTextField.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Views/PLQKeyboardAccessory.h"
#include "foundation/Exception.h"
#include "foundation/NumberFormatter.h"
#include "foundation/StringFormat.h"
#include "foundation/UnicodeText.h"

namespace pollaris {

namespace {
constexpr const char* passcodeFilledBullet = "\u25CF";
constexpr const char* passcodeEmptyBullet = "\u25CB";
constexpr double passcodeBulletKerning = 20;
} // namespace

// --- Answer text field

ui::Font PLQAnswerTextField::defaultFont() const {
    return ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::subheadline).pointSize() + 2);
}

void PLQAnswerTextField::init_PLQAnswerTextField() {
    contentSize_.observe(std::static_pointer_cast<PLQAnswerTextField>(shared_from_this()),
                         &PLQAnswerTextField::updateAppearance);
    setInputAccessoryView(PLQKeyboardDoneBar(shared_from_this()));

    updateAppearance();
}

void PLQAnswerTextField::updateAppearance() {
    setFont(defaultFont());
    invalidateIntrinsicContentSize();
}

// --- Caret-optional text field

std::shared_ptr<ui::View> PLQCaretOptionalTextField::hitTest(ui::Point point) {
    // Reset on each test, so a touch that misses the button, or any touch while selection is
    // allowed, leaves the flag false.
    hitClearButton_ = false;
    if (allowsSelection_) {
        return PLQAnswerTextField::hitTest(point);
    }
    // Returning null makes the field transparent to the touch.
    if (!clearButtonRect(bounds()).contains(point)) {
        return nullptr;
    }
    auto hit = PLQAnswerTextField::hitTest(point);
    // The clear button is drawn by the field itself: a hit there while it shows is a hit on the button.
    hitClearButton_ = hit && (hit.get() != this || isClearButtonShown());
    return hit;
}

ui::Rect PLQCaretOptionalTextField::caretRect(ui::TextPosition position) const {
    return allowsSelection_ ? PLQAnswerTextField::caretRect(position) : ui::Rect{};
}

// --- Passcode text field

void PLQPasscodeTextField::init_PLQAnswerTextField() {
    PLQCaretOptionalTextField::init_PLQAnswerTextField();
    // Must follow the base init, whose appearance update sets the default font.
    setFont(ui::Font::named("Courier", 35).value_or(ui::Font::systemFont(35)));
    setTextAlignment(ui::TextAlignment::center);
    // Qualified because this class's own setKeyboardType ignores its argument.
    TextInputTraitsHolder::setKeyboardType(ui::KeyboardType::numberPad);
}

void PLQPasscodeTextField::setNumberOfDigits(std::int64_t numberOfDigits) {
    numberOfDigits_ = numberOfDigits;
    // A new length clears the row to empty bullets.
    updateTextWithNumberOfFilledBullets(0);
}

void PLQPasscodeTextField::updateTextWithNumberOfFilledBullets(std::int64_t filled) {
    if (filled > numberOfDigits_) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument,
                              "The number of filled bullets cannot exceed the number of pin digits.");
    }
    std::string text;
    for (std::int64_t i = 0; i < numberOfDigits_; ++i) {
        text += i < filled ? passcodeFilledBullet : passcodeEmptyBullet;
    }
    ui::TextAttributes attributes;
    attributes.font = font();
    attributes.foregroundColor = textColor();
    ui::AttributedString shown(text, attributes);
    if (!text.empty()) {
        ui::TextAttributes kerned;
        kerned.kern = passcodeBulletKerning;
        // Every bullet but the last, so the row stays centred.
        std::size_t lastBullet = text.size() - std::string(passcodeEmptyBullet).size();
        shown.addAttributes(kerned, 0, lastBullet);
    }
    setAttributedText(shown);
}

std::optional<std::string> PLQPasscodeTextField::defaultAccessibilityLabel() const {
    return PLQLocalizedString("PASSCODE_TEXTFIELD_ACCESSIBILITY_LABEL");
}

std::optional<std::string> PLQPasscodeTextField::defaultAccessibilityValue() const {
    const std::string& shown = text();
    const std::string filledBullet = passcodeFilledBullet;
    std::size_t filled = 0;
    // Resuming one byte on lands inside the bullet just found, where no new match can begin, so
    // none is counted twice.
    for (auto at = shown.find(filledBullet); at != std::string::npos; at = shown.find(filledBullet, at + 1)) {
        ++filled;
    }
    // A bullet is one UTF-16 unit, so this is the digit count: two of four filled reads as 2 and
    // 4.
    std::size_t length = fnd::utf16Length(shown);
    fnd::NumberFormatter formatter;
    formatter.setUsesGroupingSeparator(false);
    formatter.setMaximumFractionDigits(0);
    return fnd::formatString(PLQLocalizedString("PASSCODE_TEXTFIELD_ACCESSIBILTIY_VALUE"),
                             {formatter.string(double(filled)), formatter.string(double(length))});
}

} // namespace pollaris
