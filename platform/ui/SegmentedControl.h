#pragma once

#include "ui/Control.h"
#include "ui/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// A row of segments, each a title or an image, one of them selected. A tap on an enabled segment selects it and
// sends value changed when the selection changed (a momentary control selects nothing afterwards). Setting the
// selection in code sends nothing.
class SegmentedControl : public fnd::Subclass<SegmentedControl, Control> {
public:
    static void describe(fnd::ClassBuilder<SegmentedControl>& builder) { builder.name("SegmentedControl"); }
    static constexpr int noSegment = -1;

    SegmentedControl() = default;
    explicit SegmentedControl(const std::vector<std::string>& titles);

    int numberOfSegments() const { return int(segments_.size()); }
    // Indexes are clamped to the end.
    void insertSegment(const std::string& title, int index);
    void insertSegment(std::shared_ptr<Image> image, int index);
    void removeSegment(int index);
    void removeAllSegments();
    std::optional<std::string> titleForSegment(int index) const;
    void setTitle(std::optional<std::string> title, int index);
    std::shared_ptr<Image> imageForSegment(int index) const;
    void setImage(std::shared_ptr<Image> image, int index);
    bool isEnabledForSegment(int index) const;
    using Control::setEnabled;
    void setEnabled(bool enabled, int index);

    int selectedSegmentIndex() const { return selected_; }
    // An index outside the segments selects none.
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }
    const std::optional<Color>& selectedSegmentTintColor() const { return selectedTint_; }
    void setSelectedSegmentTintColor(std::optional<Color> color);

    // The segment under a point of the control; noSegment outside.
    int segmentAt(Point location) const;

    void handleTap(Point location) override;
    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    std::string debugDetails() const override;

protected:
    bool defaultIsAccessibilityElement() const override { return false; }

private:
    struct Segment {
        std::optional<std::string> title;
        std::shared_ptr<Image> image;
        bool enabled = true;
    };
    Segment* segment(int index);
    const Segment* segment(int index) const;
    void insert(Segment segment, int index);
    Size contentSize(const Segment& segment) const;

    std::vector<Segment> segments_;
    int selected_ = noSegment;
    bool momentary_ = false;
    std::optional<Color> selectedTint_;
};

} // namespace ui
