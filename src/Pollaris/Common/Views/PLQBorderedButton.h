#pragma once

#include "Pollaris/Common/Views/PLQTextButton.h"
#include "ui/AppearanceDefaults.h"
#include "ui/LayoutConstraint.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// A filled, tinted button with the theme's corner radius; its fill follows the control state and can return to the
// normal fill after `fadeDelay`. It can also look like a plain (or bold) text button. Its `titleColor` follows the
// class's appearance default ("titleColor", white unless the app sets another) until the button gets its own.
class PLQBorderedButton : public fnd::Subclass<PLQBorderedButton, PLQTextButton> {
public:
    static void describe(fnd::ClassBuilder<PLQBorderedButton>& builder) { builder.name("PLQBorderedButton"); }
    static constexpr const char* titleColorProperty = "titleColor";
    static std::shared_ptr<PLQBorderedButton> create(const ui::Rect& frame = {}) {
        return make<PLQBorderedButton>(frame);
    }

    PLQBorderedButton(const ui::Rect& frame, ui::ButtonType type);

    void init_PLQTextButton() override;
    virtual void setLayerAndFadeDelay();
    void tintColorDidChange() override;
    virtual void setDefaultTintColors();

    const ui::Color& normalTintColor() const { return normalTintColor_; }
    virtual void setNormalTintColor(const ui::Color& color);
    const ui::Color& normalHighlightOrSelectTintColor() const { return normalHighlightOrSelectTintColor_; }
    virtual void setNormalHighlightOrSelectTintColor(const ui::Color& color);
    const std::optional<ui::Color>& disableTintColor() const { return disableTintColor_; }
    virtual void setDisableTintColor(std::optional<ui::Color> color);
    using PLQTextButton::setTitleColor;
    using PLQTextButton::titleColor;
    ui::Color titleColor() const { return titleColor_.value(); }
    virtual void setTitleColor(const ui::Color& color);

    double fadeDelay() const { return fadeDelay_; }
    void setFadeDelay(double seconds) { fadeDelay_ = seconds; }
    bool appearsAsTextButton() const { return appearsAsTextButton_; }
    bool useBoldFont() const { return useBoldFont_; }

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setEnabled(bool enabled) override;
    virtual void fadeHighlightOrSelectColor();
    virtual void updateBackgroundColor();
    virtual void setAppearanceAsTextButton();
    virtual void setAppearanceAsBoldTextButton();
    virtual void resetAppearanceAsBorderedButton();

    // The bold system font 1 point above the headline size.
    ui::Font defaultFont() const override;
    // The bold system font 4 points above the caption-1 size.
    virtual ui::Font defaultBoldTextFont() const;

private:
    void fill(const std::optional<ui::Color>& color);

    bool appearsAsTextButton_ = false;
    bool useBoldFont_ = false;
    ui::Color normalTintColor_;
    ui::Color normalHighlightOrSelectTintColor_;
    std::optional<ui::Color> disableTintColor_;
    ui::AppearanceProperty<ui::Color> titleColor_;
    double fadeDelay_ = 0;
};

// The continue (or done) button of a step footer: 50 points high, and hit 10 points beyond its bounds.
class PLQContinueButton : public fnd::Subclass<PLQContinueButton, PLQBorderedButton> {
public:
    static void describe(fnd::ClassBuilder<PLQContinueButton>& builder) { builder.name("PLQContinueButton"); }
    static std::shared_ptr<PLQContinueButton> create(std::optional<std::string> title, bool isDoneButton);
    using Subclass::Subclass;

    bool isDoneButton() const { return isDoneButton_; }
    const ui::LayoutConstraintPtr& heightConstraint() const { return heightConstraint_; }
    bool pointInside(ui::Point point) const override;

private:
    bool isDoneButton_ = false;
    ui::LayoutConstraintPtr heightConstraint_;
};

// A bordered button drawn as a circle of `diameter` points (104 at first).
class PLQRoundTappingButton : public fnd::Subclass<PLQRoundTappingButton, PLQBorderedButton> {
public:
    static void describe(fnd::ClassBuilder<PLQRoundTappingButton>& builder) { builder.name("PLQRoundTappingButton"); }
    static std::shared_ptr<PLQRoundTappingButton> create(const ui::Rect& frame = {}) {
        return make<PLQRoundTappingButton>(frame);
    }
    using Subclass::Subclass;

    void init_PLQTextButton() override;
    double diameter() const { return diameter_; }
    virtual void setDiameter(double diameter);
    virtual void updateDimensionConstraints();
    void tintColorDidChange() override;
    // The regular system font 3 points above the headline size.
    ui::Font defaultFont() const override;

    const ui::LayoutConstraintPtr& widthConstraint() const { return widthConstraint_; }
    const ui::LayoutConstraintPtr& heightConstraint() const { return heightConstraint_; }

private:
    double diameter_ = 104;
    ui::LayoutConstraintPtr widthConstraint_;
    ui::LayoutConstraintPtr heightConstraint_;
};

} // namespace pollaris
