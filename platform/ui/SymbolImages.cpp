#include "ui/GraphicsImageRenderer.h"
#include "ui/Image.h"

#include <functional>
#include <map>
#include <numbers>

namespace ui {

namespace {

// Glyphs are drawn in a box one unit high and `aspect` units wide, with lines of the given width.
struct Glyph {
    double aspect;
    std::function<void(GraphicsContext&, double line)> draw;
};

void strokeLines(GraphicsContext& context, std::initializer_list<Point> points, double line) {
    auto path = BezierPath::create();
    for (Point p : points) {
        path->currentPoint() ? path->addLineTo(p) : path->moveTo(p);
    }
    path->lineWidth = line;
    path->lineCapStyle = LineCap::round;
    path->lineJoinStyle = LineJoin::round;
    context.stroke(*path);
}

void strokeOval(GraphicsContext& context, const Rect& rect, double line) {
    auto path = BezierPath::ovalIn(rect.insetBy(line / 2, line / 2));
    path->lineWidth = line;
    context.stroke(*path);
}

void fillOval(GraphicsContext& context, Point centre, double radius) {
    context.fill(*BezierPath::ovalIn(Rect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius)));
}

void fillPolygon(GraphicsContext& context, std::initializer_list<Point> points) {
    auto path = BezierPath::create();
    for (Point p : points) {
        path->currentPoint() ? path->addLineTo(p) : path->moveTo(p);
    }
    path->close();
    context.fill(*path);
}

// Runs drawing that erases instead of painting.
void knockOut(GraphicsContext& context, const std::function<void()>& draw) {
    context.saveGState();
    context.setBlendMode(BlendMode::clear);
    draw();
    context.restoreGState();
}

void checkmark(GraphicsContext& context, const Rect& box, double line) {
    auto at = [&](double x, double y) { return Point{box.minX() + x * box.width(), box.minY() + y * box.height()}; };
    strokeLines(context, {at(0.15, 0.55), at(0.4, 0.8), at(0.85, 0.22)}, line);
}

void exclamationmark(GraphicsContext& context, double line) {
    strokeLines(context, {{0.5, 0.24}, {0.5, 0.56}}, line);
    fillOval(context, {0.5, 0.75}, line * 0.65);
}

void arrow(GraphicsContext& context, double x, bool up, double line) {
    double tip = up ? 0.1 : 0.9;
    double tail = up ? 0.9 : 0.1;
    double barb = up ? 0.4 : 0.6;
    strokeLines(context, {{x, tail}, {x, tip}}, line);
    strokeLines(context, {{x - 0.3, barb}, {x, tip}, {x + 0.3, barb}}, line);
}

void photo(GraphicsContext& context, const Rect& frame, double line) {
    auto border = BezierPath::roundedRect(frame.insetBy(line / 2, line / 2), 0.12);
    border->lineWidth = line;
    context.stroke(*border);
    auto at = [&](double x, double y) {
        return Point{frame.minX() + x * frame.width(), frame.minY() + y * frame.height()};
    };
    fillOval(context, at(0.3, 0.32), 0.09);
    fillPolygon(context, {at(0.08, 0.88), at(0.38, 0.5), at(0.6, 0.72), at(0.75, 0.56), at(0.92, 0.88)});
}

const std::map<std::string, Glyph, std::less<>>& catalogue() {
    static const std::map<std::string, Glyph, std::less<>> glyphs{
        {"circle", {1, [](GraphicsContext& c, double line) { strokeOval(c, Rect(0, 0, 1, 1), line); }}},
        {"checkmark", {1, [](GraphicsContext& c, double line) { checkmark(c, Rect(0, 0, 1, 1), line); }}},
        {"checkmark.circle.fill",
         {1,
          [](GraphicsContext& c, double line) {
              c.fill(*BezierPath::ovalIn(Rect(0, 0, 1, 1)));
              knockOut(c, [&] { checkmark(c, Rect(0.15, 0.15, 0.7, 0.7), line); });
          }}},
        {"exclamationmark.circle",
         {1,
          [](GraphicsContext& c, double line) {
              strokeOval(c, Rect(0, 0, 1, 1), line);
              exclamationmark(c, line);
          }}},
        {"exclamationmark.circle.fill",
         {1,
          [](GraphicsContext& c, double line) {
              c.fill(*BezierPath::ovalIn(Rect(0, 0, 1, 1)));
              knockOut(c, [&] { exclamationmark(c, line); });
          }}},
        {"ellipsis.circle",
         {1,
          [](GraphicsContext& c, double line) {
              strokeOval(c, Rect(0, 0, 1, 1), line);
              for (double x : {0.28, 0.5, 0.72}) {
                  fillOval(c, {x, 0.5}, line * 0.7);
              }
          }}},
        {"info.circle",
         {1,
          [](GraphicsContext& c, double line) {
              strokeOval(c, Rect(0, 0, 1, 1), line);
              fillOval(c, {0.5, 0.28}, line * 0.7);
              strokeLines(c, {{0.5, 0.45}, {0.5, 0.76}}, line);
          }}},
        {"play.fill",
         {0.85,
          [](GraphicsContext& c, double) {
              fillPolygon(c, {{0.08, 0.05}, {0.82, 0.5}, {0.08, 0.95}});
          }}},
        {"arrow.up", {0.8, [](GraphicsContext& c, double line) { arrow(c, 0.4, true, line); }}},
        {"arrow.down", {0.8, [](GraphicsContext& c, double line) { arrow(c, 0.4, false, line); }}},
        {"arrow.up.arrow.down",
         {1.2,
          [](GraphicsContext& c, double line) {
              arrow(c, 0.35, true, line);
              arrow(c, 0.85, false, line);
          }}},
        {"chevron.left",
         {0.6,
          [](GraphicsContext& c, double line) {
              strokeLines(c, {{0.45, 0.1}, {0.15, 0.5}, {0.45, 0.9}}, line);
          }}},
        {"chevron.right",
         {0.6,
          [](GraphicsContext& c, double line) {
              strokeLines(c, {{0.15, 0.1}, {0.45, 0.5}, {0.15, 0.9}}, line);
          }}},
        {"xmark",
         {1,
          [](GraphicsContext& c, double line) {
              strokeLines(c, {{0.2, 0.2}, {0.8, 0.8}}, line);
              strokeLines(c, {{0.8, 0.2}, {0.2, 0.8}}, line);
          }}},
        {"photo", {1.25, [](GraphicsContext& c, double line) { photo(c, Rect(0, 0.1, 1.25, 0.8), line); }}},
        {"photo.on.rectangle",
         {1.35,
          [](GraphicsContext& c, double line) {
              auto back = BezierPath::roundedRect(Rect(0.3, 0.05, 1.0, 0.68).insetBy(line / 2, line / 2), 0.1);
              back->lineWidth = line;
              c.stroke(*back);
              Rect front(0.05, 0.27, 1.0, 0.68);
              knockOut(c, [&] { c.fill(front); });
              photo(c, front, line);
          }}},
    };
    return glyphs;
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

double weightFactor(FontWeight weight) {
    static constexpr double factors[] = {0.45, 0.6, 0.8, 1.0, 1.15, 1.3, 1.5, 1.75, 2.0};
    return factors[static_cast<int>(weight)];
}

} // namespace

const std::vector<std::string>& Image::systemSymbolNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, glyph] : catalogue()) {
            out.push_back(name);
        }
        return out;
    }();
    return names;
}

std::shared_ptr<Image> Image::systemNamed(const std::string& name,
                                          const std::optional<SymbolConfiguration>& configuration) {
    auto found = catalogue().find(name);
    if (found == catalogue().end()) {
        return nullptr;
    }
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
    const Glyph& glyph = found->second;
    auto image = GraphicsImageRenderer({height * glyph.aspect, height}).image([&](GraphicsContext& context) {
        context.scaleBy(height, height);
        context.setFillColor(Color::black());
        context.setStrokeColor(Color::black());
        glyph.draw(context, 0.09 * weightFactor(weight));
    });
    if (image) {
        image->isSymbol_ = true;
    }
    return image;
}

} // namespace ui
