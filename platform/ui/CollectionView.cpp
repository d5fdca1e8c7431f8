/*
 * Shows the data source's sections as one vertical list, with views only for the part in sight.
 * ensureLoaded() asks for the counts and fills slots_ with starting heights; each layout then
 * hands the visible range to slots_, which calls back here to make, measure, place and retire
 * views, the retired ones going to reuse pools. Selection is kept as a set of index paths apart
 * from the cells and applied to a cell when it appears. reloadData() drops views and selection,
 * and the counts are asked for again by the next layout or method that calls ensureLoaded().
 */
#include "ui/CollectionView.h"

#include "foundation/Exception.h"

namespace ui {

namespace {

// Starting height of rows, headers and footers, which stands in until a view has been measured.
constexpr double estimatedItemHeight = 44;
constexpr double groupedSpacing = 17.5;
constexpr double insetMargin = 16;

bool isGroupedLook(ListConfiguration::Appearance appearance) {
    return appearance != ListConfiguration::Appearance::plain;
}

} // namespace

std::shared_ptr<CollectionView> CollectionView::create(const Rect& frame,
                                                       std::shared_ptr<CollectionViewLayout> layout) {
    return std::make_shared<CollectionView>(frame, std::move(layout));
}

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : Subclass(frame), layout_(layout ? std::move(layout) : CollectionViewLayout::list({})) {
    // Reads layout_, not the parameter, which has been moved from and may have been null.
    const auto& configuration = layout_->configuration();
    setBackgroundColor(configuration.backgroundColor.value_or(
        isGroupedLook(configuration.appearance) ? Color::systemGroupedBackground() : Color::systemBackground()));
    setAlwaysBounceVertical(true);
}

void CollectionView::setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // The new source is not asked for anything here; that waits for the next load.
    reloadData();
}

void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate) {
    delegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

// One pool serves all kinds, so the kind is part of the key. The line break keeps "ab" with "c"
// apart from "a" with "bc".
std::string CollectionView::supplementaryKey(const std::string& kind, const std::string& identifier) {
    return kind + "\n" + identifier;
}

void CollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    // An empty factory is passed on as empty: wrapped in the lambda below it would look set and
    // fail only when called.
    if (!factory) {
        cells_.registerFactory(reuseIdentifier, {});
        return;
    }
    cells_.registerFactory(reuseIdentifier, [factory](const std::string& identifier) {
        std::shared_ptr<CollectionReusableView> cell = factory();
        // Set here because the view is later given back to the pool under its own reuse
        // identifier.
        cell->reuseIdentifier_ = identifier;
        return cell;
    });
}

void CollectionView::registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                               SupplementaryFactory factory) {
    auto key = supplementaryKey(kind, reuseIdentifier);
    if (!factory) {
        supplementary_.registerFactory(key, {});
        return;
    }
    supplementary_.registerFactory(key, [factory, key](const std::string&) {
        auto view = factory();
        // Holds the joined key, not the bare identifier, so that the view returns to the pool
        // entry it came from.
        view->reuseIdentifier_ = key;
        return view;
    });
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                        const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CollectionViewCell>(cells_.takeOrMake(reuseIdentifier));
    // Null both when nothing could be made for the identifier and when what came is not a cell;
    // either way this raises instead of returning null.
    if (!cell) {
        fnd::Exception::raise("NSInternalInconsistencyException",
                              "could not dequeue a view of kind: cell with identifier " + reuseIdentifier +
                                  " - must register a class for the identifier");
    }
    (void)indexPath;
    return cell;
}

std::shared_ptr<CollectionReusableView>
CollectionView::dequeueReusableSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                                 const IndexPath& indexPath) {
    auto view = supplementary_.takeOrMake(supplementaryKey(kind, reuseIdentifier));
    if (!view) {
        fnd::Exception::raise("NSInternalInconsistencyException", "could not dequeue a view of kind: " + kind +
                                                                      " with identifier " + reuseIdentifier +
                                                                      " - must register a class for the identifier");
    }
    (void)indexPath;
    return view;
}

void CollectionView::ensureLoaded() {
    if (loaded_) {
        return;
    }
    // Set before the source is asked, so a source that asks this view for its counts while
    // answering does not start a second load.
    loaded_ = true;
    std::vector<long> items;
    if (auto source = dataSource()) {
        // Negative counts are treated as zero, and with no source the list has no sections.
        long sections = std::max(0L, source->numberOfSections(*this));
        for (long section = 0; section < sections; ++section) {
            items.push_back(std::max(0L, source->numberOfItems(*this, section)));
        }
    }
    const auto& configuration = layout_->configuration();
    bool grouped = isGroupedLook(configuration.appearance);
    // Rows and supplementary headers and footers start at the estimate of 44, marked false. Other
    // headers and footers are plain gaps of known height, marked true: 17.5 in the grouped looks,
    // 0 in the plain one.
    slots_.reset(items, [&](ListSlot::Kind kind, const IndexPath&) -> std::pair<double, bool> {
        if (kind == ListSlot::Kind::row) {
            return {estimatedItemHeight, false};
        }
        auto mode = kind == ListSlot::Kind::header ? configuration.headerMode : configuration.footerMode;
        if (mode == ListConfiguration::SupplementaryMode::supplementary) {
            return {estimatedItemHeight, false};
        }
        return {grouped ? groupedSpacing : 0, true};
    });
}

long CollectionView::numberOfSections() {
    ensureLoaded();
    return static_cast<long>(slots_.sectionCount());
}

long CollectionView::numberOfItems(long section) {
    ensureLoaded();
    return slots_.rowCount(section);
}

void CollectionView::reloadData() {
    if (loaded_) {
        // Must come while slots_ still describes the old items, because the hide callback reads
        // each slot's kind and path.
        slots_.hideAll(slotCallbacks());
    }
    loaded_ = false;
    // The selection goes without any didDeselectItem call to the delegate.
    selected_.clear();
    setNeedsLayout();
}

// A null result means the slot shows no view. Only headers and footers may lack one while there is
// a source; a row without a cell raises.
std::shared_ptr<View> CollectionView::makeSlotView(std::size_t index) {
    const ListSlot& slot = slots_[index];
    auto source = dataSource();
    if (!source) {
        return nullptr;
    }
    if (slot.kind == ListSlot::Kind::row) {
        auto cell = source->cellForItem(*this, slot.path);
        if (!cell) {
            fnd::Exception::raise("NSInternalInconsistencyException",
                                  "the data source gave no cell for item " + slot.path.description());
        }
        return cell;
    }
    const auto& configuration = layout_->configuration();
    bool header = slot.kind == ListSlot::Kind::header;
    if ((header ? configuration.headerMode : configuration.footerMode) == ListConfiguration::SupplementaryMode::none) {
        return nullptr;
    }
    auto view = source->viewForSupplementaryElement(*this, header ? elementKindSectionHeader : elementKindSectionFooter,
                                                    slot.path);
    if (!view) {
        // The source declined, so the slot's starting height is taken back; otherwise an empty gap
        // would stay in the list.
        slots_.setHeight(index, 0, true);
    }
    return view;
}

// With the inset looks, bounds 390 wide give x = 16 and a width of 390 - 32 = 358. Origin and
// height come from slots_, so the frame changes as slots above are measured.
Rect CollectionView::slotFrame(std::size_t index) {
    double width = bounds().width(), x = 0;
    auto appearance = layout_->configuration().appearance;
    bool inset = appearance == ListConfiguration::Appearance::insetGrouped ||
                 appearance == ListConfiguration::Appearance::sidebar;
    if (inset) {
        x = insetMargin;
        width = std::max(0.0, width - 2 * insetMargin);
    }
    return Rect(x, slots_.origin(index), width, slots_[index].height);
}

ListSlots::Callbacks CollectionView::slotCallbacks() {
    // In order: make, measure, show and hide. The lambdas capture this, so they are built afresh
    // for each call and not kept here.
    return {
        [this](std::size_t index) { return makeSlotView(index); },
        [this](std::size_t index, View& view) {
            // Measured at the slot's width, not the view's, since the inset looks make slots
            // narrower than the bounds.
            return static_cast<CollectionReusableView&>(view).fittingHeight(slotFrame(index).width());
        },
        [this](std::size_t index, const std::shared_ptr<View>& view) {
            view->setFrame(slotFrame(index));
            if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view)) {
                const IndexPath& path = slots_[index].path;
                // A reused cell still carries the state of the item it showed before, so selection
                // is set from selected_ each time. The delegate is told after this, but before the
                // cell joins the view tree.
                cell->setSelected(selected_.contains(path));
                if (auto d = delegate()) {
                    d->willDisplayCell(*this, *cell, path);
                }
                // Cells go to the back and other views to the front, so headers and footers draw
                // over rows.
                insertSubview(cell, 0);
            } else {
                addSubview(view);
            }
        },
        [this](std::size_t index, const std::shared_ptr<View>& view) {
            view->removeFromSuperview();
            auto reusable = std::static_pointer_cast<CollectionReusableView>(view);
            // The slot's kind, not the view's type, picks the pool: a cell that served as a header
            // goes back to supplementary_, and the delegate is not told of it.
            bool item = slots_[index].kind == ListSlot::Kind::row;
            if (auto cell = std::dynamic_pointer_cast<CollectionViewCell>(view); cell && item) {
                if (auto d = delegate()) {
                    d->didEndDisplayingCell(*this, *cell, slots_[index].path);
                }
            }
            (item ? cells_ : supplementary_).giveBack(reusable->reuseIdentifier(), reusable);
        },
    };
}

void CollectionView::updateVisibleItems() {
    ensureLoaded();
    Rect b = bounds();
    // Without a height there is no visible range yet, so no views are made; the content size is
    // still set.
    if (b.height() > 0) {
        slots_.updateVisible(b.minY(), b.maxY(), slotCallbacks());
    }
    // Measuring may have changed heights and so moved the slots below, and the width may differ
    // from last time, so all visible frames are set again.
    for (const auto& [index, view] : slots_.visible()) {
        view->setFrame(slotFrame(index));
    }
    setContentSize({b.width(), slots_.end()});
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    updateVisibleItems();
}

void CollectionView::adjustedContentInsetDidChange() {
    ScrollView::adjustedContentInsetDidChange();
    keepContentAtTop(*this, lastTopInset_);
}

void CollectionView::boundsDidChange(const Rect& oldBounds) {
    ScrollView::boundsDidChange(oldBounds);
    // Scrolling moves the bounds origin, so this is what brings new rows in: a changed origin or
    // size leads to layoutSubviews() and from there to updateVisibleItems().
    if (bounds() != oldBounds) {
        setNeedsLayout();
    }
}

// Null for an item out of sight as well as for one that does not exist. It does not load, so right
// after reloadData() there is no cell to find.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& indexPath) const {
    auto index = slots_.indexOf(ListSlot::Kind::row, indexPath);
    return index ? std::dynamic_pointer_cast<CollectionViewCell>(slots_.visibleView(*index)) : nullptr;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    auto index = slots_.indexOfVisible(cell);
    // A cell used as a header or footer is visible but stands for no item, so it has no path to
    // give.
    if (!index || slots_[*index].kind != ListSlot::Kind::row) {
        return std::nullopt;
    }
    return slots_[*index].path;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (const auto& [index, view] : slots_.visible()) {
        if (slots_[index].kind == ListSlot::Kind::row) {
            cells.push_back(std::static_pointer_cast<CollectionViewCell>(view));
        }
    }
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> paths;
    for (const auto& [index, view] : slots_.visible()) {
        if (slots_[index].kind == ListSlot::Kind::row) {
            paths.push_back(slots_[index].path);
        }
    }
    return paths;
}

// Works for items out of sight too, but then rests on starting heights where slots have not been
// measured. An unknown path gives an empty rectangle.
Rect CollectionView::rectForItem(const IndexPath& indexPath) {
    ensureLoaded();
    auto index = slots_.indexOf(ListSlot::Kind::row, indexPath);
    return index ? slotFrame(*index) : Rect();
}

void CollectionView::scrollToItem(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated) {
    ensureLoaded();
    if (!slots_.indexOf(ListSlot::Kind::row, indexPath)) {
        return;
    }
    // The slots may have just been loaded, so the scrollable size is brought up to date before a
    // position is worked out from it.
    setContentSize({bounds().width(), slots_.end()});
    // When flags are combined, top wins over centred and centred over bottom; with none of the
    // three the nearest alignment is used.
    ListScrollAlignment alignment =
        contains(position, CollectionViewScrollPosition::top)                  ? ListScrollAlignment::top
        : contains(position, CollectionViewScrollPosition::centeredVertically) ? ListScrollAlignment::middle
        : contains(position, CollectionViewScrollPosition::bottom)             ? ListScrollAlignment::bottom
                                                                               : ListScrollAlignment::nearest;
    // The target is passed as a function because updateVisibleItems() measures rows on the way,
    // which can move the item.
    scrollIntoView(
        *this, [&] { return rectForItem(indexPath); }, alignment, animated, [this] { updateVisibleItems(); });
}

// Changes the record and any visible cell without telling the delegate; a cell out of sight picks
// the state up when it is next shown.
void CollectionView::setSelected(const IndexPath& indexPath, bool selected) {
    if (selected) {
        selected_.insert(indexPath);
    } else {
        selected_.erase(indexPath);
    }
    if (auto cell = cellForItem(indexPath)) {
        cell->setSelected(selected);
    }
}

void CollectionView::selectItem(const std::optional<IndexPath>& indexPath, bool animated,
                                CollectionViewScrollPosition position) {
    ensureLoaded();
    // No path clears the whole selection, even when several items may be selected.
    if (!indexPath || !allowsMultipleSelection_) {
        // Loops over a copy because setSelected() erases from selected_.
        for (auto path : std::set<IndexPath>(selected_)) {
            if (path != indexPath) {
                setSelected(path, false);
            }
        }
    }
    // Checked after the clearing above, so in single selection an unknown path still deselects the
    // others.
    if (!indexPath || !allowsSelection_ || !slots_.indexOf(ListSlot::Kind::row, *indexPath)) {
        return;
    }
    setSelected(*indexPath, true);
    if (position != CollectionViewScrollPosition::none) {
        scrollToItem(*indexPath, position, animated);
    }
}

void CollectionView::deselectItem(const IndexPath& indexPath, bool animated) {
    (void)animated;
    setSelected(indexPath, false);
}

// Unlike selectItem(), this reports each change to the delegate and lets it refuse a selection.
void CollectionView::tapItem(const IndexPath& indexPath) {
    ensureLoaded();
    if (!allowsSelection_ || !slots_.indexOf(ListSlot::Kind::row, indexPath)) {
        return;
    }
    auto d = delegate();
    auto deselect = [&](const IndexPath& path) {
        setSelected(path, false);
        if (d) {
            d->didDeselectItem(*this, path);
        }
    };
    // With multiple selection, a tap on a selected item toggles it off without asking
    // shouldSelectItem().
    if (allowsMultipleSelection_ && selected_.contains(indexPath)) {
        deselect(indexPath);
        return;
    }
    // Asked before anything changes, so a refusal leaves the present selection as it was.
    if (d && !d->shouldSelectItem(*this, indexPath)) {
        return;
    }
    if (!allowsMultipleSelection_) {
        // The copy also guards the loop against a delegate that changes the selection from
        // didDeselectItem(). These calls come before didSelectItem().
        for (auto path : std::set<IndexPath>(selected_)) {
            if (path != indexPath) {
                deselect(path);
            }
        }
    }
    // In single selection, a tap on the item already selected also reaches this point, so
    // didSelectItem() is called again for it.
    setSelected(indexPath, true);
    if (d) {
        d->didSelectItem(*this, indexPath);
    }
}

} // namespace ui
