#pragma once

#include "Components/ButtonStyle.h"
#include "Components/CustomButton.h"
#include "Configuration/Theme.h"
#include "ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

class BVButtonTableViewCell;

class BVButtonTableViewCellDelegate {
public:
    virtual ~BVButtonTableViewCellDelegate() = default;
    virtual void buttonCell(BVButtonTableViewCell& cell, CustomButton& button) = 0;
};

// A row holding one themed button, at least 44 points high and as high as its wrapped title, with 12 points above and
// below, between the cell's margins.
// Built in code; main thread only.
class BVButtonTableViewCell : public fnd::Subclass<BVButtonTableViewCell, ui::TableViewCell> {
public:
    static void describe(fnd::ClassBuilder<BVButtonTableViewCell>& builder) { builder.name("BVButtonTableViewCell"); }

    explicit BVButtonTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::defaultStyle,
                                   std::string reuseIdentifier = {});

    // Held weakly: the owning screen is usually the delegate and holds the table that holds the cell.
    std::shared_ptr<BVButtonTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<BVButtonTableViewCellDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<CustomButton>& button() const { return button_; }

    // Without an image the button keeps its images and insets; a null theme means the current one.
    virtual void configureButton(const std::optional<std::string>& label, ButtonStyle style,
                                 const std::shared_ptr<ui::Image>& image, std::shared_ptr<Theme> theme);

    void layoutSubviews() override;
    double fittingHeight(double width) override;
    // A reused cell starts without the symbol and the insets its earlier row's button took.
    void prepareForReuse() override;

private:
    // Pinning to the cell's margins and the tap's weak reference to the cell need the finished cell, so they wait
    // for the first layout.
    void pinButtonIfNeeded();
    void setBackground(const Theme& theme);

    std::weak_ptr<BVButtonTableViewCellDelegate> delegate_;
    std::shared_ptr<CustomButton> button_;
    bool pinned_ = false;
};

} // namespace brivant
