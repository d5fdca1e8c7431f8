/*
 * Shows sections of rows in a scroll view. The data source's counts become header, row and footer
 * slots in slots_, each with a height that is either settled or an estimate. Loading waits until a
 * layout or a query needs it; each layout hands the visible range to slots_, which calls back to
 * make, measure, show and hide views. Hidden cells and header or footer views go back to the reuse
 * pools. Selection and editing state live in the table, not in the cells, and are applied again
 * whenever a cell is shown.
 */
#include "ui/TableView.h"

#include "foundation/Exception.h"

#include <algorithm>
#include <fmt/format.h>

namespace ui {

namespace {

constexpr double groupedSpacing = 17.5;
constexpr double insetGroupedMargin = 16;
constexpr double insetGroupedCornerRadius = 10;
// The identifier under which the table keeps the views it makes for section titles.
const std::string titleViewIdentifier = "\x01title";

// A negative height asks for measuring; 0 is a real height.
bool isAutomatic(double height) {
    return height < 0;
}

} // namespace

std::shared_ptr<TableView> TableView::create(const Rect& frame, TableViewStyle style) {
    return std::make_shared<TableView>(frame, style);
}

TableView::TableView(const Rect& frame, TableViewStyle style) : Subclass(frame), style_(style) {
    setBackgroundColor(style == TableViewStyle::plain ? Color::systemBackground() : Color::systemGroupedBackground());
    setAlwaysBounceVertical(true);
    // Registered up front because titleView uses the view it gets without a null check.
    headerFooters_.registerFactory(titleViewIdentifier, [](const std::string& identifier) {
        return TableViewHeaderFooterView::create(identifier);
    });
}

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // The loaded counts, heights and selection belong to the old source.
    reloadData();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(delegate);
    // Heights may come from the delegate, so loaded slots are asked again. Before loading there is
    // nothing to refresh, and load will ask the new delegate.
    if (loaded_) {
        refreshHeights();
        setNeedsLayout();
    }
}

// --- Heights

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    refreshHeights();
}

void TableView::setEstimatedRowHeight(double height) {
    estimatedRowHeight_ = height;
    refreshHeights();
}

void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = height;
    refreshHeights();
}

void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = height;
    refreshHeights();
}

void TableView::setEstimatedSectionHeaderHeight(double height) {
    estimatedSectionHeaderHeight_ = height;
    refreshHeights();
}

void TableView::setEstimatedSectionFooterHeight(double height) {
    estimatedSectionFooterHeight_ = height;
    refreshHeights();
}

std::optional<std::string> TableView::headerFooterTitle(ListSlot::Kind kind, long section) {
    auto source = dataSource();
    if (!source) {
        return std::nullopt;
    }
    auto title = kind == ListSlot::Kind::header ? source->titleForHeader(*this, section)
                                                : source->titleForFooter(*this, section);
    // An empty title counts as none, so it neither gets a view nor raises the estimated height.
    if (title && title->empty()) {
        return std::nullopt;
    }
    return title;
}

double TableView::defaultHeaderFooterHeight(ListSlot::Kind kind, long section) {
    (void)kind, (void)section;
    // Grouped styles keep a gap around a section even without a title; plain sections touch.
    return style_ == TableViewStyle::plain ? 0 : groupedSpacing;
}

// Gives a slot's height and whether it is settled; false marks an estimate to be replaced by
// measuring. For a row, the delegate's answer comes before rowHeight_, even when it is negative:
// with rowHeight_ 60 and an answer of -1 the row is automatic. Its estimate then comes from the
// delegate, next from a positive estimatedRowHeight_, and last from defaultRowHeight.
std::pair<double, bool> TableView::slotHeight(ListSlot::Kind kind, const IndexPath& path) {
    auto d = delegate();
    if (kind == ListSlot::Kind::row) {
        std::optional<double> asked = d ? d->heightForRow(*this, path) : std::nullopt;
        double height = asked.value_or(rowHeight_);
        if (!isAutomatic(height)) {
            return {height, true};
        }
        std::optional<double> estimate = d ? d->estimatedHeightForRow(*this, path) : std::nullopt;
        double fallback = estimatedRowHeight_ > 0 ? estimatedRowHeight_ : defaultRowHeight;
        return {estimate.value_or(fallback), false};
    }
    bool header = kind == ListSlot::Kind::header;
    // A delegate's 0 means "not answered", like no answer at all.
    double height = header ? sectionHeaderHeight_ : sectionFooterHeight_;
    if (d) {
        double asked =
            (header ? d->heightForHeader(*this, path.section) : d->heightForFooter(*this, path.section)).value_or(0);
        if (asked != 0) {
            height = asked;
        }
    }
    if (!isAutomatic(height)) {
        return {height, true};
    }
    double estimate = header ? estimatedSectionHeaderHeight_ : estimatedSectionFooterHeight_;
    // Without a positive estimate, a titled header or footer starts at 28 and an untitled one at
    // the style's default gap.
    if (estimate <= 0) {
        estimate = headerFooterTitle(kind, path.section) ? 28 : defaultHeaderFooterHeight(kind, path.section);
    }
    return {estimate, false};
}

// --- Reuse

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    cells_.registerFactory(reuseIdentifier, std::move(factory));
}

void TableView::registerHeaderFooter(const std::string& reuseIdentifier, HeaderFooterFactory factory) {
    headerFooters_.registerFactory(reuseIdentifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    // Only asks for a cell that is already free. The overload with an index path can also make
    // one, and raises when it gets none.
    return cells_.takeFree(reuseIdentifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath& indexPath) {
    auto cell = cells_.takeOrMake(reuseIdentifier);
    if (!cell) {
        fnd::Exception::raise("NSInternalInconsistencyException", "unable to dequeue a cell with identifier " +
                                                                      reuseIdentifier +
                                                                      " - must register a class for the identifier");
    }
    // Gives the cell its row's frame before the caller fills it. An unknown path or a row of zero
    // height yields an empty rectangle, and the cell then keeps the frame it had.
    Rect row = rectForRow(indexPath);
    if (!row.isEmpty()) {
        cell->setFrame(row);
    }
    return cell;
}

std::shared_ptr<TableViewHeaderFooterView>
TableView::dequeueReusableHeaderFooterView(const std::string& reuseIdentifier) {
    return headerFooters_.takeOrMake(reuseIdentifier);
}

// --- Content

void TableView::ensureLoaded() {
    if (!loaded_) {
        load();
    }
}

void TableView::load() {
    // Set before the data source is asked: a source or delegate that calls back into the table,
    // say for numberOfSections, would otherwise start a second load inside this one.
    loaded_ = true;
    std::vector<long> rows;
    if (auto source = dataSource()) {
        // Negative counts are taken as 0. Without a data source the table has no sections.
        long sections = std::max(0L, source->numberOfSections(*this));
        for (long section = 0; section < sections; ++section) {
            rows.push_back(std::max(0L, source->numberOfRows(*this, section)));
        }
    }
    // The height callback may ask the delegate and the data source, so both are called from here
    // for the slots of the whole table, not just for those on screen.
    slots_.reset(rows, [this](ListSlot::Kind kind, const IndexPath& path) { return slotHeight(kind, path); });
    slots_.setTop(headerAreaHeight());
    updateContentSize();
}

long TableView::numberOfSections() {
    ensureLoaded();
    return static_cast<long>(slots_.sectionCount());
}

long TableView::numberOfRows(long section) {
    ensureLoaded();
    return slots_.rowCount(section);
}

void TableView::reloadData() {
    if (loaded_) {
        // Must run while the old slots are still in place, since hideSlot reads each slot's kind
        // and path to notify the delegate and return the cell to its pool. The counts are asked
        // again only at the next layout or query.
        slots_.hideAll(slotCallbacks());
    }
    loaded_ = false;
    selected_.clear();
    setNeedsLayout();
}

void TableView::beginUpdates() {
    ++updateDepth_;
}

void TableView::endUpdates() {
    // With two begins open, the first end lowers the depth to 1 and returns; the second reaches 0
    // and does the work. An end without a begin leaves the depth at 0 and still refreshes.
    if (updateDepth_ > 0 && --updateDepth_ > 0) {
        return;
    }
    // Heights are asked again, but the section and row counts are not; those change through
    // reloadData.
    refreshHeights();
    if (loaded_) {
        updateVisibleRows();
    }
}

void TableView::performBatchUpdates(const std::function<void()>& updates,
                                    std::function<void(bool finished)> completion) {
    beginUpdates();
    if (updates) {
        updates();
    }
    endUpdates();
    // Runs before this method returns. Inside an outer beginUpdates it even runs before the
    // refresh, which waits for the outermost endUpdates.
    if (completion) {
        completion(true);
    }
}

// Asks for the height of each slot again and forgets measured ones: an automatic row estimated at
// 60 and measured at 80 goes back to 60 until it is measured anew. The cost grows with the number
// of slots, as the delegate may be called for each.
void TableView::refreshHeights() {
    if (!loaded_) {
        return;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        auto [height, measured] = slotHeight(slots_[i].kind, slots_[i].path);
        slots_.setHeight(i, height, measured);
    }
    setNeedsLayout();
}

// --- Materialising slots

std::shared_ptr<View> TableView::titleView(ListSlot::Kind kind, const std::string& title) {
    auto view = headerFooters_.takeOrMake(titleViewIdentifier);
    auto& label = view->textLabel();
    bool plain = style_ == TableViewStyle::plain;
    // One pool serves headers and footers alike, so both branches set font, colour and background;
    // a view left with its old look would carry it into its next use.
    if (plain && kind == ListSlot::Kind::header) {
        label->setFont(Font::preferredFont(TextStyle::headline));
        label->setTextColor(Color::label());
        view->setBackgroundColor(Color::secondarySystemBackground());
    } else {
        label->setFont(Font::preferredFont(TextStyle::footnote));
        label->setTextColor(Color::secondaryLabel());
        view->setBackgroundColor(std::nullopt);
    }
    label->setText(title);
    return view;
}

ListSlots::Callbacks TableView::slotCallbacks() {
    // Filled by position, so the order has to stay make, measure, show, hide. The indices refer to
    // slots_ as it stands during the call.
    return {
        [this](std::size_t index) { return makeSlotView(index); },
        [this](std::size_t index, View& view) { return measureSlot(index, view); },
        [this](std::size_t index, const std::shared_ptr<View>& view) { showSlot(index, view); },
        [this](std::size_t index, const std::shared_ptr<View>& view) { hideSlot(index, view); },
    };
}

std::shared_ptr<View> TableView::makeSlotView(std::size_t index) {
    const ListSlot& slot = slots_[index];
    if (slot.kind == ListSlot::Kind::row) {
        auto source = dataSource();
        auto cell = source ? source->cellForRow(*this, slot.path) : nullptr;
        if (!cell) {
            // A row cannot go without a cell, so a missing data source or a null answer raises
            // instead of leaving a gap.
            fnd::Exception::raise("NSInternalInconsistencyException",
                                  "the data source gave no cell for row " + slot.path.description());
        }
        return cell;
    }
    long section = slot.path.section;
    bool header = slot.kind == ListSlot::Kind::header;
    std::shared_ptr<View> view;
    // The delegate's own view wins over a title; a title view is built only when it gives none.
    if (auto d = delegate()) {
        view = header ? d->viewForHeader(*this, section) : d->viewForFooter(*this, section);
    }
    if (!view) {
        if (auto title = headerFooterTitle(slot.kind, section)) {
            view = titleView(slot.kind, *title);
        }
    }
    // With no view there is nothing to measure, so an automatic slot is settled here. An untitled
    // header estimated at 40 shrinks to 0 in the plain style and to 17.5 in the grouped ones.
    if (!view && !slot.measured) {
        slots_.setHeight(index, defaultHeaderFooterHeight(slot.kind, section), true);
    }
    return view;
}

double TableView::measureSlot(std::size_t index, View& view) {
    // The fitting height depends on the width, and rows of an inset grouped table are narrower
    // than the table itself.
    double width = slotFrame(index).width();
    if (auto* cell = dynamic_cast<TableViewCell*>(&view)) {
        return cell->fittingHeight(width);
    }
    if (auto* headerFooter = dynamic_cast<TableViewHeaderFooterView*>(&view)) {
        return headerFooter->fittingHeight(width);
    }
    // For other views the width is binding and the height is as small as the constraints allow. A
    // view that yields 0 that way keeps the height of its own frame.
    double fitted =
        view.systemLayoutSizeFitting({width, 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel).height;
    return fitted > 0 ? fitted : view.frame().height();
}

Rect TableView::slotFrame(std::size_t index) {
    const ListSlot& slot = slots_[index];
    double width = bounds().width();
    double x = 0;
    // Only rows are inset: in a table 375 wide a row gets x 16 and width 343, while headers and
    // footers keep the full width.
    if (style_ == TableViewStyle::insetGrouped && slot.kind == ListSlot::Kind::row) {
        x = insetGroupedMargin;
        width = std::max(0.0, width - 2 * insetGroupedMargin);
    }
    return Rect(x, slots_.origin(index), width, slot.height);
}

void TableView::configureSeparator(std::size_t index, TableViewCell& cell) {
    const ListSlot& slot = slots_[index];
    bool last = slot.path.row + 1 == slots_.rowCount(slot.path.section);
    // Grouped styles drop the line under a section's last row; the plain style keeps it.
    bool shown = separatorStyle_ != TableViewSeparatorStyle::none && !(last && style_ != TableViewStyle::plain);
    cell.setSeparator(shown, separatorColor_, separatorInset_);
    if (style_ == TableViewStyle::insetGrouped) {
        // A section's only row is both first and last and gets four round corners, a middle row
        // none. The radius is written in either case, because a reused cell may come from a row
        // with other corners.
        unsigned corners = 0;
        if (slot.path.row == 0) {
            corners |= RectCorner::topLeft | RectCorner::topRight;
        }
        if (last) {
            corners |= RectCorner::bottomLeft | RectCorner::bottomRight;
        }
        cell.layer()->setCornerRadius(corners ? insetGroupedCornerRadius : 0);
        cell.layer()->setMaskedCorners(corners);
    }
}

void TableView::showSlot(std::size_t index, const std::shared_ptr<View>& view) {
    const ListSlot& slot = slots_[index];
    view->setFrame(slotFrame(index));
    if (auto cell = std::dynamic_pointer_cast<TableViewCell>(view); cell && slot.kind == ListSlot::Kind::row) {
        // Swaps only the standard background for the grouped one; a cell with another colour keeps
        // it.
        if (style_ != TableViewStyle::plain &&
            cell->backgroundColor() == std::optional<Color>(Color::systemBackground())) {
            cell->setBackgroundColor(Color::secondarySystemGroupedBackground());
        }
        configureSeparator(index, *cell);
        // A reused cell still carries the state of its former row, so selection and editing are
        // set from the table without animation.
        cell->setSelected(selected_.contains(slot.path), false);
        if (cell->isEditing() != editing_) {
            cell->setEditing(editing_, false);
        }
        // Called after the table's own settings, so that what the delegate changes on the cell
        // stays, and before the cell enters the view tree.
        if (auto d = delegate()) {
            d->willDisplayCell(*this, *cell, slot.path);
        }
        // Cells go to the back, just above the background view if there is one, while headers and
        // footers are added in front and so cover rows that they overlap.
        insertSubview(cell, backgroundView_ ? 1 : 0);
    } else {
        addSubview(view);
    }
}

void TableView::hideSlot(std::size_t index, const std::shared_ptr<View>& view) {
    const ListSlot& slot = slots_[index];
    view->removeFromSuperview();
    if (auto cell = std::dynamic_pointer_cast<TableViewCell>(view); cell && slot.kind == ListSlot::Kind::row) {
        // The delegate hears of the cell before the pool gets it back, as from then on it may be
        // handed out for another row.
        if (auto d = delegate()) {
            d->didEndDisplayingCell(*this, *cell, slot.path);
        }
        // Views that are neither cells nor TableViewHeaderFooterView objects are only removed, not
        // pooled.
        cells_.giveBack(cell->reuseIdentifier(), cell);
    } else if (auto headerFooter = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view)) {
        headerFooters_.giveBack(headerFooter->reuseIdentifier(), headerFooter);
    }
}

double TableView::headerAreaHeight() const {
    // Takes the height that the view's frame already has; the table does not measure its header
    // view.
    return tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
}

void TableView::updateContentSize() {
    double height = slots_.end() + (tableFooterView_ ? tableFooterView_->frame().height() : 0);
    setContentSize({bounds().width(), height});
}

// Brings views and content size in line with the current offset: first the offset is corrected,
// then slots are shown or hidden, then the shown ones are placed.
void TableView::updateVisibleRows() {
    ensureLoaded();
    slots_.setTop(headerAreaHeight());
    // Content that shrank under the offset (a reload with fewer rows, or rows back at their estimates) would leave the
    // table empty: the offset moves back to the content's end, as a scroll view springs back.
    if (!isTracking() && !isDragging()) {
        // Skipped during a touch, when the content may be pulled past its end. Otherwise, with
        // content 1000 high, a bottom inset of 34 and a table 600 high, the last offset is 434,
        // and an offset of 700 moves back there. Content shorter than the table ends at minus the
        // top inset.
        updateContentSize();
        const EdgeInsets inset = adjustedContentInset();
        const Rect shown = bounds();
        const double end = std::max(-inset.top, contentSize().height + inset.bottom - shown.height());
        if (shown.minY() > end) {
            setContentOffset({shown.minX(), end});
        }
    }
    // Read again, because the correction above may have moved the bounds.
    Rect b = bounds();
    if (b.height() > 0) {
        slots_.updateVisible(b.minY(), b.maxY(), slotCallbacks());
    }
    // Measuring can change heights and so shift the slots below, which is why shown views are
    // placed again and the content size is set a second time.
    placeVisibleViews();
    updateContentSize();
}

void TableView::placeVisibleViews() {
    for (const auto& [index, view] : slots_.visible()) {
        view->setFrame(slotFrame(index));
        if (auto cell = std::dynamic_pointer_cast<TableViewCell>(view)) {
            configureSeparator(index, *cell);
        }
    }
    double width = bounds().width();
    if (tableHeaderView_) {
        tableHeaderView_->setFrame(Rect(0, 0, width, tableHeaderView_->frame().height()));
    }
    if (tableFooterView_) {
        tableFooterView_->setFrame(Rect(0, slots_.end(), width, tableFooterView_->frame().height()));
    }
    if (refreshControl_) {
        // Sits just above the content's top, so it comes into view when the table is pulled down.
        refreshControl_->setFrame(Rect(0, -RefreshControl::height, width, RefreshControl::height));
    }
    if (backgroundView_) {
        // The bounds move with the scroll offset, so the background stays still while the rows
        // pass over it.
        backgroundView_->setFrame(bounds());
    }
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    updateVisibleRows();
    if (backgroundView_) {
        // Cells that came on screen went in at the back. Moved only then: moving asks for another layout.
        if (subviews().front() != backgroundView_) {
            sendSubviewToBack(backgroundView_);
        }
    }
}

void TableView::adjustedContentInsetDidChange() {
    ScrollView::adjustedContentInsetDidChange();
    keepContentAtTop(*this, lastTopInset_);
}

void TableView::boundsDidChange(const Rect& oldBounds) {
    ScrollView::boundsDidChange(oldBounds);
    Rect now = bounds();
    // Automatic heights depend on the width, so a new width drops the measured ones. Plain
    // scrolling changes only the origin and needs just a layout to bring in other rows.
    if (now.width() != oldBounds.width()) {
        refreshHeights();
    }
    if (now != oldBounds) {
        setNeedsLayout();
    }
}

// --- Geometry

Rect TableView::slotRect(ListSlot::Kind kind, const IndexPath& path) {
    ensureLoaded();
    // The header view's height may have changed since the last layout. The result still rests on
    // estimates for slots not measured yet.
    slots_.setTop(headerAreaHeight());
    auto index = slots_.indexOf(kind, path);
    return index ? slotFrame(*index) : Rect();
}

Rect TableView::rectForRow(const IndexPath& indexPath) {
    return slotRect(ListSlot::Kind::row, indexPath);
}

Rect TableView::rectForHeader(long section) {
    return slotRect(ListSlot::Kind::header, {section, 0});
}

Rect TableView::rectForFooter(long section) {
    return slotRect(ListSlot::Kind::footer, {section, 0});
}

Rect TableView::rectForSection(long section) {
    // Runs from the header's top to the footer's bottom: a header at 100 and a footer ending at
    // 420 give a height of 320.
    Rect header = rectForHeader(section), footer = rectForFooter(section);
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    return Rect(0, header.minY(), bounds().width(), footer.maxY() - header.minY());
}

std::optional<IndexPath> TableView::indexPathForRow(Point point) {
    ensureLoaded();
    // Only y counts, so a point in the side margin of an inset grouped table still hits the row
    // beside it. Headers and footers give no path.
    auto index = slots_.slotAt(point.y);
    if (!index || slots_[*index].kind != ListSlot::Kind::row) {
        return std::nullopt;
    }
    return slots_[*index].path;
}

// Does not load the table or ask the data source for a cell; it only looks among the views that
// slots_ holds.
std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& indexPath) const {
    auto index = slots_.indexOf(ListSlot::Kind::row, indexPath);
    return index ? std::dynamic_pointer_cast<TableViewCell>(slots_.visibleView(*index)) : nullptr;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    auto index = slots_.indexOfVisible(cell);
    if (!index || slots_[*index].kind != ListSlot::Kind::row) {
        return std::nullopt;
    }
    return slots_[*index].path;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& [index, view] : slots_.visible()) {
        if (slots_[index].kind == ListSlot::Kind::row) {
            // The static cast holds because makeSlotView takes the views of row slots from
            // cellForRow, which returns TableViewCell objects.
            cells.push_back(std::static_pointer_cast<TableViewCell>(view));
        }
    }
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> paths;
    for (const auto& [index, view] : slots_.visible()) {
        if (slots_[index].kind == ListSlot::Kind::row) {
            paths.push_back(slots_[index].path);
        }
    }
    return paths;
}

std::shared_ptr<View> TableView::headerView(long section) const {
    auto index = slots_.indexOf(ListSlot::Kind::header, {section, 0});
    return index ? slots_.visibleView(*index) : nullptr;
}

std::shared_ptr<View> TableView::footerView(long section) const {
    auto index = slots_.indexOf(ListSlot::Kind::footer, {section, 0});
    return index ? slots_.visibleView(*index) : nullptr;
}

void TableView::scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
    ensureLoaded();
    if (!slots_.indexOf(ListSlot::Kind::row, indexPath)) {
        return;
    }
    updateContentSize();
    // Indexed by the value of TableViewScrollPosition, so the entries must follow that enum's
    // order.
    static constexpr ListScrollAlignment alignments[] = {ListScrollAlignment::nearest, ListScrollAlignment::top,
                                                         ListScrollAlignment::middle, ListScrollAlignment::bottom};
    // The row's rectangle is passed as a function because updateVisibleRows may replace estimates
    // with measured heights and thereby move the row while it is being scrolled to.
    scrollIntoView(
        *this, [&] { return rectForRow(indexPath); }, alignments[static_cast<int>(position)], animated,
        [this] { updateVisibleRows(); });
}

// --- Selection

void TableView::setAllowsSelection(bool allows) {
    allowsSelection_ = allows;
    if (!allows) {
        // Loops over a copy, since setSelected erases from selected_. The delegate is not told.
        for (auto path : std::set<IndexPath>(selected_)) {
            setSelected(path, false, false);
        }
    }
}

void TableView::setAllowsMultipleSelection(bool allows) {
    // Rows already selected stay so when this is turned off; the next selectRow or tapRow
    // deselects the others.
    allowsMultipleSelection_ = allows;
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) {
        return std::nullopt;
    }
    // The set is ordered, so with several rows selected this is the first by path, not the latest
    // chosen.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    return {selected_.begin(), selected_.end()};
}

// Records the selection even if the row has no cell at the moment; showSlot applies it when one
// appears. Delegate calls are left to tapRow.
void TableView::setSelected(const IndexPath& indexPath, bool selected, bool animated) {
    if (selected) {
        selected_.insert(indexPath);
    } else {
        selected_.erase(indexPath);
    }
    if (auto cell = cellForRow(indexPath)) {
        cell->setSelected(selected, animated);
    }
}

void TableView::selectRow(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position) {
    ensureLoaded();
    // Clears the others before the new path is checked: in single selection, a path that is not in
    // the table still deselects the current row. A missing path clears the selection in multiple
    // mode as well.
    if (!indexPath || !allowsMultipleSelection_) {
        for (auto path : std::set<IndexPath>(selected_)) {
            if (path != indexPath) {
                setSelected(path, false, animated);
            }
        }
    }
    if (!indexPath || !allowsSelection_ || !slots_.indexOf(ListSlot::Kind::row, *indexPath)) {
        return;
    }
    setSelected(*indexPath, true, animated);
    if (position != TableViewScrollPosition::none) {
        scrollToRow(*indexPath, position, animated);
    }
}

void TableView::deselectRow(const IndexPath& indexPath, bool animated) {
    setSelected(indexPath, false, animated);
}

// Follows a user's tap and, unlike selectRow, consults the delegate: it may refuse the highlight,
// and refuse or redirect both the deselection and the selection. If willSelectRow answers row 3 to
// a tap on row 2, row 3 is selected and reported.
void TableView::tapRow(const IndexPath& indexPath) {
    ensureLoaded();
    bool allowed = editing_ ? allowsSelectionDuringEditing_ : allowsSelection_;
    if (!allowed || !slots_.indexOf(ListSlot::Kind::row, indexPath)) {
        return;
    }
    auto d = delegate();
    if (d && !d->shouldHighlightRow(*this, indexPath)) {
        return;
    }
    if (auto cell = cellForRow(indexPath)) {
        cell->setHighlighted(true, false);
        cell->setHighlighted(false, false);
    }
    auto deselect = [&](const IndexPath& path) {
        // Without a delegate the row itself is the target. When the delegate refuses, the old row
        // stays selected, even beside a new one.
        auto target = d ? d->willDeselectRow(*this, path) : std::optional<IndexPath>(path);
        if (!target) {
            return;
        }
        setSelected(*target, false, false);
        if (d) {
            d->didDeselectRow(*this, *target);
        }
    };
    // In multiple mode a second tap takes the row out again and ends here. In single mode tapping
    // the selected row goes on below and reports didSelectRow once more.
    if (allowsMultipleSelection_ && selected_.contains(indexPath)) {
        deselect(indexPath);
        return;
    }
    auto target = d ? d->willSelectRow(*this, indexPath) : std::optional<IndexPath>(indexPath);
    // The delegate may name another row, so its answer is checked against the table too.
    if (!target || !slots_.indexOf(ListSlot::Kind::row, *target)) {
        return;
    }
    if (!allowsMultipleSelection_) {
        for (auto path : std::set<IndexPath>(selected_)) {
            if (path != *target) {
                deselect(path);
            }
        }
    }
    setSelected(*target, true, false);
    if (d) {
        d->didSelectRow(*this, *target);
    }
}

// --- Editing

void TableView::setEditing(bool editing, bool animated) {
    editing_ = editing;
    // Cells off screen need nothing now, since showSlot compares them with editing_ when they
    // appear.
    for (const auto& cell : visibleCells()) {
        cell->setEditing(editing, animated);
    }
}

// --- Header, footer and separators

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (tableHeaderView_) {
        tableHeaderView_->removeFromSuperview();
    }
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) {
        addSubview(tableHeaderView_);
    }
    // The next layout places the view and moves the rows down by its height.
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (tableFooterView_) {
        tableFooterView_->removeFromSuperview();
    }
    tableFooterView_ = std::move(view);
    if (tableFooterView_) {
        addSubview(tableFooterView_);
    }
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewSeparatorStyle style) {
    separatorStyle_ = style;
    // A layout is enough for shown cells to change, as placeVisibleViews configures their
    // separators again.
    setNeedsLayout();
}

void TableView::setSeparatorColor(std::optional<Color> color) {
    separatorColor_ = std::move(color);
    setNeedsLayout();
}

void TableView::setSeparatorInset(const EdgeInsets& inset) {
    separatorInset_ = inset;
    setNeedsLayout();
}

void TableView::setRefreshControl(std::shared_ptr<RefreshControl> control) {
    if (refreshControl_) {
        refreshControl_->removeFromSuperview();
    }
    refreshControl_ = std::move(control);
    if (refreshControl_) {
        addSubview(refreshControl_);
    }
    setNeedsLayout();
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
    // Setting the same view again would needlessly take it out and put it back.
    if (view == backgroundView_) {
        return;
    }
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        // Index 0 keeps it behind the rest; showSlot counts on this when it inserts cells at index
        // 1.
        insertSubview(backgroundView_, 0);
        backgroundView_->setFrame(bounds());
    }
    setNeedsLayout();
}

std::string TableView::debugDetails() const {
    // Counts rows only, not shown headers and footers.
    return ScrollView::debugDetails() + fmt::format(" visibleRows={}", indexPathsForVisibleRows().size());
}

} // namespace ui
