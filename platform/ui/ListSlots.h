#pragma once

// Internal to the ui area: the vertical run of sections shared by tables and list collection views.

#include "ui/IndexPath.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

struct ListSlot {
    enum class Kind { header, row, footer };
    Kind kind = Kind::row;
    IndexPath path;
    double height = 0;
    // Final: given, or measured from its view; otherwise an estimate.
    bool measured = false;
};

// Every section is a header slot, its rows and a footer slot, one after another below `top`. Only the slots that
// meet the visible range have views.
class ListSlots {
public:
    struct Callbacks {
        // The view of a slot entering the range, or none (the callback may fix the slot's height).
        std::function<std::shared_ptr<View>(std::size_t index)> make;
        // The final height of an estimated slot from its view.
        std::function<double(std::size_t index, View& view)> measure;
        std::function<void(std::size_t index, const std::shared_ptr<View>& view)> willShow;
        std::function<void(std::size_t index, const std::shared_ptr<View>& view)> didHide;
    };

    // Rows per section; heights come from `height` (with whether it is final).
    void reset(const std::vector<long>& rowsPerSection,
               const std::function<std::pair<double, bool>(ListSlot::Kind, const IndexPath&)>& height);
    std::size_t size() const { return slots_.size(); }
    const ListSlot& operator[](std::size_t index) const { return slots_[index]; }
    void setHeight(std::size_t index, double height, bool measured);
    std::size_t sectionCount() const { return sectionStarts_.size(); }
    long rowCount(long section) const;
    std::optional<std::size_t> indexOf(ListSlot::Kind kind, const IndexPath& path) const;

    void setTop(double top);
    double top() const { return top_; }
    double origin(std::size_t index);
    double end(); // below the last slot

    // Shows exactly the slots that meet [top, bottom) (and empty ones at its edges), measuring estimated ones as
    // they come, and hides the rest.
    void updateVisible(double top, double bottom, const Callbacks& callbacks);
    // Hides every view (a reload).
    void hideAll(const Callbacks& callbacks);
    const std::map<std::size_t, std::shared_ptr<View>>& visible() const { return visible_; }
    std::shared_ptr<View> visibleView(std::size_t index) const;
    std::optional<std::size_t> indexOfVisible(const View& view) const;
    // The slot at a content y, if any.
    std::optional<std::size_t> slotAt(double y);

private:
    void recompute();
    std::size_t firstEndingAfter(double y);

    std::vector<ListSlot> slots_;
    std::vector<std::size_t> sectionStarts_;
    std::vector<double> origins_;
    double top_ = 0;
    double end_ = 0;
    bool dirty_ = true;
    std::map<std::size_t, std::shared_ptr<View>> visible_;
};

// When the adjusted top inset changes, content that sat at the top stays there (as on first showing under a bar).
void keepContentAtTop(ScrollView& view, double& lastTopInset);

enum class ListScrollAlignment { nearest, top, middle, bottom };

// Scrolls vertically so that the rectangle (content coordinates) sits at the alignment within the visible part
// (nearest: as little as shows it), clamped to the content; `show` brings the views there, and as measuring them can
// move the rectangle, a few rounds settle it.
void scrollIntoView(ScrollView& view, const std::function<Rect()>& rect, ListScrollAlignment alignment, bool animated,
                    const std::function<void()>& show);

} // namespace ui
