#pragma once

#include "Pollaris/Common/Views/PLQDefaultFont.h"
#include "Pollaris/Common/Views/PLQContentSizeObservation.h"
#include "ui/Button.h"

#include <memory>

namespace pollaris {

// The base of the step pages' text buttons: its title follows the tint colour and the user's text size. Made
// through `create` (or `make<T>` for a subclass), which runs the shared set-up once the object exists, so that the
// most-derived class's default font and colours apply.
class PLQTextButton : public fnd::Subclass<PLQTextButton, ui::Button>, public PLQDefaultFont {
public:
    static void describe(fnd::ClassBuilder<PLQTextButton>& builder) { builder.name("PLQTextButton"); }

    template <class T = PLQTextButton> static std::shared_ptr<T> make(const ui::Rect& frame = {}) {
        auto button = std::make_shared<T>(frame, ui::ButtonType::custom);
        button->init_PLQTextButton();
        return button;
    }
    static std::shared_ptr<PLQTextButton> create(const ui::Rect& frame = {}) { return make<PLQTextButton>(frame); }
    // Only custom buttons exist: any other type raises NSInternalInconsistencyException.
    static std::shared_ptr<PLQTextButton> buttonWithType(ui::ButtonType type);

    using Subclass::Subclass;

    // Set by the step footer for a moment after a press, so that assistive technology does not hear the button
    // go disabled and back.
    bool isInTransition() const { return inTransition_; }
    void setInTransition(bool inTransition) { inTransition_ = inTransition; }

    // The system font 2 points above the caption-1 size.
    ui::Font defaultFont() const override;
    // Observes text-size changes, takes the default font, then the tint colours.
    virtual void init_PLQTextButton();
    virtual void updateAppearance();
    void tintColorDidChange() override;
    // A title that wraps at its label's preferred width is measured at that width.
    ui::Size intrinsicContentSize() const override;
    ui::AccessibilityTraits accessibilityTraits() const override;

private:
    PLQContentSizeObservation contentSize_;
    bool inTransition_ = false;
};

} // namespace pollaris
