#include "ui/TextMeasurement.h"

#include "ui/Image.h"
#include "ui/PangoSupport.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

using detail::fromPangoUnits;

void addAttribute(PangoAttrList* list, PangoAttribute* attribute, const AttributedString::Run& run) {
    attribute->start_index = static_cast<guint>(run.location);
    attribute->end_index = static_cast<guint>(run.location + run.length);
    pango_attr_list_insert(list, attribute);
}

int toPango(double value) {
    return static_cast<int>(std::lround(value * PANGO_SCALE));
}

detail::GObjectPtr<PangoLayout> makeLayout(const AttributedString& text, double width) {
    detail::GObjectPtr<PangoLayout> layout(pango_layout_new(detail::pangoContext()));
    pango_layout_set_text(layout.get(), text.string().data(), static_cast<int>(text.length()));
    pango_layout_set_font_description(layout.get(),
                                      detail::pangoFontDescription(AttributedString::defaultFont()).get());
    PangoAttrList* attributes = pango_attr_list_new();
    for (const AttributedString::Run& run : text.runs()) {
        const TextAttributes& a = run.attributes;
        if (a.font) {
            addAttribute(attributes, pango_attr_font_desc_new(detail::pangoFontDescription(*a.font).get()), run);
            std::string features = detail::pangoFontFeatures(*a.font);
            if (!features.empty()) {
                addAttribute(attributes, pango_attr_font_features_new(features.c_str()), run);
            }
        }
        bool hyphens = a.paragraphStyle && a.paragraphStyle->hyphenationFactor > 0;
        addAttribute(attributes, pango_attr_insert_hyphens_new(hyphens), run);
        if (a.attachment && a.attachment->image) {
            Rect bounds = a.attachment->bounds;
            if (bounds.isEmpty()) {
                bounds.size = a.attachment->image->size();
            }
            PangoRectangle box{0, -toPango(bounds.minY() + bounds.height()), toPango(bounds.width()),
                               toPango(bounds.height())};
            addAttribute(attributes, pango_attr_shape_new(&box, &box), run);
        }
    }
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);

    // The first paragraph style sets the alignment, as one layout has one.
    ParagraphStyle style = text.attributesAt(0).paragraphStyle.value_or(ParagraphStyle{});
    pango_layout_set_alignment(layout.get(), style.alignment == TextAlignment::center  ? PANGO_ALIGN_CENTER
                                             : style.alignment == TextAlignment::right ? PANGO_ALIGN_RIGHT
                                                                                       : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout.get(), style.alignment == TextAlignment::justified);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    if (width > 0 && std::isfinite(width)) {
        pango_layout_set_width(layout.get(), toPango(width));
    }
    return layout;
}

} // namespace

TextMetrics measureText(const AttributedString& text, double width, int maximumLines) {
    TextMetrics metrics;
    if (text.length() == 0) {
        return metrics;
    }
    auto layout = makeLayout(text, width);
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    double top = 0;
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        auto start = static_cast<std::size_t>(line->start_index);
        TextAttributes attributes = text.attributesAt(start);
        if (metrics.lineCount > 0 && line->is_paragraph_start && attributes.paragraphStyle) {
            top += attributes.paragraphStyle->paragraphSpacingBefore;
        }
        double baseline = top - fromPangoUnits(logical.y);
        if (metrics.lineCount == 0) {
            metrics.firstBaseline = baseline;
        }
        metrics.lastBaseline = baseline;
        top += fromPangoUnits(logical.height) + attributes.font.value_or(AttributedString::defaultFont()).leading();
        metrics.size.width = std::max(metrics.size.width, fromPangoUnits(logical.width));
        ++metrics.lineCount;
    } while ((maximumLines <= 0 || metrics.lineCount < maximumLines) && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    metrics.size.height = top;
    return metrics;
}

TextMetrics measureText(const std::string& text, const Font& font, double width, int maximumLines) {
    TextAttributes attributes;
    attributes.font = font;
    return measureText(AttributedString(text, attributes), width, maximumLines);
}

} // namespace ui
