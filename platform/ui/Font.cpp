/*
 * Builds fonts from text styles, names and descriptors, and measures them with pango. The font
 * factories all end by wrapping a FontDescriptor, whose with... methods alter a copy and leave the
 * original untouched. Ascender, descender and leading share one per-thread cache, so a given
 * family, size and boldness reaches pango once per thread. Tight or loose leading is applied after
 * the cache, on each call.
 */
#include "ui/Font.h"

#include "ui/PangoSupport.h"

#include <array>
#include <map>
#include <tuple>
#include <utility>

namespace ui {

namespace {

// Point sizes per text style (rows, in TextStyle order) and text size (columns, extra small to the largest
// accessibility size), as the platform publishes them.
constexpr std::array<std::array<double, contentSizeCategoryCount>, 11> dynamicTypeSizes{{
    {31, 32, 33, 34, 36, 38, 40, 44, 48, 52, 56, 60}, // largeTitle
    {25, 26, 27, 28, 30, 32, 34, 38, 43, 48, 53, 58}, // title1
    {19, 20, 21, 22, 24, 26, 28, 34, 39, 44, 50, 56}, // title2
    {17, 18, 19, 20, 22, 24, 26, 31, 37, 43, 49, 55}, // title3
    {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53}, // headline
    {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53}, // body
    {13, 14, 15, 16, 18, 20, 22, 26, 32, 38, 44, 51}, // callout
    {12, 13, 14, 15, 17, 19, 21, 25, 30, 36, 42, 49}, // subheadline
    {12, 12, 12, 13, 15, 17, 19, 23, 27, 33, 38, 44}, // footnote
    {11, 11, 11, 12, 14, 16, 18, 22, 26, 32, 37, 43}, // caption1
    {11, 11, 11, 11, 13, 15, 17, 20, 24, 29, 34, 40}, // caption2
}};

// Names a font may be asked for, and the pinned family and weight that stand in for each.
const std::map<std::string, std::pair<std::string, FontWeight>, std::less<>>& namedFonts() {
    // Built on the first call and shared from then on, so the find() and end() that named()
    // compares belong to the same map. Names match exactly, including case.
    static const std::map<std::string, std::pair<std::string, FontWeight>, std::less<>> fonts{
        {"Helvetica", {"DejaVu Sans", FontWeight::regular}},
        {"Helvetica-Bold", {"DejaVu Sans", FontWeight::bold}},
        {"Courier", {"DejaVu Sans Mono", FontWeight::regular}},
        {"Courier-Bold", {"DejaVu Sans Mono", FontWeight::bold}},
        {"Times New Roman", {"DejaVu Serif", FontWeight::regular}},
        {"DejaVu Sans", {"DejaVu Sans", FontWeight::regular}},
        {"DejaVuSans-Bold", {"DejaVu Sans", FontWeight::bold}},
        {"DejaVu Sans Mono", {"DejaVu Sans Mono", FontWeight::regular}},
        {"DejaVuSansMono-Bold", {"DejaVu Sans Mono", FontWeight::bold}},
        {"DejaVu Serif", {"DejaVu Serif", FontWeight::regular}},
        {"DejaVuSerif-Bold", {"DejaVu Serif", FontWeight::bold}},
    };
    return fonts;
}

// Values as pango gives them, converted from its units. Descent is a positive distance here;
// Font::descender() turns it negative.
struct Metrics {
    double ascent = 0;
    double descent = 0;
    double height = 0;
};

// Fonts that differ only in weights on the same side of semibold share an entry, since the key
// holds isBold() and not the weight. The leading traits are left out of the key because leading()
// adds them later; anything that changes what pango measures has to be part of it.
Metrics pangoMetrics(const Font& font) {
    // Rows and labels ask for the same few fonts' metrics over and over; the pango context is per thread, so is this.
    using Key = std::tuple<std::string, double, bool>;
    thread_local std::map<Key, Metrics> known;
    Key key{font.familyName(), font.pointSize(), font.isBold()};
    if (auto it = known.find(key); it != known.end()) {
        return it->second;
    }
    auto description = detail::pangoFontDescription(font);
    // The null language makes pango use the context's own. The caller owns the returned metrics,
    // so the numbers are copied out before the unref below.
    PangoFontMetrics* metrics = pango_context_get_metrics(detail::pangoContext(), description.get(), nullptr);
    Metrics out{detail::fromPangoUnits(pango_font_metrics_get_ascent(metrics)),
                detail::fromPangoUnits(pango_font_metrics_get_descent(metrics)),
                detail::fromPangoUnits(pango_font_metrics_get_height(metrics))};
    pango_font_metrics_unref(metrics);
    known.emplace(std::move(key), out);
    return out;
}

} // namespace

double preferredPointSize(TextStyle style, ContentSizeCategory category) {
    // Both enums serve as indexes, so their order must match the table's rows and columns; at()
    // throws std::out_of_range for a value beyond them. Body in the fourth column gives 17.
    return dynamicTypeSizes.at(static_cast<std::size_t>(style)).at(static_cast<std::size_t>(category));
}

FontDescriptor::FontDescriptor(std::string family, double pointSize, FontWeight weight)
    : family_(std::move(family)), pointSize_(pointSize), weight_(weight) {}

FontDescriptor FontDescriptor::preferred(TextStyle style, const TraitCollection& traits) {
    // Headline has the same sizes as body in the table, so the semibold weight alone sets it
    // apart, and isBold() then counts it as bold.
    FontDescriptor descriptor(Font::systemFamily, preferredPointSize(style, traits.preferredContentSizeCategory),
                              style == TextStyle::headline ? FontWeight::semibold : FontWeight::regular);
    descriptor.textStyle_ = style;
    return descriptor;
}

FontDescriptor FontDescriptor::withSymbolicTraits(FontTraits traits) const {
    FontDescriptor copy = *this;
    copy.traits_ = traits;
    return copy;
}

FontDescriptor FontDescriptor::withFeatureSettings(std::vector<FontFeature> features) const {
    FontDescriptor copy = *this;
    copy.features_ = std::move(features);
    return copy;
}

FontDescriptor FontDescriptor::withSize(double pointSize) const {
    // Starting from a copy keeps the weight, traits, features and text style, so a resized font
    // still knows the style it came from.
    FontDescriptor copy = *this;
    copy.pointSize_ = pointSize;
    return copy;
}

Font Font::systemFont(double pointSize, FontWeight weight) {
    return Font(FontDescriptor(systemFamily, pointSize, weight));
}

Font Font::boldSystemFont(double pointSize) {
    return systemFont(pointSize, FontWeight::bold);
}

std::optional<Font> Font::named(const std::string& name, double pointSize) {
    auto found = namedFonts().find(name);
    if (found == namedFonts().end()) {
        return std::nullopt;
    }
    return Font(FontDescriptor(found->second.first, pointSize, found->second.second));
}

Font Font::preferredFont(TextStyle style, const TraitCollection& traits) {
    return Font(FontDescriptor::preferred(style, traits));
}

Font Font::fromDescriptor(const FontDescriptor& descriptor, double pointSize) {
    // Negative sizes also keep the descriptor's own size, not just 0.
    return Font(pointSize > 0 ? descriptor.withSize(pointSize) : descriptor);
}

bool Font::isBold() const {
    // Relies on FontWeight being declared from lightest to heaviest. The bold trait wins even over
    // a light weight.
    return descriptor_.symbolicTraits().bold || weight() >= FontWeight::semibold;
}

Font Font::withSize(double pointSize) const {
    return Font(descriptor_.withSize(pointSize));
}

double Font::ascender() const {
    return pangoMetrics(*this).ascent;
}

double Font::descender() const {
    return -pangoMetrics(*this).descent;
}

double Font::leading() const {
    Metrics m = pangoMetrics(*this);
    // What remains of pango's line height once ascent and descent are taken out. Without leading
    // traits, lineHeight() therefore adds back up to exactly pango's height.
    double leading = m.height - m.ascent - m.descent;
    // Two points at the body size, in proportion elsewhere.
    double step = pointSize() * 2.0 / 17.0;
    // The two traits are tested separately, so a font with both ends up with its plain leading. At
    // 34 points each one shifts it by 4. Nothing stops the result from going below zero.
    if (descriptor_.symbolicTraits().tightLeading) {
        leading -= step;
    }
    if (descriptor_.symbolicTraits().looseLeading) {
        leading += step;
    }
    return leading;
}

std::string Font::resolvedFamily() const {
    auto description = detail::pangoFontDescription(*this);
    detail::GObjectPtr<PangoFont> font(pango_context_load_font(detail::pangoContext(), description.get()));
    if (!font) {
        return {};
    }
    detail::PangoFontDescriptionPtr loaded(pango_font_describe(font.get()));
    const char* family = pango_font_description_get_family(loaded.get());
    // The family pointer belongs to the loaded description, so it is copied into the returned
    // string before that description is freed.
    return family ? family : "";
}

Font FontMetrics::scaledFont(const Font& font, const TraitCollection& traits) const {
    // Scales from the font's current size, so passing in an already scaled font enlarges it a
    // second time.
    return font.withSize(scaledValue(font.pointSize(), traits));
}

double FontMetrics::scaledValue(double value, const TraitCollection& traits) const {
    // With body at 23 points for the traits and 17 at the large category, a value of 34 becomes 34
    // * 23 / 17 = 46. At large itself the ratio is 1.
    return value * preferredPointSize(style_, traits.preferredContentSizeCategory) /
           preferredPointSize(style_, ContentSizeCategory::large);
}

} // namespace ui
