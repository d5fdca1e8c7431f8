#include "ui/GraphicsImageRenderer.h"
#include "ui/Image.h"
#include "ui/PangoSupport.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <pango/pangocairo.h>
#include <tuple>

namespace ui {

namespace {

// Symbols are glyphs of the icon font that scripts/deps installs; a few are one glyph drawn inside another (an
// outlined circle around a mark), as the font has no such glyph of its own.
constexpr const char* iconFamily = "FontAwesome";

struct Symbol {
    char32_t glyph;
    char32_t inner = 0;
};

// Names a definition or the framework may ask for, and the glyphs that stand for them.
const std::map<std::string, Symbol, std::less<>>& symbols() {
    static const std::map<std::string, Symbol, std::less<>> table{
        {"archivebox", {0xf187}},
        {"arrow.clockwise", {0xf01e}},
        {"arrow.counterclockwise", {0xf0e2}},
        {"arrow.down", {0xf063}},
        {"arrow.left", {0xf060}},
        {"arrow.left.arrow.right", {0xf0ec}},
        {"arrow.right", {0xf061}},
        {"arrow.triangle.2.circlepath", {0xf021}},
        {"arrow.up", {0xf062}},
        {"arrow.up.arrow.down", {0xf0dc}},
        {"barcode", {0xf02a}},
        {"bell", {0xf0a2}},
        {"bell.fill", {0xf0f3}},
        {"bolt", {0xf0e7}},
        {"bolt.fill", {0xf0e7}},
        {"book", {0xf02d}},
        {"bookmark", {0xf097}},
        {"bookmark.fill", {0xf02e}},
        {"calendar", {0xf133}},
        {"camera", {0xf030}},
        {"camera.fill", {0xf030}},
        {"car", {0xf1b9}},
        {"checklist", {0xf0ae}},
        {"checkmark", {0xf00c}},
        {"checkmark.circle", {0xf05d}},
        {"checkmark.circle.fill", {0xf058}},
        {"checkmark.square", {0xf046}},
        {"chevron.down", {0xf078}},
        {"chevron.left", {0xf053}},
        {"chevron.right", {0xf054}},
        {"chevron.up", {0xf077}},
        {"circle", {0xf10c}},
        {"circle.fill", {0xf111}},
        {"clipboard", {0xf0ea}},
        {"clock", {0xf017}},
        {"clock.fill", {0xf017}},
        {"cloud", {0xf0c2}},
        {"cloud.fill", {0xf0c2}},
        {"cube", {0xf1b2}},
        {"doc", {0xf016}},
        {"doc.fill", {0xf15b}},
        {"doc.on.doc", {0xf0c5}},
        {"doc.plaintext", {0xf0f6}},
        {"doc.text", {0xf0f6}},
        {"doc.text.fill", {0xf15c}},
        {"ellipsis", {0xf141}},
        {"ellipsis.circle", {0xf10c, 0xf141}},
        {"envelope", {0xf003}},
        {"envelope.fill", {0xf0e0}},
        {"exclamationmark", {0xf12a}},
        {"exclamationmark.circle", {0xf10c, 0xf12a}},
        {"exclamationmark.circle.fill", {0xf06a}},
        {"exclamationmark.triangle", {0xf071}},
        {"exclamationmark.triangle.fill", {0xf071}},
        {"eye", {0xf06e}},
        {"eye.slash", {0xf070}},
        {"flag", {0xf11d}},
        {"flag.fill", {0xf024}},
        {"flame", {0xf06d}},
        {"folder", {0xf114}},
        {"folder.fill", {0xf07b}},
        {"gear", {0xf013}},
        {"gearshape", {0xf013}},
        {"globe", {0xf0ac}},
        {"heart", {0xf08a}},
        {"heart.fill", {0xf004}},
        {"house", {0xf015}},
        {"house.fill", {0xf015}},
        {"info", {0xf129}},
        {"info.circle", {0xf10c, 0xf129}},
        {"info.circle.fill", {0xf05a}},
        {"key", {0xf084}},
        {"key.fill", {0xf084}},
        {"leaf", {0xf06c}},
        {"leaf.fill", {0xf06c}},
        {"line.3.horizontal", {0xf0c9}},
        {"line.3.horizontal.decrease.circle", {0xf0b0}},
        {"link", {0xf0c1}},
        {"list.bullet", {0xf0ca}},
        {"list.bullet.rectangle", {0xf022}},
        {"list.number", {0xf0cb}},
        {"location", {0xf124}},
        {"location.fill", {0xf124}},
        {"lock", {0xf023}},
        {"lock.fill", {0xf023}},
        {"lock.open", {0xf09c}},
        {"magnifyingglass", {0xf002}},
        {"map", {0xf278}},
        {"map.fill", {0xf279}},
        {"mappin", {0xf041}},
        {"mappin.and.ellipse", {0xf041}},
        {"mic", {0xf130}},
        {"mic.fill", {0xf130}},
        {"minus", {0xf068}},
        {"minus.circle", {0xf056}},
        {"minus.circle.fill", {0xf056}},
        {"paperclip", {0xf0c6}},
        {"paperplane", {0xf1d9}},
        {"paperplane.fill", {0xf1d8}},
        {"pencil", {0xf040}},
        {"person", {0xf007}},
        {"person.2", {0xf0c0}},
        {"person.2.fill", {0xf0c0}},
        {"person.badge.key", {0xf2c1}},
        {"person.circle", {0xf2be}},
        {"person.circle.fill", {0xf2bd}},
        {"person.crop.circle", {0xf2be}},
        {"person.fill", {0xf007}},
        {"phone", {0xf095}},
        {"phone.fill", {0xf095}},
        {"photo", {0xf03e}},
        {"photo.on.rectangle", {0xf1c5}},
        {"play", {0xf04b}},
        {"play.circle", {0xf01d}},
        {"play.circle.fill", {0xf144}},
        {"play.fill", {0xf04b}},
        {"plus", {0xf067}},
        {"plus.circle", {0xf055}},
        {"plus.circle.fill", {0xf055}},
        {"printer", {0xf02f}},
        {"qrcode", {0xf029}},
        {"qrcode.viewfinder", {0xf029}},
        {"questionmark", {0xf128}},
        {"questionmark.circle", {0xf29c}},
        {"questionmark.circle.fill", {0xf059}},
        {"shippingbox", {0xf1b2}},
        {"slider.horizontal.3", {0xf1de}},
        {"square", {0xf096}},
        {"square.and.arrow.down", {0xf019}},
        {"square.and.arrow.up", {0xf045}},
        {"square.grid.2x2", {0xf009}},
        {"star", {0xf006}},
        {"star.fill", {0xf005}},
        {"tag", {0xf02b}},
        {"tag.fill", {0xf02b}},
        {"thermometer", {0xf2c9}},
        {"tray", {0xf01c}},
        {"trash", {0xf014}},
        {"trash.fill", {0xf1f8}},
        {"truck.box", {0xf0d1}},
        {"video", {0xf03d}},
        {"video.fill", {0xf03d}},
        {"water.waves", {0xf043}},
        {"wifi", {0xf1eb}},
        {"wrench", {0xf0ad}},
        {"xmark", {0xf00d}},
        {"xmark.circle", {0xf05c}},
        {"xmark.circle.fill", {0xf057}},
    };
    return table;
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
    return out;
}

// One glyph of the icon font at a size (the em square's height); none when the font is not installed.
detail::GObjectPtr<PangoLayout> glyphLayout(char32_t glyph, double size) {
    detail::GObjectPtr<PangoLayout> layout(pango_layout_new(detail::pangoContext()));
    detail::PangoFontDescriptionPtr font(pango_font_description_new());
    pango_font_description_set_family(font.get(), iconFamily);
    pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());
    std::string text = utf8(glyph);
    pango_layout_set_text(layout.get(), text.data(), int(text.size()));
    if (pango_layout_get_unknown_glyphs_count(layout.get()) > 0) {
        return nullptr;
    }
    return layout;
}

double scaleFactor(SymbolScale scale) {
    switch (scale) {
    case SymbolScale::small:
        return 0.8;
    case SymbolScale::large:
        return 1.3;
    default:
        return 1.0;
    }
}

// How much a weight thickens (or, below regular, thins) the glyph's strokes, as a share of the symbol's height. The
// font has one weight; the others are its outline grown or worn away.
double weightGrowth(FontWeight weight) {
    static constexpr double growth[] = {-0.05, -0.04, -0.025, 0, 0.012, 0.024, 0.036, 0.05, 0.065};
    return growth[static_cast<int>(weight)];
}

void fillWithWeight(cairo_t* cairo, double growth) {
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_fill_preserve(cairo);
    if (growth != 0) {
        cairo_save(cairo);
        cairo_set_line_width(cairo, std::abs(growth) * 2);
        if (growth < 0) {
            cairo_set_operator(cairo, CAIRO_OPERATOR_DEST_OUT);
        }
        cairo_stroke_preserve(cairo);
        cairo_restore(cairo);
    }
    cairo_new_path(cairo);
}

// The symbol's glyphs filled at a height (the em square's) and weight, on a canvas of the glyph's advance across.
std::shared_ptr<Image> drawSymbol(const Symbol& symbol, double height, FontWeight weight) {
    auto outer = glyphLayout(symbol.glyph, height);
    auto inner = symbol.inner ? glyphLayout(symbol.inner, height) : nullptr;
    if (!outer || (symbol.inner && !inner)) {
        return nullptr;
    }
    PangoRectangle ink, logical;
    pango_layout_get_extents(outer.get(), &ink, &logical);
    // The glyph's advance across, the em square's height down, with the glyph's baseline where the font puts it.
    double width = detail::fromPangoUnits(logical.width);
    double top = (height - detail::fromPangoUnits(logical.height)) / 2;
    double growth = height * weightGrowth(weight);
    auto image = GraphicsImageRenderer({width, height}).image([&](GraphicsContext& context) {
        cairo_t* cairo = context.cairo();
        cairo_set_source_rgb(cairo, 0, 0, 0);
        cairo_move_to(cairo, 0, top);
        pango_cairo_layout_path(cairo, outer.get());
        fillWithWeight(cairo, growth);
        if (inner) {
            // The inner mark fills half the outer glyph's ink, at its centre.
            PangoRectangle innerInk;
            pango_layout_get_extents(inner.get(), &innerInk, nullptr);
            double box = detail::fromPangoUnits(std::min(ink.width, ink.height)) * 0.5;
            double fit = box / detail::fromPangoUnits(std::max(innerInk.width, innerInk.height));
            double centreX = detail::fromPangoUnits(ink.x + ink.width / 2);
            double centreY = top + detail::fromPangoUnits(ink.y + ink.height / 2);
            cairo_save(cairo);
            cairo_translate(cairo, centreX, centreY);
            cairo_scale(cairo, fit, fit);
            cairo_translate(cairo, -detail::fromPangoUnits(innerInk.x + innerInk.width / 2),
                            -detail::fromPangoUnits(innerInk.y + innerInk.height / 2));
            cairo_move_to(cairo, 0, 0);
            pango_cairo_layout_path(cairo, inner.get());
            cairo_restore(cairo);
            fillWithWeight(cairo, growth);
        }
    });
    return image;
}

} // namespace

const std::vector<std::string>& Image::systemSymbolNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, symbol] : symbols()) {
            out.push_back(name);
        }
        return out;
    }();
    return names;
}

std::shared_ptr<Image> Image::systemNamed(const std::string& name,
                                          const std::optional<SymbolConfiguration>& configuration) {
    auto found = symbols().find(name);
    if (found == symbols().end()) {
        return nullptr;
    }
    const Symbol symbol = found->second;
    SymbolConfiguration config = configuration.value_or(SymbolConfiguration{});
    double pointSize = 17;
    FontWeight weight = FontWeight::regular;
    if (config.pointSize) {
        pointSize = *config.pointSize;
    } else if (config.textStyle) {
        FontDescriptor descriptor = FontDescriptor::preferred(*config.textStyle);
        pointSize = descriptor.pointSize();
        weight = descriptor.weight();
    }
    weight = config.weight.value_or(weight);
    const double height = pointSize * scaleFactor(config.scale);
    const double displayScale = TraitCollection::current().displayScale;
    // Drawn once per glyph, size, weight and display scale: screens ask for the same few symbols on every build.
    using Key = std::tuple<char32_t, char32_t, double, FontWeight, double>;
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<Image>> drawn;
    const Key key{symbol.glyph, symbol.inner, height, weight, displayScale};
    {
        std::lock_guard lock(mutex);
        if (auto cached = drawn.find(key); cached != drawn.end()) {
            return cached->second;
        }
    }
    auto image = drawSymbol(symbol, height, weight);
    if (image) {
        image->isSymbol_ = true;
        std::lock_guard lock(mutex);
        drawn.emplace(key, image);
    }
    return image;
}

} // namespace ui
