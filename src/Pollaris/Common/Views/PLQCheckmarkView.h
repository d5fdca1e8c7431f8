#pragma once

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "ui/AppearanceDefaults.h"
#include "ui/ImageView.h"

#include <memory>
#include <optional>

namespace pollaris {

// The check mark of a choice row: nothing until first checked or unchecked, then the checked image in
// `checkedColor` or the unchecked one in system grey 3. `checkedColor` follows the class's appearance default
// ("checkedColor") unless the view was given its own with `setCheckedColor`.
class PLQCheckmarkView : public fnd::Subclass<PLQCheckmarkView, ui::ImageView> {
public:
    static void describe(fnd::ClassBuilder<PLQCheckmarkView>& builder) { builder.name("PLQCheckmarkView"); }
    static constexpr const char* checkedColorProperty = "checkedColor";

    static std::shared_ptr<PLQCheckmarkView> create(double radius, std::shared_ptr<ui::Image> checkedImage,
                                                    std::shared_ptr<ui::Image> uncheckedImage, bool shouldShowCircle,
                                                    std::optional<ui::Color> checkedColor);
    // The default images with the circle shown.
    static std::shared_ptr<PLQCheckmarkView> create(std::optional<ui::Color> checkedColor);
    static std::shared_ptr<PLQCheckmarkView> createWithDefaults();
    // The tick alone when checked, nothing when unchecked, no colour of its own.
    static std::shared_ptr<PLQCheckmarkView> createWithDefaultsWithoutCircle();

    PLQCheckmarkView();

    static std::shared_ptr<ui::Image> defaultCheckedImage();
    static std::shared_ptr<ui::Image> defaultUncheckedImage();
    static std::shared_ptr<ui::Image> checkedImageWithoutCircle();
    static ui::Color defaultCheckedColor();

    const std::shared_ptr<ui::Image>& checkedImage() const { return checkedImage_; }
    void setCheckedImage(std::shared_ptr<ui::Image> image) { checkedImage_ = std::move(image); }
    const std::shared_ptr<ui::Image>& uncheckedImage() const { return uncheckedImage_; }
    void setUncheckedImage(std::shared_ptr<ui::Image> image) { uncheckedImage_ = std::move(image); }
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    std::optional<ui::Color> checkedColor() const;
    void setCheckedColor(ui::Color color);
    bool shouldShowCircle() const { return shouldShowCircle_; }
    double getDimension() const { return dimension_; }

private:
    void setupView();
    void updateCheckmark();

    double dimension_ = CheckmarkViewDimension;
    std::shared_ptr<ui::Image> checkedImage_;
    std::shared_ptr<ui::Image> uncheckedImage_;
    bool checked_ = false;
    bool shown_ = false;
    bool shouldShowCircle_ = true;
    std::optional<ui::Color> initialCheckedColor_;
    ui::AppearanceProperty<ui::Color> checkedColor_;
};

} // namespace pollaris
