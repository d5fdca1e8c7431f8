#pragma once

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/LayoutConstraint.h"
#include "ui/TableViewCell.h"

#include <memory>
#include <string>

namespace brivant {

// The image row of the stack step: an image filling the row with a button over it, and a height that follows the
// row's width for its image style. Built in code; main thread only.
class BVImageTableViewCell : public fnd::Subclass<BVImageTableViewCell, ui::TableViewCell> {
public:
    static void describe(fnd::ClassBuilder<BVImageTableViewCell>& builder) { builder.name("BVImageTableViewCell"); }

    // How much of the width the image's height takes: "profile" 0.375, "fullWidth" 0.5625.
    enum class ImageStyle { profile, fullWidth };
    static double heightRatio(ImageStyle style) { return style == ImageStyle::profile ? 0.375 : 0.5625; }

    explicit BVImageTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::defaultStyle,
                                  std::string reuseIdentifier = {});

    const std::shared_ptr<ui::Button>& button() const { return button_; }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<ui::Image>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<ui::Image> image) { backgroundImage_ = std::move(image); }
    ImageStyle imageStyle() const { return imageStyle_; }
    void setImageStyle(ImageStyle style) { imageStyle_ = style; }
    const ui::LayoutConstraintPtr& contentViewHeightConstraint() const { return contentViewHeightConstraint_; }

    // The background image, or without one the "photo" symbol on the button.
    virtual void configure();
    // Replaces the current height constraint by the image style's share of the width.
    virtual void setHeightConstraint();

protected:
    // Removes the current height constraint from the content view and keeps the new one, activated, as current.
    void replaceHeightConstraint(ui::LayoutConstraintPtr constraint);

private:
    std::shared_ptr<ui::ImageView> backgroundImageView_;
    std::shared_ptr<ui::Button> button_;
    std::shared_ptr<ui::Image> backgroundImage_;
    ImageStyle imageStyle_ = ImageStyle::fullWidth;
    ui::LayoutConstraintPtr contentViewHeightConstraint_;
};

} // namespace brivant
