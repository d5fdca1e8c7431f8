/*
 * Converts annotations between a PDF page's /Annots array and Annotation objects, using qpdf.
 * Reading takes the rectangle, colour, border width and ink points out of the dictionaries and
 * remembers the object number of indirect ones. Writing uses that number to find the same object
 * again: an unmodified one is listed as it stands, a modified one is encoded over its existing
 * dictionary, and anything else gets a new object. Ink paths are written twice, as flattened point
 * lists for /InkList and as path operators for the appearance stream.
 */
#include "pdf/AnnotationCoding.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <fmt/format.h>

#include <string>

namespace pdf {

namespace {

using Handle = QPDFObjectHandle;

// A PDF rectangle holds two corners while ui::Rect takes an origin and a size, so [10 20 110 70]
// becomes origin 10, 20 with size 100 by 50. Anything but an array of four numbers gives the
// default rectangle.
ui::Rect rectFrom(Handle array) {
    if (!array.isRectangle()) {
        return {};
    }
    auto r = array.getArrayAsRectangle();
    return ui::Rect(r.llx, r.lly, r.urx - r.llx, r.ury - r.lly).standardized();
}

Handle rectangleArray(const ui::Rect& rect) {
    auto r = rect.standardized();
    return Handle::newFromRectangle(Handle::Rectangle(r.minX(), r.minY(), r.maxX(), r.maxY()));
}

// The number of components selects the colour space: none is transparent, one gray, three RGB,
// four CMYK. nullopt means the entry is absent or malformed, and readAnnotations then loads no
// colour; an empty array is a real value and must stay distinct from that.
std::optional<ui::Color> colorFrom(Handle array) {
    if (!array.isArray()) {
        return std::nullopt;
    }
    std::vector<double> c;
    for (auto& item : array.aitems()) {
        if (!item.isNumber()) {
            return std::nullopt;
        }
        c.push_back(item.getNumericValue());
    }
    switch (c.size()) {
    case 0:
        return ui::Color::rgba(0, 0, 0, 0);
    case 1:
        return ui::Color::rgba(c[0], c[0], c[0]);
    case 3:
        return ui::Color::rgba(c[0], c[1], c[2]);
    case 4:
        // Each ink darkens its own channel and black darkens all three: 0, 0.5, 1, 0.2 gives 0.8,
        // 0.4, 0.
        return ui::Color::rgba((1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3]));
    default:
        return std::nullopt;
    }
}

ui::Color::RGBA components(const ui::Color& color) {
    return color.getRGBA().value_or(ui::Color::RGBA{0, 0, 0, 1});
}

// PDF numbers have no exponent form, hence the fixed notation. The four decimals guarantee a
// point, which stops the zero stripping before it reaches whole digits: 100.0000 ends as 100 and
// 0.2500 as 0.25. A tiny negative such as -0.00001 would end as -0 and is written as 0.
std::string number(double value) {
    auto text = fmt::format("{:.4f}", value);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

std::string point(ui::Point p) {
    return number(p.x) + " " + number(p.y);
}

// The paths as PDF path operators, curves kept.
std::string pathOperators(const std::vector<std::shared_ptr<ui::BezierPath>>& paths) {
    using Type = ui::BezierPath::Element::Type;
    std::string out;
    for (const auto& path : paths) {
        // PDF has no quadratic operator, and converting such a curve needs its start point, which
        // the element itself does not hold.
        ui::Point current;
        for (const auto& e : path->elements()) {
            switch (e.type) {
            case Type::moveTo:
                out += point(e.points[0]) + " m\n";
                current = e.points[0];
                break;
            case Type::lineTo:
                out += point(e.points[0]) + " l\n";
                current = e.points[0];
                break;
            case Type::quadCurveTo: {
                // The one cubic curve that is this quadratic curve.
                auto c = e.points[0], end = e.points[1];
                // Both control points lie two thirds of the way from an end to the quadratic
                // control point: from 0, 0 over 3, 6 to 6, 0 they are 2, 4 and 4, 4.
                ui::Point c1{current.x + 2.0 / 3 * (c.x - current.x), current.y + 2.0 / 3 * (c.y - current.y)};
                ui::Point c2{end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y)};
                out += point(c1) + " " + point(c2) + " " + point(end) + " c\n";
                current = end;
                break;
            }
            case Type::curveTo:
                out += point(e.points[0]) + " " + point(e.points[1]) + " " + point(e.points[2]) + " c\n";
                current = e.points[2];
                break;
            case Type::closeSubpath:
                out += "h\n";
                break;
            }
        }
    }
    return out;
}

// One list of points per subpath, curves flattened, as the ink list holds them.
std::vector<std::vector<ui::Point>> strokes(const std::vector<std::shared_ptr<ui::BezierPath>>& paths) {
    using Type = ui::BezierPath::Element::Type;
    constexpr int curveSteps = 8;
    std::vector<std::vector<ui::Point>> out;
    for (const auto& path : paths) {
        ui::Point current, start;
        for (const auto& e : path->elements()) {
            // The second condition keeps out.back() valid when the very first element is not a
            // moveTo.
            if (e.type == Type::moveTo || out.empty()) {
                out.emplace_back();
            }
            auto& stroke = out.back();
            switch (e.type) {
            case Type::moveTo:
            case Type::lineTo:
                current = e.points[0];
                if (e.type == Type::moveTo) {
                    start = current;
                }
                stroke.push_back(current);
                break;
            case Type::quadCurveTo:
                // Starts at 1 because the curve's start is already the stroke's last point; the
                // last step has t = 1 and lands on the end point.
                for (int i = 1; i <= curveSteps; ++i) {
                    double t = double(i) / curveSteps, u = 1 - t;
                    auto c = e.points[0], end = e.points[1];
                    stroke.push_back({u * u * current.x + 2 * u * t * c.x + t * t * end.x,
                                      u * u * current.y + 2 * u * t * c.y + t * t * end.y});
                }
                // Moved on after the loop, since every sample is computed from the curve's start.
                current = e.points[1];
                break;
            case Type::curveTo:
                for (int i = 1; i <= curveSteps; ++i) {
                    double t = double(i) / curveSteps, u = 1 - t;
                    auto c1 = e.points[0], c2 = e.points[1], end = e.points[2];
                    stroke.push_back(
                        {u * u * u * current.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * end.x,
                         u * u * u * current.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * end.y});
                }
                current = e.points[2];
                break;
            case Type::closeSubpath:
                // An ink list has no close operator, so the subpath's first point is repeated to
                // draw the closing line.
                stroke.push_back(start);
                current = start;
                break;
            }
        }
    }
    std::erase_if(out, [](const auto& stroke) { return stroke.empty(); });
    return out;
}

// The stream sets stroke colour, width, round caps and round joins between q and Q, then strokes
// all paths at once. A form is clipped to its box, so the annotation's bounds have to leave room
// for the line width around the paths.
Handle inkAppearance(QPDF& pdf, const Annotation& annotation, double lineWidth) {
    auto c = components(annotation.color());
    std::string content = "q\n" + number(c.red) + " " + number(c.green) + " " + number(c.blue) + " RG\n" +
                          number(lineWidth) + " w\n1 J\n1 j\n" + pathOperators(annotation.paths()) + "S\nQ\n";
    auto stream = Handle::newStream(&pdf, content);
    // The handle shares the stream's own dictionary, so the keys set below reach the stream.
    auto dict = stream.getDict();
    dict.replaceKey("/Type", Handle::newName("/XObject"));
    dict.replaceKey("/Subtype", Handle::newName("/Form"));
    // The form's box is the annotation's rectangle and its space the page's, so it lands where the paths are.
    dict.replaceKey("/BBox", rectangleArray(annotation.bounds()));
    dict.replaceKey("/Resources", Handle::newDictionary());
    return stream;
}

// Works on a new dictionary and on one already in the file alike; keys not set here keep their
// values in the latter.
void encode(QPDF& pdf, Handle dict, const Annotation& annotation, Handle pageObject) {
    dict.replaceKey("/Type", Handle::newName("/Annot"));
    dict.replaceKey("/Subtype", Handle::newName("/" + annotation.type()));
    dict.replaceKey("/Rect", rectangleArray(annotation.bounds()));
    dict.replaceKey("/P", pageObject);
    auto c = components(annotation.color());
    auto color = Handle::newArray();
    // A fully transparent colour leaves the array empty, the form colorFrom reads back as
    // transparent.
    if (c.alpha > 0) {
        color.appendItem(Handle::newReal(c.red, 4));
        color.appendItem(Handle::newReal(c.green, 4));
        color.appendItem(Handle::newReal(c.blue, 4));
    }
    dict.replaceKey("/C", color);
    if (c.alpha > 0 && c.alpha < 1) {
        dict.replaceKey("/CA", Handle::newReal(c.alpha, 4));
    }
    // Needed even without a border, because the ink appearance must state a width; /BS itself is
    // written only when there is a border.
    double lineWidth = annotation.border() ? annotation.border()->lineWidth : 1.0;
    if (annotation.border()) {
        auto bs = Handle::newDictionary();
        bs.replaceKey("/W", Handle::newReal(lineWidth, 4));
        bs.replaceKey("/S", Handle::newName("/S"));
        dict.replaceKey("/BS", bs);
    }
    // Flags already in the dictionary survive an edit.
    if (!dict.hasKey("/F")) {
        dict.replaceKey("/F", Handle::newInteger(4)); // printed
    }
    if (annotation.type() != AnnotationSubtype::ink) {
        return;
    }
    auto inkList = Handle::newArray();
    for (const auto& stroke : strokes(annotation.paths())) {
        auto points = Handle::newArray();
        for (auto p : stroke) {
            points.appendItem(Handle::newReal(p.x, 4));
            points.appendItem(Handle::newReal(p.y, 4));
        }
        inkList.appendItem(points);
    }
    dict.replaceKey("/InkList", inkList);
    // A fresh dictionary, so rollover or down appearances drawn from earlier paths do not outlive
    // the change.
    auto appearance = Handle::newDictionary();
    appearance.replaceKey("/N", inkAppearance(pdf, annotation, lineWidth));
    dict.replaceKey("/AP", appearance);
}

} // namespace

std::vector<std::shared_ptr<Annotation>> readAnnotations(QPDF& pdf, int pageIndex) {
    std::vector<std::shared_ptr<Annotation>> out;
    const auto& pages = pdf.getAllPages();
    if (pageIndex < 0 || std::size_t(pageIndex) >= pages.size()) {
        return out;
    }
    auto page = pages[std::size_t(pageIndex)];
    auto annots = page.getKey("/Annots");
    if (!annots.isArray()) {
        return out;
    }
    for (auto& item : annots.aitems()) {
        if (!item.isDictionary()) {
            continue;
        }
        auto subtype = item.getKey("/Subtype");
        // Names carry their slash, so /Ink becomes Ink; encode puts it back. A missing subtype
        // gives an empty type, and the annotation is still listed.
        std::string type = subtype.isName() ? subtype.getName().substr(1) : std::string();
        auto annotation = Annotation::create(rectFrom(item.getKey("/Rect")), type);
        if (auto color = colorFrom(item.getKey("/C"))) {
            annotation->loadColor(*color);
        }
        auto bs = item.getKey("/BS");
        if (bs.isDictionary() && bs.getKey("/W").isNumber()) {
            annotation->loadBorder({bs.getKey("/W").getNumericValue()});
        }
        auto inkList = item.getKey("/InkList");
        if (type == AnnotationSubtype::ink && inkList.isArray()) {
            for (auto& stroke : inkList.aitems()) {
                if (!stroke.isArray()) {
                    continue;
                }
                auto path = ui::BezierPath::create();
                auto n = stroke.getArrayNItems();
                // Coordinates come in pairs, and an odd one at the end is ignored: five numbers
                // give two points.
                for (int i = 0; i + 1 < n; i += 2) {
                    auto x = stroke.getArrayItem(i), y = stroke.getArrayItem(i + 1);
                    if (!x.isNumber() || !y.isNumber()) {
                        // Points read before the bad pair are kept.
                        break;
                    }
                    ui::Point p{x.getNumericValue(), y.getNumericValue()};
                    if (path->isEmpty()) {
                        path->moveTo(p);
                    } else {
                        path->addLineTo(p);
                    }
                }
                if (!path->isEmpty()) {
                    annotation->loadPath(path);
                }
            }
        }
        // A dictionary written directly in the array has no object number, so it gets no source
        // and writeAnnotations stores it as a new object.
        if (item.isIndirect()) {
            annotation->setSource({item.getObjectID(), item.getGeneration()});
        }
        out.push_back(annotation);
    }
    return out;
}

void writeAnnotations(QPDF& pdf, int pageIndex, const std::vector<std::shared_ptr<Annotation>>& annotations) {
    const auto& pages = pdf.getAllPages();
    if (pageIndex < 0 || std::size_t(pageIndex) >= pages.size()) {
        return;
    }
    auto page = pages[std::size_t(pageIndex)];
    auto annots = Handle::newArray();
    for (const auto& annotation : annotations) {
        if (const auto& source = annotation->source()) {
            auto object = pdf.getObjectByID(source->objectId, source->generation);
            // When the number no longer leads to a dictionary, control falls through and the
            // annotation is written as new.
            if (object.isDictionary()) {
                if (annotation->isModified()) {
                    encode(pdf, object, *annotation, page);
                }
                annots.appendItem(object);
                continue;
            }
        }
        auto dict = Handle::newDictionary();
        encode(pdf, dict, *annotation, page);
        annots.appendItem(pdf.makeIndirectObject(dict));
    }
    // The whole array is replaced, so an annotation left out of the list disappears from the page.
    page.replaceKey("/Annots", annots);
}

} // namespace pdf
