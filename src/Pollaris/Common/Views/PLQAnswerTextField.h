#pragma once

#include "Pollaris/Common/Views/PLQDefaultFont.h"
#include "Pollaris/Common/Views/PLQContentSizeObservation.h"
#include "ui/TextField.h"

#include <cstdint>
#include <memory>

namespace pollaris {

// A one-line answer field whose font follows the user's text size, with a keyboard bar holding Done. Made through
// `create` (or `make<T>` for a subclass), which runs the shared set-up once the object exists.
class PLQAnswerTextField : public fnd::Subclass<PLQAnswerTextField, ui::TextField>, public PLQDefaultFont {
public:
    static void describe(fnd::ClassBuilder<PLQAnswerTextField>& builder) { builder.name("PLQAnswerTextField"); }

    template <class T = PLQAnswerTextField> static std::shared_ptr<T> make(const ui::Rect& frame = {}) {
        auto field = std::make_shared<T>(frame);
        field->init_PLQAnswerTextField();
        return field;
    }
    static std::shared_ptr<PLQAnswerTextField> create(const ui::Rect& frame = {}) {
        return make<PLQAnswerTextField>(frame);
    }

    using Subclass::Subclass;

    // The system font 2 points above the subheadline size.
    ui::Font defaultFont() const override;
    // Observes text-size changes, installs the keyboard bar, then updates the appearance. Subclasses add their own
    // set-up after calling this.
    virtual void init_PLQAnswerTextField();
    virtual void updateAppearance();

private:
    PLQContentSizeObservation contentSize_;
};

// An answer field that can hide its caret: without `allowsSelection` touches pass through it to the views behind,
// except those on its clear button.
class PLQCaretOptionalTextField : public fnd::Subclass<PLQCaretOptionalTextField, PLQAnswerTextField> {
public:
    static void describe(fnd::ClassBuilder<PLQCaretOptionalTextField>& builder) {
        builder.name("PLQCaretOptionalTextField");
    }
    static std::shared_ptr<PLQCaretOptionalTextField> create(const ui::Rect& frame = {}) {
        return make<PLQCaretOptionalTextField>(frame);
    }
    using Subclass::Subclass;

    bool allowsSelection() const { return allowsSelection_; }
    virtual void setAllowsSelection(bool allowsSelection) { allowsSelection_ = allowsSelection; }
    // Whether the last touch that reached the field landed on its clear button.
    bool hitClearButton() const { return hitClearButton_; }

    std::shared_ptr<ui::View> hitTest(ui::Point point) override;
    ui::Rect caretRect(ui::TextPosition position) const override;

private:
    bool allowsSelection_ = false;
    bool hitClearButton_ = false;
};

// A PIN entry shown as a row of filled and empty bullets, one per digit.
class PLQPasscodeTextField : public fnd::Subclass<PLQPasscodeTextField, PLQCaretOptionalTextField> {
public:
    static void describe(fnd::ClassBuilder<PLQPasscodeTextField>& builder) { builder.name("PLQPasscodeTextField"); }
    static std::shared_ptr<PLQPasscodeTextField> create(const ui::Rect& frame = {}) {
        return make<PLQPasscodeTextField>(frame);
    }
    using Subclass::Subclass;

    void init_PLQAnswerTextField() override;

    std::int64_t numberOfDigits() const { return numberOfDigits_; }
    void setNumberOfDigits(std::int64_t numberOfDigits);
    // Raises NSInvalidArgumentException for more filled bullets than digits.
    void updateTextWithNumberOfFilledBullets(std::int64_t filled);

    // Always the number pad, never a selection.
    void setKeyboardType(ui::KeyboardType) {}
    void setAllowsSelection(bool) override {}

protected:
    bool defaultIsAccessibilityElement() const override { return true; }
    std::optional<std::string> defaultAccessibilityLabel() const override;
    std::optional<std::string> defaultAccessibilityValue() const override;
    ui::AccessibilityTraits defaultAccessibilityTraits() const override { return ui::AccessibilityTraits::none; }

private:
    std::int64_t numberOfDigits_ = 0;
};

} // namespace pollaris
