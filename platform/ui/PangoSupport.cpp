/*
 * Sets up pango so that text measures the same on any machine with the same fonts, and turns a
 * Font into pango's description and feature string. Each thread builds one font map and context on
 * first use and keeps them until it ends; the two conversions share no state with it.
 */
#include "ui/PangoSupport.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace ui::detail {

namespace {

// The context is made from the font map, so fontMap has to stay declared first: members are
// initialised in order of declaration.
struct ThreadPango {
    GObjectPtr<PangoFontMap> fontMap{pango_cairo_font_map_new()};
    GObjectPtr<PangoContext> context{pango_font_map_create_context(fontMap.get())};

    ThreadPango() {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context.get(), options);
        // Pango keeps its own copy of the options, so ours is freed here.
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context.get(), 72);
        pango_context_set_round_glyph_positions(context.get(), FALSE);
        // Language and direction are fixed because pango would otherwise take the language from
        // the process locale.
        pango_context_set_language(context.get(), pango_language_from_string("en"));
        pango_context_set_base_dir(context.get(), PANGO_DIRECTION_LTR);
    }
};

} // namespace

// The pointer is borrowed from this thread's storage: callers must not unref it or keep it past
// the thread's end.
PangoContext* pangoContext() {
    thread_local ThreadPango pango;
    return pango.context.get();
}

PangoFontDescriptionPtr pangoFontDescription(const Font& font) {
    PangoFontDescriptionPtr description(pango_font_description_new());
    pango_font_description_set_family(description.get(), font.familyName().c_str());
    // An absolute size is in device units and is not scaled by the resolution: 17 points become 17
    // * 1024 = 17408 pango units.
    pango_font_description_set_absolute_size(description.get(), font.pointSize() * PANGO_SCALE);
    // Only the regular and bold faces are pinned; other weights would pick whatever else is installed.
    pango_font_description_set_weight(description.get(), font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description.get(), PANGO_STYLE_NORMAL);
    pango_font_description_set_stretch(description.get(), PANGO_STRETCH_NORMAL);
    return description;
}

// Selectors 2 and 3 of type 17 give "salt=2,salt=3"; settings of other types are left out.
std::string pangoFontFeatures(const Font& font) {
    std::string features;
    for (const FontFeature& feature : font.descriptor().featureSettings()) {
        // Character alternatives: selector n picks the n-th stylistic alternative.
        if (feature.type == 17) {
            if (!features.empty()) {
                features += ',';
            }
            features += "salt=";
            features += std::to_string(feature.selector);
        }
    }
    return features;
}

} // namespace ui::detail
