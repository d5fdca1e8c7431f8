#pragma once

#include "foundation/ClassBuilder.h"
#include "ui/Font.h"
#include "ui/Label.h"

namespace brivant {

// Label classes whose fonts follow the user's text size (their screens re-apply them); nothing is called through it.
class DynamicLabel {
public:
    virtual ~DynamicLabel() = default;
};

// The bold title of the instruction screen.
class StepTitleLabel : public fnd::Subclass<StepTitleLabel, ui::Label>, public DynamicLabel {
public:
    static void describe(fnd::ClassBuilder<StepTitleLabel>& builder) { builder.name("StepTitleLabel"); }
};

// The body text of the instruction screen.
class StepBodyLabel : public fnd::Subclass<StepBodyLabel, ui::Label>, public DynamicLabel {
public:
    static void describe(fnd::ClassBuilder<StepBodyLabel>& builder) { builder.name("StepBodyLabel"); }
};

// The system font of the weight at the text style's preferred size, scaled by the style's metrics.
ui::Font preferredFont(ui::TextStyle textStyle, ui::FontWeight weight);

} // namespace brivant
