#pragma once

#include "Components/BVVideoTableViewCell.h"

namespace brivant {

// An audio row: a play button 88 points high, or the image row's height when it has a background image.
class BVAudioTableViewCell : public fnd::Subclass<BVAudioTableViewCell, BVVideoTableViewCell> {
public:
    static void describe(fnd::ClassBuilder<BVAudioTableViewCell>& builder) { builder.name("BVAudioTableViewCell"); }
    static constexpr double heightWithoutImage = 88.0;
    using Subclass::Subclass;

    // Set by the owner before it asks for the height constraint.
    bool hasBackgroundImage() const { return hasBackgroundImage_; }
    void setHasBackgroundImage(bool has) { hasBackgroundImage_ = has; }

    void setHeightConstraint() override;

private:
    bool hasBackgroundImage_ = false;
};

} // namespace brivant
