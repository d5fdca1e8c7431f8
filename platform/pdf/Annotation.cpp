/*
 * Holds an annotation's bounds, colour, border and paths. Each setter stores its value first and
 * then calls noteChanged(), which marks the annotation modified and tells its page; construction
 * does neither.
 */
#include "pdf/Annotation.h"

#include "pdf/Page.h"

namespace pdf {

std::shared_ptr<Annotation> Annotation::create(const ui::Rect& bounds, std::string_view type,
                                               fnd::Any::Map properties) {
    return std::make_shared<Annotation>(bounds, type, std::move(properties));
}

Annotation::Annotation(const ui::Rect& bounds, std::string_view type, fnd::Any::Map properties)
    : type_(type), bounds_(bounds.standardized()), properties_(std::move(properties)),
      color_(ui::Color::rgba(0, 0, 0)) {}

void Annotation::setBounds(const ui::Rect& bounds) {
    bounds_ = bounds.standardized();
    noteChanged();
}

void Annotation::setColor(const ui::Color& color) {
    color_ = color;
    noteChanged();
}

void Annotation::setBorder(std::optional<Border> border) {
    border_ = border;
    noteChanged();
}

void Annotation::add(const ui::BezierPath& path) {
    paths_.push_back(path.copy());
    noteChanged();
}

void Annotation::noteChanged() {
    modified_ = true;
    // The weak reference gives null for an annotation on no page; the flag alone then records the
    // change.
    if (auto page = page_.lock()) {
        page->annotationDidChange();
    }
}

} // namespace pdf
