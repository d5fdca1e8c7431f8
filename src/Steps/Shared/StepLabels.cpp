/*
 * Lets a label take a chosen weight and still keep a text style's sizing.
 */
#include "Steps/Shared/StepLabels.h"

namespace brivant {

ui::Font preferredFont(ui::TextStyle textStyle, ui::FontWeight weight) {
    auto font = ui::Font::systemFont(ui::FontDescriptor::preferred(textStyle).pointSize(), weight);
    return ui::FontMetrics(textStyle).scaledFont(font);
}

} // namespace brivant
