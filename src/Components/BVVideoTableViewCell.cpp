#include "Components/BVVideoTableViewCell.h"

#include "ui/SymbolConfiguration.h"

namespace brivant {

void BVVideoTableViewCell::configure() {
    button()->setImage(
        ui::Image::systemNamed("play.fill", ui::SymbolConfiguration::withTextStyle(ui::TextStyle::largeTitle)),
        ui::ControlState::normal);
    backgroundImageView()->setImage(backgroundImage());
}

} // namespace brivant
