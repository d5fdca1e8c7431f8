/*
 * Shows a row of equally wide segments, each with a title or an image, and tracks which one is
 * selected. Inserting and removing adjust the selected index so that it stays with its segment.
 * handleTap maps a point to a segment through the same equal division that draw uses, then stores
 * the selection and sends the control events. Changes to content also invalidate the intrinsic
 * size, while changes to selection, tint or enabling only redraw.
 */
#include "ui/SegmentedControl.h"

#include "ui/GraphicsContext.h"
#include "ui/TextMeasurement.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace ui {

namespace {

Font segmentFont() {
    return Font::systemFont(13);
}

} // namespace

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) {
    for (const auto& title : titles) {
        segments_.push_back({title, nullptr, true});
    }
}

SegmentedControl::Segment* SegmentedControl::segment(int index) {
    // Gives null for an index out of range, which is how the accessors below turn a bad index into
    // an empty answer or no change.
    return index >= 0 && index < numberOfSegments() ? &segments_[std::size_t(index)] : nullptr;
}

const SegmentedControl::Segment* SegmentedControl::segment(int index) const {
    return index >= 0 && index < numberOfSegments() ? &segments_[std::size_t(index)] : nullptr;
}

void SegmentedControl::insert(Segment segment, int index) {
    int at = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + at, std::move(segment));
    // A segment put at or before the selected one pushes it right: with 2 selected, inserting at 1
    // or at 2 moves the selection to 3, and inserting at 3 leaves it.
    if (selected_ != noSegment && at <= selected_) {
        ++selected_;
    }
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void SegmentedControl::insertSegment(const std::string& title, int index) {
    insert({title, nullptr, true}, index);
}

void SegmentedControl::insertSegment(std::shared_ptr<Image> image, int index) {
    insert({std::nullopt, std::move(image), true}, index);
}

void SegmentedControl::removeSegment(int index) {
    if (!segment(index)) {
        return;
    }
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment clears the selection instead of passing it to a neighbour.
    // Removing an earlier one moves the index down, so 3 becomes 2.
    if (selected_ == index) {
        selected_ = noSegment;
    } else if (selected_ > index) {
        --selected_;
    }
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = noSegment;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

std::optional<std::string> SegmentedControl::titleForSegment(int index) const {
    const Segment* s = segment(index);
    return s ? s->title : std::nullopt;
}

void SegmentedControl::setTitle(std::optional<std::string> title, int index) {
    if (Segment* s = segment(index)) {
        s->title = std::move(title);
        // A segment shows one kind of content, and both contentSize and draw prefer the image, so
        // a leftover image would hide the new title.
        s->image.reset();
        invalidateIntrinsicContentSize();
        setNeedsDisplay();
    }
}

std::shared_ptr<Image> SegmentedControl::imageForSegment(int index) const {
    const Segment* s = segment(index);
    return s ? s->image : nullptr;
}

void SegmentedControl::setImage(std::shared_ptr<Image> image, int index) {
    if (Segment* s = segment(index)) {
        s->image = std::move(image);
        s->title.reset();
        invalidateIntrinsicContentSize();
        setNeedsDisplay();
    }
}

bool SegmentedControl::isEnabledForSegment(int index) const {
    const Segment* s = segment(index);
    return s && s->enabled;
}

void SegmentedControl::setEnabled(bool enabled, int index) {
    if (Segment* s = segment(index)) {
        s->enabled = enabled;
        setNeedsDisplay();
    }
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // An index without a segment clears the selection. No action is sent from here, unlike in
    // handleTap, and a disabled segment can be selected this way.
    selected_ = segment(index) ? index : noSegment;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentTintColor(std::optional<Color> color) {
    selectedTint_ = std::move(color);
    setNeedsDisplay();
}

int SegmentedControl::segmentAt(Point location) const {
    Rect b = bounds();
    if (segments_.empty() || !b.contains(location)) {
        return noSegment;
    }
    double width = b.width() / double(segments_.size());
    // With three segments across 300, each is 100 wide and x 250 gives 2. The min keeps a quotient
    // that reaches 3 at the last index, 2.
    return std::min(numberOfSegments() - 1, int((location.x - b.minX()) / width));
}

void SegmentedControl::handleTap(Point location) {
    // Keeps the control alive to the end of the tap, since an action may release its last other
    // owner.
    auto self = shared_from_this();
    int index = segmentAt(location);
    if (!isEnabledForSegment(index)) {
        return;
    }
    sendActions(ControlEvents::touchDown);
    // Compared before the selection is overwritten, which itself comes before valueChanged so that
    // handlers read the new index. Tapping the selected segment again sends no valueChanged unless
    // the control is momentary.
    bool changed = index != selected_;
    selected_ = index;
    if (changed || momentary_) {
        sendActions(ControlEvents::valueChanged);
    }
    sendActions(ControlEvents::touchUpInside);
    // Cleared only after the last action, so that handlers of a momentary control can still read
    // which segment was tapped.
    if (momentary_) {
        selected_ = noSegment;
    }
    setNeedsDisplay();
}

Size SegmentedControl::contentSize(const Segment& segment) const {
    if (segment.image) {
        return segment.image->size();
    }
    return segment.title ? measureText(*segment.title, segmentFont()).size : Size{};
}

Size SegmentedControl::intrinsicContentSize() const {
    double widest = 0;
    for (const Segment& s : segments_) {
        // The widest segment sets the width of all: contents 30.2 and 50.6 wide give 47 and 67, so
        // two segments ask for 134 by 32. Without segments the width is zero.
        widest = std::max(widest, std::ceil(contentSize(s).width) + 16);
    }
    return {widest * double(segments_.size()), 32};
}

void SegmentedControl::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    Rect b = bounds();
    if (segments_.empty()) {
        return;
    }
    context.saveGState();
    if (!isEnabled()) {
        // Applies to everything drawn until the state is restored, so a disabled control fades as
        // a whole, while a single disabled segment only gets a paler title.
        context.setAlpha(0.5);
    }
    context.setFillColor(Color::tertiarySystemFill());
    context.fill(*BezierPath::roundedRect(b, 8));
    double width = b.width() / double(segments_.size());
    for (int i = 0; i < numberOfSegments(); ++i) {
        const Segment& s = segments_[std::size_t(i)];
        Rect cell(b.minX() + width * i, b.minY(), width, b.height());
        if (i == selected_) {
            context.setFillColor(selectedTint_.value_or(Color::systemBackground()));
            context.fill(*BezierPath::roundedRect(cell.insetBy(2, 2), 7));
        }
        Size size = contentSize(s);
        Rect content(cell.midX() - size.width / 2, cell.midY() - size.height / 2, size.width, size.height);
        if (s.image) {
            context.drawImage(*s.image, content);
        } else if (s.title) {
            TextAttributes attributes;
            attributes.font = i == selected_ ? Font::systemFont(13, FontWeight::semibold) : segmentFont();
            attributes.foregroundColor = s.enabled ? Color::label() : Color::tertiaryLabel();
            drawText(context, AttributedString(*s.title, attributes), content.origin);
        }
    }
    context.restoreGState();
}

std::string SegmentedControl::debugDetails() const {
    std::string details = Control::debugDetails();
    std::string selection = fmt::format("selected={}", selected_);
    return details.empty() ? selection : details + " " + selection;
}

} // namespace ui
