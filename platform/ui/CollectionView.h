/*
 * Declares a scrolling list of items in sections: a layout object says how it looks, a data source
 * supplies counts and cells, and a delegate hears about display and selection. The view shares
 * ownership of its layout but refers to the data source and delegate weakly, so something else
 * must keep those two alive. Cells and supplementary views are built by factories registered under
 * an identifier, so registration has to come before the first dequeue. Selection is stored as
 * index paths in the view rather than in the cells, because cells exist only for the visible part
 * and are reused.
 */
#pragma once

#include "ui/CollectionViewCell.h"
#include "ui/IndexPath.h"
#include "ui/ListSlots.h"
#include "ui/OptionSet.h"
#include "ui/ReusePool.h"
#include "ui/ScrollView.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {

class CollectionView;

// Each position is its own bit, so a vertical and a horizontal one can be combined: top with left
// is 1 | 8 = 9.
enum class CollectionViewScrollPosition : unsigned {
    none = 0,
    top = 1u << 0,
    centeredVertically = 1u << 1,
    bottom = 1u << 2,
    left = 1u << 3,
    centeredHorizontally = 1u << 4,
    right = 1u << 5,
};
// A scoped enum has no bitwise operators of its own; this trait marks the enum as an option set.
template <> struct IsOptionSet<CollectionViewScrollPosition> : std::true_type {};

// How a list looks: its appearance, background, separators and whether sections have supplementary headers and
// footers (of the kinds CollectionView::elementKindSectionHeader and …Footer).
struct ListConfiguration {
    enum class Appearance { plain, grouped, insetGrouped, sidebar, sidebarPlain };
    enum class SupplementaryMode { none, supplementary };
    Appearance appearance = Appearance::plain;
    // Empty means that no colour was chosen, which differs from choosing Color::clear().
    std::optional<Color> backgroundColor;
    bool showsSeparators = true;
    SupplementaryMode headerMode = SupplementaryMode::none;
    SupplementaryMode footerMode = SupplementaryMode::none;
};

// The arrangement of a collection view: here, a list of full-width rows whose heights come from their cells.
class CollectionViewLayout {
public:
    // The layout keeps its own copy of the configuration, so later changes to the caller's struct
    // do not reach it.
    static std::shared_ptr<CollectionViewLayout> list(const ListConfiguration& configuration) {
        return std::make_shared<CollectionViewLayout>(configuration);
    }
    explicit CollectionViewLayout(ListConfiguration configuration) : configuration_(std::move(configuration)) {}
    const ListConfiguration& configuration() const { return configuration_; }

private:
    ListConfiguration configuration_;
};

// Only the item count and the cells must be supplied; the defaults describe one section without
// supplementary views.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual long numberOfSections(CollectionView& collectionView) {
        (void)collectionView;
        return 1;
    }
    virtual long numberOfItems(CollectionView& collectionView, long section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collectionView,
                                                            const IndexPath& indexPath) = 0;
    // The kind tells a header request from a footer request. The default answers null for both, so
    // a source without them needs no override.
    virtual std::shared_ptr<CollectionReusableView>
    viewForSupplementaryElement(CollectionView& collectionView, const std::string& kind, const IndexPath& indexPath) {
        (void)collectionView, (void)kind, (void)indexPath;
        return nullptr;
    }
};

// Every call is optional.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual void willDisplayCell(CollectionView& collectionView, CollectionViewCell& cell, const IndexPath& indexPath) {
        (void)collectionView, (void)cell, (void)indexPath;
    }
    virtual void didEndDisplayingCell(CollectionView& collectionView, CollectionViewCell& cell,
                                      const IndexPath& indexPath) {
        (void)collectionView, (void)cell, (void)indexPath;
    }
    // Defaults to true, so a delegate overrides this only to refuse some items.
    virtual bool shouldSelectItem(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
        return true;
    }
    virtual void didSelectItem(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
    }
    virtual void didDeselectItem(CollectionView& collectionView, const IndexPath& indexPath) {
        (void)collectionView, (void)indexPath;
    }
};

// A scroll view of items in sections, arranged by its list layout; like a table, only the items that meet the
// visible part have cells, made at the next layout and reused by identifier.
class CollectionView : public fnd::Subclass<CollectionView, ScrollView> {
public:
    static void describe(fnd::ClassBuilder<CollectionView>& builder) { builder.name("CollectionView"); }
    // The kind takes part in the lookup key for supplementary views, so registering, checking and
    // dequeuing must all use the same string.
    static constexpr const char* elementKindSectionHeader = "CollectionElementKindSectionHeader";
    static constexpr const char* elementKindSectionFooter = "CollectionElementKindSectionFooter";

    static std::shared_ptr<CollectionView> create(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);

    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }
    // Null when no source was set or it has since been destroyed. The returned pointer keeps a
    // live source alive for as long as the caller holds it.
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate);

    // --- Reuse
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using SupplementaryFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    // Cell must derive from CollectionViewCell and have a default constructor. Creation through
    // make_shared matters: CollectionViewCell::contentView() attaches the content view only once a
    // shared pointer owns the cell.
    template <class Cell> void registerCellClass(const std::string& reuseIdentifier) {
        registerCell(reuseIdentifier, [] { return std::make_shared<Cell>(); });
    }
    void registerSupplementaryView(const std::string& kind, const std::string& reuseIdentifier,
                                   SupplementaryFactory factory);
    template <class Supplementary>
    void registerSupplementaryViewClass(const std::string& kind, const std::string& reuseIdentifier) {
        registerSupplementaryView(kind, reuseIdentifier, [] { return std::make_shared<Supplementary>(); });
    }
    // Lets a caller check first, since dequeuing an unknown identifier raises.
    bool isCellRegistered(const std::string& reuseIdentifier) const { return cells_.isRegistered(reuseIdentifier); }
    bool isSupplementaryViewRegistered(const std::string& kind, const std::string& reuseIdentifier) const {
        // Builds the key from both parts, so a check for a header identifier is made separately
        // from one for a footer.
        return supplementary_.isRegistered(supplementaryKey(kind, reuseIdentifier));
    }
    // Raise when the identifier (of the kind) is not registered.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                            const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(const std::string& kind,
                                                                             const std::string& reuseIdentifier,
                                                                             const IndexPath& indexPath);

    // --- Content and visible items (as of the last layout)
    long numberOfSections();
    long numberOfItems(long section);
    void reloadData();
    std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    Rect rectForItem(const IndexPath& indexPath);
    void scrollToItem(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated);

    // --- Selection
    bool allowsSelection() const { return allowsSelection_; }
    // Changes only the flag: items already selected stay in the selection.
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    // Turning this off does not trim the selection, so several items selected earlier remain until
    // they are deselected.
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    // Returns a copy in index path order, not in the order of selection. Because it is a snapshot,
    // a caller can loop over it while calling deselectItem, as
    // CollectionViewController::viewWillAppear does.
    std::vector<IndexPath> indexPathsForSelectedItems() const { return {selected_.begin(), selected_.end()}; }
    // Without telling the delegate.
    void selectItem(const std::optional<IndexPath>& indexPath, bool animated, CollectionViewScrollPosition position);
    void deselectItem(const IndexPath& indexPath, bool animated);
    // What a tap on the item does: should-select, deselect the others (single selection) or toggle (multiple),
    // select, did-select.
    void tapItem(const IndexPath& indexPath);

    void layoutSubviews() override;

    void adjustedContentInsetDidChange() override;

protected:
    void boundsDidChange(const Rect& oldBounds) override;

private:
    void ensureLoaded();
    ListSlots::Callbacks slotCallbacks();
    // Slots are addressed by one flat index, whereas the public interface uses index paths of
    // section and item.
    std::shared_ptr<View> makeSlotView(std::size_t index);
    Rect slotFrame(std::size_t index);
    void updateVisibleItems();
    void setSelected(const IndexPath& indexPath, bool selected);
    static std::string supplementaryKey(const std::string& kind, const std::string& identifier);

    std::shared_ptr<CollectionViewLayout> layout_;
    // Weak, because a controller may own this view and also be its data source and delegate;
    // strong pointers here would form a cycle and neither would be freed.
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    // Typed on the base class that cells share with supplementary views, although
    // dequeueReusableCell hands out CollectionViewCell.
    ReusePool<CollectionReusableView> cells_;
    // Kept apart from the cell pool and looked up by the key from supplementaryKey rather than by
    // the bare identifier.
    ReusePool<CollectionReusableView> supplementary_;
    ListSlots slots_;
    double lastTopInset_ = 0;
    bool loaded_ = false;
    // A set holds each path at most once and keeps the paths sorted. It can name items that are
    // scrolled out of view and have no cell.
    std::set<IndexPath> selected_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
};

} // namespace ui
