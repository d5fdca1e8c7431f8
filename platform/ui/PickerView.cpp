/*
 * Shows columns of rows as wheels, each turned so that its selected row is in the middle. Counts
 * come from the data source and are cached until a reload; titles, views and sizes come from the
 * delegate. Changes to either only record state and ask for layout, and the layout pass then
 * places the rows, reusing the views of rows that left the wheel. The public queries load the
 * counts first, so they can be called before any layout.
 */
#include "ui/PickerView.h"

#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

// The defaults give no answer, which makes the picker fall back: to the next kind of title, to the
// default row height, or to an equal share of the width.
std::optional<std::string> PickerViewDelegate::titleForRow(PickerView&, int, int) {
    return std::nullopt;
}
std::optional<AttributedString> PickerViewDelegate::attributedTitleForRow(PickerView&, int, int) {
    return std::nullopt;
}
std::shared_ptr<View> PickerViewDelegate::viewForRow(PickerView&, int, int, const std::shared_ptr<View>&) {
    return nullptr;
}
std::optional<double> PickerViewDelegate::rowHeightForComponent(PickerView&, int) {
    return std::nullopt;
}
std::optional<double> PickerViewDelegate::widthForComponent(PickerView&, int) {
    return std::nullopt;
}
void PickerViewDelegate::didSelectRow(PickerView&, int, int) {}

std::shared_ptr<PickerView> PickerView::create(const Rect& frame) {
    return std::make_shared<PickerView>(frame);
}

void PickerView::setDataSource(const std::shared_ptr<PickerViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // Only marks the counts as out of date; the new source is asked at the next query or layout.
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::setDelegate(const std::shared_ptr<PickerViewDelegate>& delegate) {
    delegate_ = delegate;
    setNeedsLayout();
}

void PickerView::load() {
    if (loaded_) {
        return;
    }
    // Set before the data source is asked, so a source that queries the picker from its callbacks
    // does not start the load again.
    loaded_ = true;
    auto source = dataSource();
    int count = source ? std::max(0, source->numberOfComponents(*this)) : 0;
    // Components about to be dropped take their views off the screen first, because resize()
    // forgets which views they had. Those that remain keep their selection.
    for (std::size_t c = static_cast<std::size_t>(count); c < components_.size(); ++c) {
        for (auto& [row, view] : components_[c].shown) {
            view->removeFromSuperview();
        }
    }
    components_.resize(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        loadComponent(c);
    }
}

void PickerView::loadComponent(int component) {
    auto source = dataSource();
    auto& entry = components_[static_cast<std::size_t>(component)];
    entry.rows = source ? std::max(0, source->numberOfRowsInComponent(*this, component)) : 0;
    // The selection is kept where it still fits: row 7 becomes 4 when 5 rows are left, and -1 when
    // there are none. From -1 it goes to row 0 once rows exist again.
    entry.selected = entry.rows == 0 ? -1 : std::clamp(entry.selected, 0, entry.rows - 1);
    // Makes the next layout ask for each row's content again, offering the old views for reuse.
    entry.stale = true;
    setNeedsLayout();
}

int PickerView::numberOfComponents() {
    load();
    return static_cast<int>(components_.size());
}

int PickerView::numberOfRowsInComponent(int component) {
    load();
    return component >= 0 && component < numberOfComponents() ? components_[static_cast<std::size_t>(component)].rows
                                                              : 0;
}

double PickerView::rowHeight(int component) {
    auto d = delegate();
    auto height = d ? d->rowHeightForComponent(*this, component) : std::nullopt;
    return height.value_or(defaultRowHeight);
}

Size PickerView::rowSizeForComponent(int component) {
    int count = numberOfComponents();
    if (component < 0 || component >= count) {
        return {};
    }
    auto d = delegate();
    auto width = d ? d->widthForComponent(*this, component) : std::nullopt;
    // The range check above ensures count is at least 1 here. Without a width from the delegate, 2
    // components in 320 points get 160 each.
    return {width.value_or(bounds().size.width / count), rowHeight(component)};
}

void PickerView::reloadAllComponents() {
    loaded_ = false;
    // Loads at once, so the selections are already clamped to the new counts when this returns.
    load();
}

void PickerView::reloadComponent(int component) {
    load();
    if (component >= 0 && component < numberOfComponents()) {
        loadComponent(component);
    }
}

int PickerView::selectedRowInComponent(int component) {
    load();
    return component >= 0 && component < numberOfComponents()
               ? components_[static_cast<std::size_t>(component)].selected
               : -1;
}

// The row is clamped, so row 12 of 10 selects row 9, and an unknown component is ignored. The
// delegate is not told; selectRowByUser() does that.
void PickerView::selectRow(int row, int component, bool animated) {
    (void)animated;
    load();
    if (component < 0 || component >= numberOfComponents()) {
        return;
    }
    auto& entry = components_[static_cast<std::size_t>(component)];
    entry.selected = entry.rows == 0 ? -1 : std::clamp(row, 0, entry.rows - 1);
    setNeedsLayout();
}

void PickerView::selectRowByUser(int row, int component) {
    selectRow(row, component);
    // Read back so that the delegate hears of the clamped row, not the one asked for. It is
    // negative for an unknown component or one without rows, and then nobody is told.
    int selected = selectedRowInComponent(component);
    if (selected < 0) {
        return;
    }
    // The delegate may drop the last other reference to the picker during the call.
    auto keep = shared_from_this();
    if (auto d = delegate()) {
        d->didSelectRow(*this, selected, component);
    }
}

std::shared_ptr<View> PickerView::viewForRow(int row, int component) {
    // Brings the wheel up to date with the latest selection first. A row that is not on the wheel
    // has no view and gives null.
    layoutIfNeeded();
    if (component < 0 || component >= numberOfComponents()) {
        return nullptr;
    }
    const auto& shown = components_[static_cast<std::size_t>(component)].shown;
    auto it = shown.find(row);
    return it == shown.end() ? nullptr : it->second;
}

// Asks the delegate for a view, then an attributed title, then a plain one, and shows "?" when it
// has none of them. Without a delegate there is no row view.
std::shared_ptr<View> PickerView::makeRowView(int row, int component, const std::shared_ptr<View>& reusing) {
    auto d = delegate();
    if (!d) {
        return nullptr;
    }
    if (auto view = d->viewForRow(*this, row, component, reusing)) {
        return view;
    }
    // The offered view may be one of the delegate's own of another type; only a Label can be
    // refilled here.
    auto label = std::dynamic_pointer_cast<Label>(reusing);
    if (!label) {
        label = Label::create();
        label->setTextAlignment(TextAlignment::center);
    }
    if (auto attributed = d->attributedTitleForRow(*this, row, component)) {
        label->setAttributedText(*attributed);
    } else if (auto title = d->titleForRow(*this, row, component)) {
        label->setText(*title);
    } else {
        label->setText("?");
    }
    return label;
}

void PickerView::showRows(int component) {
    auto& entry = components_[static_cast<std::size_t>(component)];
    Size row = rowSizeForComponent(component);
    // Components stand side by side, so this one starts where the widths of those before it end.
    double x = 0;
    for (int c = 0; c < component; ++c) {
        x += rowSizeForComponent(c).width;
    }
    // The rows lie round a drum seen side on, whose radius is half the wheel's height: each row turns the drum by
    // the same angle, so rows away from the middle come closer together, flatter and dimmer, and only rows that
    // have not turned past the drum's edge are shown, whole.
    const double radius = bounds().size.height / 2;
    const double turn = radius > 0 && row.height > 0 ? row.height / radius : 0;
    // The half row keeps the outer edge of the last row within a quarter turn. With a height of
    // 216 and rows of 32, the radius is 108 and the turn 0.296, so 5.30 - 0.5 = 4.80 gives 4 rows
    // on each side. Without a usable turn only the selected row shows, and with no selection the
    // range is empty.
    int reach = entry.selected < 0 ? -1
                : turn > 0         ? std::max(0, static_cast<int>(std::floor(std::numbers::pi / 2 / turn - 0.5)))
                                   : 0;
    int first = entry.selected < 0 ? 0 : std::max(0, entry.selected - reach);
    int last = entry.selected < 0 ? -1 : std::min(entry.rows - 1, entry.selected + reach);

    // Rows that left the wheel give their views for reuse.
    std::vector<std::shared_ptr<View>> spare;
    for (auto it = entry.shown.begin(); it != entry.shown.end();) {
        if (entry.stale || it->first < first || it->first > last) {
            spare.push_back(it->second);
            it = entry.shown.erase(it);
        } else {
            ++it;
        }
    }
    entry.stale = false;
    for (int r = first; r <= last; ++r) {
        auto current = entry.shown.count(r) ? entry.shown[r] : nullptr;
        // A row that stays on the wheel keeps its view without asking the delegate; a new one is
        // offered a spare view.
        std::shared_ptr<View> reusing = current;
        if (!reusing && !spare.empty()) {
            reusing = spare.back();
            spare.pop_back();
        }
        auto view = current ? current : makeRowView(r, component, reusing);
        if (!view) {
            continue;
        }
        // The delegate answered with a different view, so the one offered goes back for the next
        // row.
        if (view != reusing && reusing) {
            spare.push_back(reusing);
        }
        entry.shown[r] = view;
        if (view->superview().get() != this) {
            addSubview(view);
        }
        // With the 216-point wheel above, the row after the selected one is at angle 0.296: its
        // centre is at 108 + 108 * 0.292 = 139.5, its height is scaled by 0.956 and its alpha is
        // 0.915. The bounds keep the full row height, and only the transform flattens it.
        const double angle = (r - entry.selected) * turn;
        const double flattening = std::cos(angle);
        view->setTransform(AffineTransform::identity());
        view->setBounds({0, 0, row.width, row.height});
        view->setCenter({x + row.width / 2, radius + radius * std::sin(angle)});
        view->setTransform(AffineTransform::makeScale(1, flattening));
        view->setAlpha(flattening * flattening);
    }
    // Views left over lose the wheel's flattening and dimming, as the delegate may still hold them
    // and use them again.
    for (const auto& view : spare) {
        view->setTransform(AffineTransform::identity());
        view->setAlpha(1);
        view->removeFromSuperview();
    }
}

Rect drawPickerSelectionBand(GraphicsContext& context, const Rect& bounds, double rowHeight) {
    // Centred on the middle row with 8 points free on both sides: bounds of 320 by 216 and rows of
    // 32 give a band at (8, 92), 304 wide and 32 high. Bounds narrower than 16 give a width of 0
    // instead of a negative one.
    Rect band(bounds.minX() + 8, bounds.midY() - rowHeight / 2, std::max(bounds.width() - 16, 0.0), rowHeight);
    context.saveGState();
    context.setFillColor(Color::tertiarySystemFill());
    context.fill(*BezierPath::roundedRect(band, 8));
    context.restoreGState();
    return band;
}

void PickerView::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    // One band crosses all components, so it takes the tallest row height. With no components the
    // height stays 0 and no band is drawn.
    double height = 0;
    for (int c = 0; c < numberOfComponents(); ++c) {
        height = std::max(height, rowHeight(c));
    }
    if (height <= 0) {
        return;
    }
    drawPickerSelectionBand(context, bounds(), height);
}

void PickerView::layoutSubviews() {
    View::layoutSubviews();
    load();
    for (int c = 0; c < numberOfComponents(); ++c) {
        showRows(c);
    }
}

} // namespace ui
