#pragma once

#include "ui/Image.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

// What a screen shows in a tab bar. Shared by reference: the screen and the bar see the same item.
class TabBarItem {
public:
    TabBarItem() = default;
    TabBarItem(std::optional<std::string> title, std::shared_ptr<Image> image, int tag = 0)
        : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    // The image while its tab is selected; the plain image when none was set.
    const std::shared_ptr<Image>& selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
    void setSelectedImage(std::shared_ptr<Image> image) { selectedImage_ = std::move(image); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value) { badgeValue_ = std::move(value); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    std::optional<std::string> title_;
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> selectedImage_;
    int tag_ = 0;
    std::optional<std::string> badgeValue_;
    bool enabled_ = true;
};

} // namespace ui
