#include "ui/TextMeasurement.h"

#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/PangoSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <pango/pangocairo.h>
#include <string>
#include <unordered_map>
#include <vector>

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

// The image of an attachment, carried by the shape that keeps its room in the layout.
using AttachedImage = std::shared_ptr<const Image>;

gpointer copyAttachedImage(gconstpointer image) {
    return new AttachedImage(*static_cast<const AttachedImage*>(image));
}

void deleteAttachedImage(gpointer image) {
    delete static_cast<AttachedImage*>(image);
}

// Draws an attachment's image into its room, the current point on the line's baseline; a template image (a symbol)
// takes the text's colour, which pango has made the source.
void drawAttachment(cairo_t* cairo, PangoAttrShape* shape, gboolean doPath, gpointer) {
    if (doPath || !shape->data) {
        return;
    }
    const Image& image = **static_cast<const AttachedImage*>(shape->data);
    double x = 0, y = 0;
    cairo_get_current_point(cairo, &x, &y);
    Rect room(x + fromPangoUnits(shape->ink_rect.x), y + fromPangoUnits(shape->ink_rect.y),
              fromPangoUnits(shape->ink_rect.width), fromPangoUnits(shape->ink_rect.height));
    cairo_new_path(cairo);
    if (!drawsAsTemplate(image)) {
        GraphicsContext context(cairo);
        image.draw(context, room);
        return;
    }
    cairo_push_group(cairo);
    {
        GraphicsContext context(cairo);
        image.draw(context, room);
    }
    cairo_pattern_t* shapeMask = cairo_pop_group(cairo);
    cairo_mask(cairo, shapeMask);
    cairo_pattern_destroy(shapeMask);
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
        if (a.kern) {
            addAttribute(attributes, pango_attr_letter_spacing_new(toPango(*a.kern)), run);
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
            addAttribute(attributes,
                         pango_attr_shape_new_with_data(&box, &box, new AttachedImage(a.attachment->image),
                                                        copyAttachedImage, deleteAttachedImage),
                         run);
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

// The most bytes one shown line may need: a line as wide as the widest screen in the smallest font holds far fewer
// characters, even of four bytes each.
constexpr std::size_t bytesPerShownLine = 4096;

// The part of the text that its first `maximumLines` lines can show, cut at a character: a label of a few lines over a
// long text lays out and draws those lines, not the whole text. The text itself without a line limit or when it is
// short enough.
const AttributedString& shownPart(const AttributedString& text, int maximumLines, AttributedString& storage) {
    if (maximumLines <= 0 ||
        text.length() <= static_cast<std::size_t>(maximumLines) * bytesPerShownLine + bytesPerShownLine) {
        return text;
    }
    // One line more than shown, so that the last shown line breaks (and shows its ellipsis) as it does in the whole.
    std::size_t limit = static_cast<std::size_t>(maximumLines + 1) * bytesPerShownLine;
    const std::string& bytes = text.string();
    while (limit > 0 && (static_cast<unsigned char>(bytes[limit]) & 0xC0) == 0x80) {
        --limit;
    }
    storage = AttributedString();
    for (const AttributedString::Run& run : text.runs()) {
        if (run.location >= limit) {
            break;
        }
        storage.append(
            AttributedString(bytes.substr(run.location, std::min(run.length, limit - run.location)), run.attributes));
    }
    return storage;
}

// Walks the laid-out lines as they are shown: each line is as high as its tallest run plus its font's leading, with
// the paragraph spacing before each paragraph but the first. `visit` gets each line, its x and its baseline.
TextMetrics walkLines(const AttributedString& text, PangoLayout* layout, int maximumLines,
                      const std::function<void(PangoLayoutLine*, double x, double baseline)>& visit) {
    TextMetrics metrics;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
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
        if (visit) {
            PangoRectangle placed;
            pango_layout_iter_get_line_extents(iter, nullptr, &placed);
            visit(line, fromPangoUnits(placed.x), baseline);
        }
        top += fromPangoUnits(logical.height) + attributes.font.value_or(AttributedString::defaultFont()).leading();
        metrics.size.width = std::max(metrics.size.width, fromPangoUnits(logical.width));
        ++metrics.lineCount;
    } while ((maximumLines <= 0 || metrics.lineCount < maximumLines) && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    metrics.size.height = top;
    return metrics;
}

// Whether two runs lay text out alike: colour does not move a glyph.
bool sameLayoutRuns(const std::vector<AttributedString::Run>& a, const std::vector<AttributedString::Run>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.location == y.location && x.length == y.length && x.attributes.font == y.attributes.font &&
               x.attributes.paragraphStyle == y.attributes.paragraphStyle &&
               x.attributes.attachment == y.attributes.attachment && x.attributes.kern == y.attributes.kern;
    });
}

// The metrics of texts measured lately: a label is asked for its size, its baselines and its size again at the
// width layout gives it, each a fresh pango layout otherwise. One per thread, as pango contexts are.
class MeasuredTexts {
public:
    const TextMetrics* find(const AttributedString& text, double width, int maximumLines) const {
        auto [first, last] = entries_.equal_range(text.string());
        for (auto it = first; it != last; ++it) {
            const Entry& e = it->second;
            if (e.width == width && e.maximumLines == maximumLines && sameLayoutRuns(e.runs, text.runs())) {
                return &e.metrics;
            }
        }
        return nullptr;
    }

    void add(const AttributedString& text, double width, int maximumLines, const TextMetrics& metrics) {
        if (entries_.size() >= capacity) {
            entries_.clear();
        }
        entries_.emplace(text.string(), Entry{width, maximumLines, text.runs(), metrics});
    }

private:
    static constexpr std::size_t capacity = 512;
    struct Entry {
        double width;
        int maximumLines;
        std::vector<AttributedString::Run> runs;
        TextMetrics metrics;
    };
    std::unordered_multimap<std::string, Entry> entries_;
};

} // namespace

TextMetrics measureText(const AttributedString& whole, double width, int maximumLines) {
    if (whole.length() == 0) {
        return {};
    }
    AttributedString storage;
    const AttributedString& text = shownPart(whole, maximumLines, storage);
    // Widths that give one line per paragraph are all the same layout.
    if (!(width > 0 && std::isfinite(width))) {
        width = 0;
    }
    thread_local MeasuredTexts measured;
    if (const TextMetrics* known = measured.find(text, width, maximumLines)) {
        return *known;
    }
    auto layout = makeLayout(text, width);
    TextMetrics metrics = walkLines(text, layout.get(), maximumLines, nullptr);
    measured.add(text, width, maximumLines, metrics);
    return metrics;
}

void drawText(GraphicsContext& context, const AttributedString& whole, Point origin, double width, int maximumLines) {
    if (whole.length() == 0) {
        return;
    }
    AttributedString storage;
    const AttributedString& text = shownPart(whole, maximumLines, storage);
    auto layout = makeLayout(text, width);
    PangoAttrList* attributes = pango_attr_list_copy(pango_layout_get_attributes(layout.get()));
    for (const AttributedString::Run& run : text.runs()) {
        if (!run.attributes.foregroundColor) {
            continue;
        }
        auto rgba = run.attributes.foregroundColor->getRGBA().value_or(Color::RGBA{});
        auto channel = [](double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
        addAttribute(attributes, pango_attr_foreground_new(channel(rgba.red), channel(rgba.green), channel(rgba.blue)),
                     run);
        addAttribute(attributes, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(rgba.alpha))), run);
    }
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
    if (maximumLines > 0) {
        pango_layout_set_height(layout.get(), -maximumLines);
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
    pango_cairo_context_set_shape_renderer(detail::pangoContext(), drawAttachment, nullptr, nullptr);
    cairo_t* cairo = context.cairo();
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, 0, 0, 0, 1);
    walkLines(text, layout.get(), maximumLines, [&](PangoLayoutLine* line, double x, double baseline) {
        cairo_move_to(cairo, origin.x + x, origin.y + baseline);
        pango_cairo_show_layout_line(cairo, line);
    });
    cairo_restore(cairo);
}

TextMetrics measureText(const std::string& text, const Font& font, double width, int maximumLines) {
    TextAttributes attributes;
    attributes.font = font;
    return measureText(AttributedString(text, attributes), width, maximumLines);
}

} // namespace ui
