#pragma once

#include "Components/ImageStyle.h"
#include "Configuration/Theme.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/StackView.h"
#include "ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

class BVImageTableViewCell;

class BVImageTableViewCellDelegate {
public:
    virtual ~BVImageTableViewCellDelegate() = default;
    virtual void imageCell(BVImageTableViewCell& cell, ui::Button& button) = 0;
};

// The image row of the display step: an optional title above an image with a button laid over it, the image's
// height following the row's width for its image style. Built in code; main thread only.
class BVImageTableViewCell : public fnd::Subclass<BVImageTableViewCell, ui::TableViewCell> {
public:
    static void describe(fnd::ClassBuilder<BVImageTableViewCell>& builder) { builder.name("BVImageTableViewCell"); }

    // How much of the width the image's height takes: profile 0.375, fullWidth 0.5625.
    static double heightRatio(ImageStyle style) { return style == ImageStyle::profile ? 0.375 : 0.5625; }

    explicit BVImageTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::defaultStyle,
                                  std::string reuseIdentifier = {});

    // Held weakly: the screen that owns the table is usually the delegate.
    std::shared_ptr<BVImageTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<BVImageTableViewCellDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<ui::StackView>& VStack() const { return VStack_; }
    const std::shared_ptr<ui::StackView>& imageVStack() const { return imageVStack_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::StackView>& titleVStack() const { return titleVStack_; }
    const std::shared_ptr<ui::Button>& button() const { return button_; }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }

    const std::shared_ptr<ui::Image>& backgroundImage() const { return backgroundImage_; }
    // Shows the image (or the placeholder) at once.
    void setBackgroundImage(std::shared_ptr<ui::Image> image);
    ImageStyle imageStyle() const { return imageStyle_; }
    void setImageStyle(ImageStyle style) { imageStyle_ = style; }
    const ui::LayoutConstraintPtr& contentViewHeightConstraint() const { return contentViewHeightConstraint_; }
    void setContentViewHeightConstraint(ui::LayoutConstraintPtr constraint) {
        contentViewHeightConstraint_ = std::move(constraint);
    }
    const std::vector<ui::LayoutConstraintPtr>& variableConstraints() const { return variableConstraints_; }

    // Rebuilds the constraints that depend on the image style: the height, the button over the image and, for
    // profile, the square image.
    virtual void setupVariableConstraints();
    // Replaces the current height constraint by the image style's share of the width.
    virtual void setHeightConstraint();
    virtual void configureTheme(const Theme& theme);
    // The background image, or without one the "photo" symbol on the button over the placeholder colour.
    virtual void configure();
    // Profile centres the title and a circular, aspect-filled image; no title hides the title area.
    virtual void configure(const std::optional<std::string>& title, std::optional<ui::ContentMode> contentMode,
                           std::optional<ImageStyle> imageStyle);

    // Told by the button; passes the tap to the delegate when there is one.
    void buttonAction(ui::Button& button);

    void layoutSubviews() override;
    void prepareForReuse() override;

protected:
    // Deactivates the current height constraint and keeps the new one, activated, as current.
    void replaceHeightConstraint(ui::LayoutConstraintPtr constraint);

private:
    std::weak_ptr<BVImageTableViewCellDelegate> delegate_;
    std::shared_ptr<ui::StackView> VStack_;
    std::shared_ptr<ui::StackView> imageVStack_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::StackView> titleVStack_;
    std::shared_ptr<ui::Button> button_;
    std::shared_ptr<ui::ImageView> backgroundImageView_;
    std::shared_ptr<ui::Image> backgroundImage_;
    ImageStyle imageStyle_ = ImageStyle::fullWidth;
    ui::LayoutConstraintPtr contentViewHeightConstraint_;
    std::vector<ui::LayoutConstraintPtr> variableConstraints_;
};

} // namespace brivant
