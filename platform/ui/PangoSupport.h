#pragma once

// Internal to the ui area: the pango objects behind fonts and text measurement.

#include "ui/Font.h"

#include <memory>
#include <pango/pango.h>
#include <string>

namespace ui::detail {

struct PangoFontDescriptionDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using PangoFontDescriptionPtr = std::unique_ptr<PangoFontDescription, PangoFontDescriptionDeleter>;

struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// This thread's pango context: 72 dpi (a point is a pixel), no hinting and unrounded glyph positions, so that
// measurements do not depend on the machine's settings.
PangoContext* pangoContext();

PangoFontDescriptionPtr pangoFontDescription(const Font& font);
// The font's feature settings in pango's "tag=value" form; empty when it has none we can map.
std::string pangoFontFeatures(const Font& font);

inline double fromPangoUnits(int value) {
    return static_cast<double>(value) / PANGO_SCALE;
}

} // namespace ui::detail
