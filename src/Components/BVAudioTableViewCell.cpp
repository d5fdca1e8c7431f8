#include "Components/BVAudioTableViewCell.h"

namespace brivant {

void BVAudioTableViewCell::setHeightConstraint() {
    if (hasBackgroundImage_) {
        BVVideoTableViewCell::setHeightConstraint();
        return;
    }
    auto height = contentView()->heightAnchor().constraintEqualToConstant(heightWithoutImage);
    // As the picture rows' height: the height the table gives the row while it measures never conflicts with it.
    height->setPriority(ui::LayoutPriority(999));
    replaceHeightConstraint(std::move(height));
}

} // namespace brivant
