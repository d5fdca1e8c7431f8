#pragma once

#include "Components/BVImageTableViewCell.h"

namespace brivant {

// A video row: the image row with a play symbol on its button.
class BVVideoTableViewCell : public fnd::Subclass<BVVideoTableViewCell, BVImageTableViewCell> {
public:
    static void describe(fnd::ClassBuilder<BVVideoTableViewCell>& builder) { builder.name("BVVideoTableViewCell"); }
    using Subclass::Subclass;

    void configure() override;
};

} // namespace brivant
