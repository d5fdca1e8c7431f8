#include "Components/BVAudioTableViewCell.h"

namespace brivant {

void BVAudioTableViewCell::setHeightConstraint() {
    if (hasBackgroundImage_) {
        BVVideoTableViewCell::setHeightConstraint();
        return;
    }
    replaceHeightConstraint(contentView()->heightAnchor().constraintEqualToConstant(heightWithoutImage));
}

} // namespace brivant
