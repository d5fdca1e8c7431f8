/*
 * Keeps sections as one flat run of slots and turns their heights into vertical positions. Changes
 * to a height or to the top only set dirty_; the next question about a position recomputes all
 * origins at once. updateVisible walks the slots in a range, gets views through callbacks and may
 * correct heights as it goes, so positions can move during the walk. The two functions at the end
 * adjust a scroll view's offset and work without the slots.
 */
#include "ui/ListSlots.h"

#include <algorithm>

namespace ui {

// Rows {2, 0} give header, row, row, footer, header, footer, with sections starting at 0 and 4. An
// empty section still has its two slots. Views already shown are not touched and stay keyed by the
// old indexes; hideAll is what gives them back.
void ListSlots::reset(const std::vector<long>& rowsPerSection,
                      const std::function<std::pair<double, bool>(ListSlot::Kind, const IndexPath&)>& height) {
    slots_.clear();
    sectionStarts_.clear();
    auto add = [&](ListSlot::Kind kind, IndexPath path) {
        auto [h, measured] = height(kind, path);
        slots_.push_back({kind, path, h, measured});
    };
    for (long section = 0; section < static_cast<long>(rowsPerSection.size()); ++section) {
        sectionStarts_.push_back(slots_.size());
        add(ListSlot::Kind::header, {section, 0});
        for (long row = 0; row < rowsPerSection[section]; ++row) {
            add(ListSlot::Kind::row, {section, row});
        }
        add(ListSlot::Kind::footer, {section, 0});
    }
    dirty_ = true;
}

// Only a different height moves the slots below, so a change of the measured flag alone leaves the
// origins valid. An index out of range throws from at().
void ListSlots::setHeight(std::size_t index, double height, bool measured) {
    auto& slot = slots_.at(index);
    if (slot.height != height) {
        slot.height = height;
        dirty_ = true;
    }
    slot.measured = measured;
}

long ListSlots::rowCount(long section) const {
    if (section < 0 || section >= static_cast<long>(sectionStarts_.size())) {
        return 0;
    }
    std::size_t next =
        section + 1 < static_cast<long>(sectionStarts_.size()) ? sectionStarts_[section + 1] : slots_.size();
    // The 2 are the header and footer: for rows {2, 0} the second section runs from 4 to 6 and has
    // 0 rows.
    return static_cast<long>(next - sectionStarts_[section]) - 2;
}

// Header and footer ignore path.row. In a section starting at 0 with 2 rows, row 1 is slot 2 and
// the footer slot 3; row 2 is refused, since it would land on the footer.
std::optional<std::size_t> ListSlots::indexOf(ListSlot::Kind kind, const IndexPath& path) const {
    long rows = rowCount(path.section);
    if (path.section < 0 || path.section >= static_cast<long>(sectionStarts_.size())) {
        return std::nullopt;
    }
    std::size_t start = sectionStarts_[path.section];
    switch (kind) {
    case ListSlot::Kind::header:
        return start;
    case ListSlot::Kind::footer:
        return start + rows + 1;
    case ListSlot::Kind::row:
        if (path.row < 0 || path.row >= rows) {
            return std::nullopt;
        }
        return start + 1 + path.row;
    }
    return std::nullopt;
}

void ListSlots::setTop(double top) {
    if (top != top_) {
        top_ = top;
        dirty_ = true;
    }
}

// A running sum: heights 10, 40 and 40 below a top of 5 give origins 5, 15 and 55 and an end of
// 95.
void ListSlots::recompute() {
    if (!dirty_) {
        return;
    }
    origins_.resize(slots_.size());
    double y = top_;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        origins_[i] = y;
        y += slots_[i].height;
    }
    end_ = y;
    dirty_ = false;
}

double ListSlots::origin(std::size_t index) {
    recompute();
    return origins_.at(index);
}

double ListSlots::end() {
    recompute();
    return end_;
}

std::size_t ListSlots::firstEndingAfter(double y) {
    recompute();
    // The first slot whose bottom lies below y; empty slots at y count as ending after it.
    auto it = std::lower_bound(origins_.begin(), origins_.end(), y);
    // The search finds the first origin at or past y, then steps back over slots that reach beyond
    // y. With origins 0, 10, 50 and heights 10, 40, 40, y = 30 lands on 2 and steps back to 1,
    // which ends at 50. This relies on origins in ascending order, so heights must not be
    // negative. A y past the end gives the slot count.
    std::size_t i = it - origins_.begin();
    while (i > 0 && origins_[i - 1] + slots_[i - 1].height > y) {
        --i;
    }
    while (i > 0 && origins_[i - 1] == y && slots_[i - 1].height == 0) {
        --i;
    }
    return i;
}

std::optional<std::size_t> ListSlots::slotAt(double y) {
    recompute();
    for (std::size_t i = firstEndingAfter(y); i < slots_.size() && origins_[i] <= y; ++i) {
        // A slot owns its top edge but not its bottom one, so a y on a border belongs to the slot
        // below, and an empty slot is never hit.
        if (y < origins_[i] + slots_[i].height) {
            return i;
        }
    }
    return std::nullopt;
}

// Shows the range in four steps: hide what lies outside by the current heights, walk the range
// making and measuring views, hide what the measuring pushed out, then announce the newcomers.
void ListSlots::updateVisible(double top, double bottom, const Callbacks& callbacks) {
    std::map<std::size_t, std::shared_ptr<View>> shown;
    std::vector<std::size_t> entering;
    std::size_t first = firstEndingAfter(top);
    // Views already out of the range go back first, so the rows coming in can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (it->first < first || origin(it->first) >= bottom) {
            // Copied out, because the erase on the next line destroys the map entry.
            auto [index, view] = *it;
            it = visible_.erase(it);
            callbacks.didHide(index, view);
        } else {
            ++it;
        }
    }
    // origin(i) is asked anew each time because setHeight may have moved it. In a range from 0 to
    // 100 with estimates of 40, three slots would fit; if the first measures 100, the second
    // starts at 100 and the walk stops.
    for (std::size_t i = first; i < slots_.size() && origin(i) < bottom; ++i) {
        std::shared_ptr<View> view;
        if (auto kept = visible_.find(i); kept != visible_.end()) {
            view = kept->second;
            visible_.erase(kept);
        } else {
            view = callbacks.make(i);
            if (view) {
                entering.push_back(i);
            }
        }
        if (view && !slots_[i].measured) {
            // Marked as measured, so a slot is measured once and not each time it comes back.
            setHeight(i, callbacks.measure(i, *view), true);
        }
        if (view) {
            shown.emplace(i, std::move(view));
        }
    }
    // Views that left the range, hidden in order.
    auto leaving = std::exchange(visible_, std::move(shown));
    for (auto& [index, view] : leaving) {
        callbacks.didHide(index, view);
    }
    // Runs last, when visible_ is complete and every slot up to here has its final place.
    for (std::size_t i : entering) {
        callbacks.willShow(i, visible_.at(i));
    }
}

void ListSlots::hideAll(const Callbacks& callbacks) {
    // The map is emptied before the callbacks run, so a callback that asks finds nothing visible.
    auto leaving = std::exchange(visible_, {});
    for (auto& [index, view] : leaving) {
        callbacks.didHide(index, view);
    }
}

std::shared_ptr<View> ListSlots::visibleView(std::size_t index) const {
    auto found = visible_.find(index);
    return found == visible_.end() ? nullptr : found->second;
}

std::optional<std::size_t> ListSlots::indexOfVisible(const View& view) const {
    for (const auto& [index, shown] : visible_) {
        if (shown.get() == &view) {
            return index;
        }
    }
    return std::nullopt;
}

// With the inset going from 0 to 64, an offset of 0 becomes -64, while content scrolled to 120
// stays. The new inset is remembered in both cases, as the next comparison needs it.
void keepContentAtTop(ScrollView& view, double& lastTopInset) {
    double top = view.adjustedContentInset().top;
    if (top == lastTopInset) {
        return;
    }
    Point offset = view.contentOffset();
    if (offset.y == -lastTopInset) {
        view.setContentOffset({offset.x, -top});
    }
    lastTopInset = top;
}

// The rectangle is a function because show can change heights above it; each of at most four
// rounds asks for it again.
void scrollIntoView(ScrollView& view, const std::function<Rect()>& rect, ListScrollAlignment alignment, bool animated,
                    const std::function<void()>& show) {
    for (int round = 0; round < 4; ++round) {
        Rect target = rect();
        Rect b = view.bounds();
        EdgeInsets inset = view.adjustedContentInset();
        double visibleTop = b.minY() + inset.top, visibleBottom = b.maxY() - inset.bottom;
        double visibleHeight = visibleBottom - visibleTop;
        ListScrollAlignment where = alignment;
        // A target that sticks out at both ends goes to the top, as that test comes first.
        if (where == ListScrollAlignment::nearest) {
            where = target.minY() < visibleTop      ? ListScrollAlignment::top
                    : target.maxY() > visibleBottom ? ListScrollAlignment::bottom
                                                    : ListScrollAlignment::nearest;
        }
        double y = b.minY();
        switch (where) {
        case ListScrollAlignment::top:
            y = target.minY() - inset.top;
            break;
        case ListScrollAlignment::middle:
            // With a height of 600 and insets 64 and 36, the visible part is 500 high; a target
            // centred at 1000 gives 1000 - 250 - 64 = 686.
            y = target.midY() - visibleHeight / 2 - inset.top;
            break;
        case ListScrollAlignment::bottom:
            y = target.maxY() - visibleHeight - inset.top;
            break;
        case ListScrollAlignment::nearest:
            break;
        }
        // Content shorter than the view cannot scroll, so the limit falls back to the top: 300
        // high content with a bottom inset of 34 in a height of 600 gives -266, raised to
        // -inset.top.
        double maxY = std::max(-inset.top, view.contentSize().height + inset.bottom - b.height());
        Point offset{b.minX(), std::clamp(y, -inset.top, maxY)};
        // Round 0 goes on even when the offset is right already, so show runs at least once.
        if (offset == b.origin && round > 0) {
            break;
        }
        // Only the first move is animated; later rounds correct it at once.
        view.setContentOffset(offset, animated && round == 0);
        show();
    }
}

} // namespace ui
