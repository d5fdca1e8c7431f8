#pragma once

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutAnchor.h"
#include "ui/LayoutConstraint.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// The pill under an answer input with which the user answers that they do not know: grey with secondary text
// when inactive, blue with a check mark when active. It never changes its own state on a tap; its owner switches
// the look with setButtonActive / setButtonInactive, the only calls that rebuild it.
class PLQDontKnowButton : public fnd::Subclass<PLQDontKnowButton, ui::Button> {
public:
    static void describe(fnd::ClassBuilder<PLQDontKnowButton>& builder) { builder.name("PLQDontKnowButton"); }
    // Made through `make` (or `create`), which runs the set-up once the object exists.
    template <class T = PLQDontKnowButton> static std::shared_ptr<T> make(const ui::Rect& frame = {}) {
        auto button = std::make_shared<T>(frame);
        button->init_PLQDontKnowButton();
        return button;
    }
    static std::shared_ptr<PLQDontKnowButton> create(const ui::Rect& frame = {}) { return make(frame); }

    using Subclass::Subclass;

    bool isDontKnowButtonActive() const { return isDontKnowButtonActive_; }
    // Only the flag: the look (and the state word read out) stays until a look is applied.
    void setIsDontKnowButtonActive(bool active) { isDontKnowButtonActive_ = active; }
    const std::optional<std::string>& customDontKnowButtonText() const { return customDontKnowButtonText_; }
    // Shows the text at once in the current look; none returns to the default text.
    virtual void setCustomDontKnowButtonText(std::optional<std::string> text);
    // The custom text, else the localised default.
    std::string dontKnowButtonText() const;

    const std::shared_ptr<ui::View>& dontKnowButtonCustomView() const { return customView_; }
    const std::shared_ptr<ui::Label>& dontKnowButtonTextLabel() const { return textLabel_; }
    // The check mark of the active look; none when inactive.
    const std::shared_ptr<ui::ImageView>& dontKnowButtonSymbolView() const { return symbolView_; }

    virtual void init_PLQDontKnowButton();
    // Rebuilds the rounded content view and its label.
    virtual void updateAppearance();
    virtual void setButtonInactive();
    virtual void setButtonActive();

    bool isAccessibilityElement() const override { return true; }
    std::optional<std::string> accessibilityLabel() const override;

private:
    // The font, the label in the content view at its fitting height, and the content view pinned to the button.
    void placeLabel();

    bool isDontKnowButtonActive_ = false;
    // The look last applied, which the state word follows.
    bool showsActiveLook_ = false;
    std::optional<std::string> customDontKnowButtonText_;
    std::shared_ptr<ui::View> customView_;
    std::shared_ptr<ui::Label> textLabel_;
    std::shared_ptr<ui::ImageView> symbolView_;
};

// The don't-know area of an answer cell: a hairline divider across the cell under `above`, and the button
// centred under the divider. Not activated.
std::vector<ui::LayoutConstraintPtr> PLQDontKnowAreaConstraints(ui::View& cell, ui::View& divider, ui::View& button,
                                                                const ui::LayoutYAxisAnchor& above,
                                                                double dividerTopSpacing, double buttonTopSpacing);

// An answer cell's don't-know button, titled with the format's own text, whose tap reaches the cell's
// `dontKnowButtonWasPressed` while the cell lives. Not yet in the cell's view tree.
template <typename Cell>
std::shared_ptr<PLQDontKnowButton> PLQMakeDontKnowButton(const std::shared_ptr<Cell>& cell,
                                                         const std::optional<std::string>& customText) {
    auto button = PLQDontKnowButton::create();
    button->setCustomDontKnowButtonText(customText);
    std::weak_ptr<Cell> weak = cell;
    button->addAction(ui::Action("dontKnowButtonWasPressed",
                                 [weak] {
                                     if (auto owner = weak.lock()) {
                                         owner->dontKnowButtonWasPressed();
                                     }
                                 }),
                      ui::ControlEvents::touchUpInside);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}

} // namespace pollaris
