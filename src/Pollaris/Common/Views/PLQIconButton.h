/*
 * Declares a button that keeps its text and icon beside the subviews showing them; the setters
 * update both, so changing a subview directly leaves the stored value behind.
 */
#pragma once

#include "Pollaris/Common/Views/PLQLabel.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// A rounded grey button with a wrapping text on the left and an icon on the right.
class PLQIconButton : public fnd::Subclass<PLQIconButton, ui::Button> {
public:
    static void describe(fnd::ClassBuilder<PLQIconButton>& builder) { builder.name("PLQIconButton"); }
    static std::shared_ptr<PLQIconButton> create(const ui::Rect& frame = {});
    static std::shared_ptr<PLQIconButton> create(std::optional<std::string> buttonText,
                                                 std::shared_ptr<ui::Image> buttonIcon);

    // Leaves the subviews null; create() adds them, and the setters need them.
    explicit PLQIconButton(const ui::Rect& frame);

    const std::optional<std::string>& buttonText() const { return buttonText_; }
    void setButtonText(std::optional<std::string> text);
    const std::shared_ptr<ui::Image>& buttonIcon() const { return buttonIcon_; }
    void setButtonIcon(std::shared_ptr<ui::Image> icon);
    void updateTextAndImageColor(const ui::Color& color);

    // These hand out the live subviews, for styling beyond what the setters offer.
    const std::shared_ptr<ui::View>& customView() const { return customView_; }
    const std::shared_ptr<PLQLabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return imageView_; }

private:
    // Meant to run once per button, since each run adds another container with its label and icon.
    void init_PLQIconButton();

    // Kept as an optional, so no text and an empty text stay distinct.
    std::optional<std::string> buttonText_;
    std::shared_ptr<ui::Image> buttonIcon_;
    std::shared_ptr<ui::View> customView_;
    std::shared_ptr<PLQLabel> textLabel_;
    std::shared_ptr<ui::ImageView> imageView_;
};

} // namespace pollaris
