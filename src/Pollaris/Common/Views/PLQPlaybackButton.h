#pragma once

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/SegmentedControl.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// A 60-point icon above a caption, the button exactly as wide as the caption; both take the highlight colour while
// highlighted (or enabled) and the normal, fainter one otherwise.
class PLQPlaybackButton : public fnd::Subclass<PLQPlaybackButton, ui::Button> {
public:
    static void describe(fnd::ClassBuilder<PLQPlaybackButton>& builder) { builder.name("PLQPlaybackButton"); }
    static std::shared_ptr<PLQPlaybackButton> create(std::optional<std::string> text, std::shared_ptr<ui::Image> image);
    using Subclass::Subclass;

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    const std::shared_ptr<ui::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<ui::Image> image);
    using ui::Button::image;
    using ui::Button::setImage;

    const ui::Color& normalTintColor() const { return normalTintColor_; }
    void setNormalTintColor(const ui::Color& color);
    const ui::Color& highlightTintColor() const { return highlightTintColor_; }
    void setHighlightTintColor(const ui::Color& color);

    void setTintColor(std::optional<ui::Color> color) override;
    void setHighlighted(bool highlighted) override;
    void setEnabled(bool enabled) override;

    const std::shared_ptr<ui::ImageView>& playbackImageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
    // The preferred body font.
    virtual ui::Font bodyTextFont() const;

protected:
    virtual void setColors();
    virtual void setupImageView();
    virtual void setupTextLabel();

private:
    void showColor(const ui::Color& color);

    std::optional<std::string> text_;
    std::shared_ptr<ui::Image> image_;
    ui::Color normalTintColor_;
    ui::Color highlightTintColor_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> textLabel_;
};

// A segmented control whose tap on the selected segment also reports a value change.
class PLQSegmentedControl : public fnd::Subclass<PLQSegmentedControl, ui::SegmentedControl> {
public:
    static void describe(fnd::ClassBuilder<PLQSegmentedControl>& builder) { builder.name("PLQSegmentedControl"); }
    static std::shared_ptr<PLQSegmentedControl> create(const std::vector<std::string>& titles) {
        return std::make_shared<PLQSegmentedControl>(titles);
    }
    using Subclass::Subclass;

    void handleTap(ui::Point location) override;
};

} // namespace pollaris
