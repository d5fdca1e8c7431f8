#pragma once

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StackView.h"
#include "ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

// The text row of the display step: a title over a body, with an optional 20-point symbol on the left. Built in
// code; main thread only.
class BVStackTextTableViewCell : public fnd::Subclass<BVStackTextTableViewCell, ui::TableViewCell> {
public:
    static void describe(fnd::ClassBuilder<BVStackTextTableViewCell>& builder) {
        builder.name("BVStackTextTableViewCell");
    }

    static constexpr double iconSide = 20;

    explicit BVStackTextTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::defaultStyle,
                                      std::string reuseIdentifier = {});

    const std::shared_ptr<ui::StackView>& VStack() const { return VStack_; }
    const std::shared_ptr<ui::StackView>& HStack() const { return HStack_; }
    // The views of the last configuration; after reuse they are off screen until the next one.
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }

    // Adds a label for each text given and the named symbol as the icon.
    void configure(const std::optional<std::string>& title, const std::optional<std::string>& subtitle,
                   const std::optional<std::string>& imageName);
    // The labels that exist take their fonts and colours.
    void configureStyle(const ui::Color& backgroundColor, const ui::Font& titleFont, const ui::Color& titleTextColor,
                        const ui::Font& subtitleFont, const ui::Color& subtitleTextColor);

    void prepareForReuse() override;

private:
    std::shared_ptr<ui::StackView> VStack_;
    std::shared_ptr<ui::StackView> HStack_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> subtitleLabel_;
    std::shared_ptr<ui::ImageView> iconImageView_;
};

} // namespace brivant
