#pragma once

#include "Configuration/Theme.h"
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

// A list row with a title, a subtitle and an optional square image (or a placeholder while one loads). Built in
// code; main thread only.
class BVSubtitleTableViewCell : public fnd::Subclass<BVSubtitleTableViewCell, ui::TableViewCell> {
public:
    static void describe(fnd::ClassBuilder<BVSubtitleTableViewCell>& builder) {
        builder.name("BVSubtitleTableViewCell");
    }

    struct ViewData {
        std::optional<std::string> title;
        std::optional<std::string> subtitle;
        std::shared_ptr<ui::Image> image;
        // An image is still to be loaded for the row.
        bool willLoadImage = false;
        bool isDisclosureIndictorHidden = false;
    };

    // Always in the subtitle style.
    explicit BVSubtitleTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::subtitle,
                                     std::string reuseIdentifier = {});

    const std::optional<ViewData>& viewData() const { return viewData_; }
    // A present value configures the row at once; none leaves it as it is.
    void setViewData(std::optional<ViewData> viewData);

    // A grey photo symbol on a transparent square, made on first use; none when it cannot be drawn.
    const std::shared_ptr<ui::Image>& placeholderImage();

    // A photo is shown cropped to its centred square, a symbol as it is.
    virtual void updateImage(const std::shared_ptr<ui::Image>& image);
    virtual void updatePlaceholderImage(const Theme& theme);
    virtual void configure(const ViewData& viewData);
    virtual void configureStyle(const ui::Color& backgroundColor, const ui::Font& titleFont,
                                const ui::Color& titleTextColor, const ui::Font& subtitleFont,
                                const ui::Color& subtitleTextColor);

    void layoutSubviews() override;

private:
    std::optional<ViewData> viewData_;
    std::optional<std::shared_ptr<ui::Image>> placeholderImage_;
};

} // namespace brivant
