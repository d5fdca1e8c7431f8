#pragma once

#include "ui/Control.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

enum class ButtonType { custom, system, detailDisclosure };

// A control showing a title and an image side by side, each chosen for the current state (a state without its
// own value shows the normal one). System buttons draw in the tint colour, dimmed while highlighted and grey
// while disabled; custom ones in white unless told otherwise.
class Button : public fnd::Subclass<Button, Control> {
public:
    static void describe(fnd::ClassBuilder<Button>& builder) { builder.name("Button"); }
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::custom);
    explicit Button(ButtonType type = ButtonType::custom);
    explicit Button(const Rect& frame, ButtonType type = ButtonType::custom);

    ButtonType buttonType() const { return type_; }

    // --- Per-state content
    std::optional<std::string> title(ControlState state) const;
    virtual void setTitle(std::optional<std::string> title, ControlState state);
    std::optional<AttributedString> attributedTitle(ControlState state) const;
    // An attributed title wins over the plain one of the same state.
    virtual void setAttributedTitle(std::optional<AttributedString> title, ControlState state);
    std::optional<Color> titleColor(ControlState state) const;
    virtual void setTitleColor(std::optional<Color> color, ControlState state);
    std::shared_ptr<Image> image(ControlState state) const;
    virtual void setImage(std::shared_ptr<Image> image, ControlState state);

    std::optional<std::string> currentTitle() const;
    std::optional<AttributedString> currentAttributedTitle() const;
    Color currentTitleColor() const;
    std::shared_ptr<Image> currentImage() const;

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    // --- Placement: the content insets shrink the area the content sits in (and grow the intrinsic size); the
    // title and image insets move each within its own place.
    const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void stateDidChange() override;
    void tintColorDidChange() override;
    std::shared_ptr<View> viewForFirstBaselineLayout() override;
    std::shared_ptr<View> viewForLastBaselineLayout() override;
    std::string debugDetails() const override;

private:
    struct StateContent {
        std::optional<std::string> title;
        std::optional<AttributedString> attributedTitle;
        std::optional<Color> titleColor;
        std::shared_ptr<Image> image;
    };
    // The state's own value, else the normal state's.
    template <class T> T lookup(T StateContent::*member, ControlState state) const;
    void refresh();
    void attachContent();
    Size titleSize() const;
    Size imageSize() const;

    ButtonType type_;
    std::map<ControlState, StateContent> content_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
};

} // namespace ui
