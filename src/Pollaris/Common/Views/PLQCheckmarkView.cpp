/*
 * Shows a two-state mark in a square image view of fixed size. The factories store size, images
 * and starting colour before the view builds its constraints, and leave it without an image. From
 * the first setChecked on, updateCheckmark picks image and tint from the stored state, and colour
 * changes run it again. The checked tint comes from checkedColor(), which ranks the appearance
 * property above the colour given at creation.
 */
#include "Pollaris/Common/Views/PLQCheckmarkView.h"

#include "ui/LayoutConstraint.h"
#include "ui/SymbolConfiguration.h"

namespace pollaris {

namespace {
std::shared_ptr<ui::Image> checkmarkSymbol(const char* name) {
    return ui::Image::systemNamed(
        name, ui::SymbolConfiguration::withFont(ui::Font::preferredFont(ui::TextStyle::body), ui::SymbolScale::large));
}
} // namespace

PLQCheckmarkView::PLQCheckmarkView()
    : checkedColor_(*this, checkedColorProperty, defaultCheckedColor(), [this](const ui::Color&) {
          // A colour change before the first setChecked must not draw anything: checked_ starts
          // false, so updateCheckmark would put up the unchecked image.
          if (shown_) {
              updateCheckmark();
          }
      }) {}

std::shared_ptr<PLQCheckmarkView> PLQCheckmarkView::create(double radius, std::shared_ptr<ui::Image> checkedImage,
                                                           std::shared_ptr<ui::Image> uncheckedImage,
                                                           bool shouldShowCircle,
                                                           std::optional<ui::Color> checkedColor) {
    auto view = std::make_shared<PLQCheckmarkView>();
    view->dimension_ = 2 * radius;
    view->checkedImage_ = std::move(checkedImage);
    view->uncheckedImage_ = std::move(uncheckedImage);
    view->shouldShowCircle_ = shouldShowCircle;
    view->initialCheckedColor_ = std::move(checkedColor);
    // Comes after dimension_ is stored, since the constraints take their constant from it: a
    // radius of 12 gives a 24 by 24 square.
    view->setupView();
    return view;
}

std::shared_ptr<PLQCheckmarkView> PLQCheckmarkView::create(std::optional<ui::Color> checkedColor) {
    return create(CheckmarkViewDimension / 2, defaultCheckedImage(), defaultUncheckedImage(), true,
                  std::move(checkedColor));
}

std::shared_ptr<PLQCheckmarkView> PLQCheckmarkView::createWithDefaults() {
    return create(defaultCheckedColor());
}

std::shared_ptr<PLQCheckmarkView> PLQCheckmarkView::createWithDefaultsWithoutCircle() {
    return create(CheckmarkViewDimension / 2, checkedImageWithoutCircle(), nullptr, false, std::nullopt);
}

std::shared_ptr<ui::Image> PLQCheckmarkView::defaultCheckedImage() {
    return checkmarkSymbol("checkmark.circle.fill");
}

std::shared_ptr<ui::Image> PLQCheckmarkView::defaultUncheckedImage() {
    return checkmarkSymbol("circle");
}

std::shared_ptr<ui::Image> PLQCheckmarkView::checkedImageWithoutCircle() {
    return checkmarkSymbol("checkmark");
}

ui::Color PLQCheckmarkView::defaultCheckedColor() {
    return ui::Color::systemBlue();
}

void PLQCheckmarkView::setupView() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::LayoutConstraint::activate(
        {widthAnchor().constraintEqualToConstant(dimension_), heightAnchor().constraintEqualToConstant(dimension_)});
    setContentMode(ui::ContentMode::center);
}

std::optional<ui::Color> PLQCheckmarkView::checkedColor() const {
    // The colour given at creation holds until an appearance default or the view's own colour replaces it.
    if (checkedColor_.isSetOnInstance() ||
        ui::AppearanceDefaults::value<ui::Color>(objectClass(), checkedColorProperty)) {
        return checkedColor_.value();
    }
    // May be empty, as for views made without the circle; updateCheckmark then hands no colour to
    // setTintColor.
    return initialCheckedColor_;
}

void PLQCheckmarkView::setCheckedColor(ui::Color color) {
    checkedColor_.set(std::move(color));
    if (shown_) {
        updateCheckmark();
    }
}

void PLQCheckmarkView::setChecked(bool checked) {
    checked_ = checked;
    // Never goes back to false, so colour changes redraw the mark from here on.
    shown_ = true;
    updateCheckmark();
}

void PLQCheckmarkView::updateCheckmark() {
    if (checked_) {
        // The setters of the two images only store them, so a replaced image appears at the next
        // update.
        setImage(checkedImage_);
        setTintColor(checkedColor());
    } else {
        setImage(uncheckedImage_);
        setTintColor(ui::Color::systemGray3());
    }
}

} // namespace pollaris
