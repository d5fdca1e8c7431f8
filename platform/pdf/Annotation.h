#pragma once

#include "foundation/Any.h"
#include "ui/BezierPath.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class Page;

// The subtype names a PDF gives its annotations (without the leading slash).
struct AnnotationSubtype {
    static constexpr std::string_view ink = "Ink";
    static constexpr std::string_view text = "Text";
    static constexpr std::string_view freeText = "FreeText";
    static constexpr std::string_view link = "Link";
    static constexpr std::string_view square = "Square";
    static constexpr std::string_view circle = "Circle";
    static constexpr std::string_view line = "Line";
    static constexpr std::string_view highlight = "Highlight";
    static constexpr std::string_view stamp = "Stamp";
    static constexpr std::string_view widget = "Widget";
};

struct Border {
    double lineWidth = 1;
    bool operator==(const Border&) const = default;
};

// An annotation of a page. Coordinates are in page space: points from the bottom left of the page's media box, y
// upwards. Ink annotations are fully modelled (colour, border, paths); others keep their type, bounds, colour and
// border and are written back as they were read. Main thread only, like the views that show it.
class Annotation : public std::enable_shared_from_this<Annotation> {
public:
    static std::shared_ptr<Annotation> create(const ui::Rect& bounds, std::string_view type,
                                              fnd::Any::Map properties = {});
    Annotation(const ui::Rect& bounds, std::string_view type, fnd::Any::Map properties);

    const std::string& type() const { return type_; }
    const ui::Rect& bounds() const { return bounds_; }
    void setBounds(const ui::Rect& bounds);
    const fnd::Any::Map& properties() const { return properties_; }

    // Opaque black unless set.
    const ui::Color& color() const { return color_; }
    void setColor(const ui::Color& color);
    // None draws ink with a line one point wide.
    const std::optional<Border>& border() const { return border_; }
    void setBorder(std::optional<Border> border);

    // A copy of the path is kept; curves are kept as curves in the appearance and flattened in the ink list.
    void add(const ui::BezierPath& path);
    const std::vector<std::shared_ptr<ui::BezierPath>>& paths() const { return paths_; }

    // The page it was added to (or read from); none while it is on no page.
    std::shared_ptr<Page> page() const { return page_.lock(); }

    // --- For the document's reader and writer
    struct Source {
        int objectId = 0;
        int generation = 0;
    };
    // The object it was read from; none for an annotation made in code.
    const std::optional<Source>& source() const { return source_; }
    void setSource(Source source) { source_ = source; }
    // Whether it changed since it was read.
    bool isModified() const { return modified_; }
    void setPage(const std::shared_ptr<Page>& page) { page_ = page; }
    // Taken from the file without counting as a change.
    void loadPath(std::shared_ptr<ui::BezierPath> path) { paths_.push_back(std::move(path)); }
    void loadColor(const ui::Color& color) { color_ = color; }
    void loadBorder(Border border) { border_ = border; }

private:
    void noteChanged();

    std::string type_;
    ui::Rect bounds_;
    fnd::Any::Map properties_;
    ui::Color color_;
    std::optional<Border> border_;
    std::vector<std::shared_ptr<ui::BezierPath>> paths_;
    std::weak_ptr<Page> page_;
    std::optional<Source> source_;
    bool modified_ = false;
};

} // namespace pdf
