#pragma once

#include "ui/IndexPath.h"
#include "ui/ListSlots.h"
#include "ui/RefreshControl.h"
#include "ui/ReusePool.h"
#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewHeaderFooterView.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ui {

class TableView;

enum class TableViewStyle { plain, grouped, insetGrouped };
enum class TableViewScrollPosition { none, top, middle, bottom };
enum class TableViewSeparatorStyle { none, singleLine };

// What a table asks for its content. Sections and titles are optional; rows and cells are not.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfSections(TableView& tableView) {
        (void)tableView;
        return 1;
    }
    virtual long numberOfRows(TableView& tableView, long section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& tableView, const IndexPath& indexPath) = 0;
    virtual std::optional<std::string> titleForHeader(TableView& tableView, long section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooter(TableView& tableView, long section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual bool canEditRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return true;
    }
};

// What a table tells and asks its delegate; every call is optional. A height of none means "not answered" (the
// table's own setting applies); TableView::automaticDimension asks for the size the view's constraints give.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> heightForRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<double> estimatedHeightForRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return std::nullopt;
    }
    // 0 counts as not answered.
    virtual std::optional<double> heightForHeader(TableView& tableView, long section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> heightForFooter(TableView& tableView, long section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::shared_ptr<View> viewForHeader(TableView& tableView, long section) {
        (void)tableView, (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> viewForFooter(TableView& tableView, long section) {
        (void)tableView, (void)section;
        return nullptr;
    }
    virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) {
        (void)tableView, (void)cell, (void)indexPath;
    }
    virtual void didEndDisplayingCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) {
        (void)tableView, (void)cell, (void)indexPath;
    }
    virtual bool shouldHighlightRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return true;
    }
    // The row to select instead, or none to select nothing.
    virtual std::optional<IndexPath> willSelectRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void didSelectRow(TableView& tableView, const IndexPath& indexPath) { (void)tableView, (void)indexPath; }
    virtual std::optional<IndexPath> willDeselectRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void didDeselectRow(TableView& tableView, const IndexPath& indexPath) { (void)tableView, (void)indexPath; }
    virtual TableViewCellEditingStyle editingStyleForRow(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView, (void)indexPath;
        return TableViewCellEditingStyle::remove;
    }
};

// A scroll view of rows in sections. Rows are laid out one below the other with their heights (given, or from
// their cells' constraints, estimated until the row is first shown); only the rows, headers and footers that meet
// the visible part of the content have views, made at the next layout from the data source and given back for
// reuse when they leave it.
class TableView : public fnd::Subclass<TableView, ScrollView> {
public:
    static void describe(fnd::ClassBuilder<TableView>& builder) { builder.name("TableView"); }
    static constexpr double automaticDimension = -1;
    static constexpr double defaultRowHeight = 44;

    static std::shared_ptr<TableView> create(const Rect& frame = {}, TableViewStyle style = TableViewStyle::plain);
    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::plain);

    TableViewStyle style() const { return style_; }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate);

    // --- Heights (automaticDimension: from the content's constraints)
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    // Automatic or 0 means the standard 44.
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height);
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height);
    double estimatedSectionHeaderHeight() const { return estimatedSectionHeaderHeight_; }
    void setEstimatedSectionHeaderHeight(double height);
    double estimatedSectionFooterHeight() const { return estimatedSectionFooterHeight_; }
    void setEstimatedSectionFooterHeight(double height);

    // --- Reuse
    using CellFactory = ReusePool<TableViewCell>::Factory;
    using HeaderFooterFactory = ReusePool<TableViewHeaderFooterView>::Factory;
    // An empty factory removes the registration.
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    template <class Cell> void registerCellClass(const std::string& reuseIdentifier) {
        registerCell(reuseIdentifier, [](const std::string& identifier) {
            return std::make_shared<Cell>(TableViewCellStyle::defaultStyle, identifier);
        });
    }
    void registerHeaderFooter(const std::string& reuseIdentifier, HeaderFooterFactory factory);
    template <class HeaderFooter> void registerHeaderFooterClass(const std::string& reuseIdentifier) {
        registerHeaderFooter(reuseIdentifier,
                             [](const std::string& identifier) { return std::make_shared<HeaderFooter>(identifier); });
    }
    bool isCellRegistered(const std::string& reuseIdentifier) const { return cells_.isRegistered(reuseIdentifier); }
    // A cell that left the screen with this identifier, or none when none is free.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // A free cell, else a new one of the registered class; raises when the identifier is not registered.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath);
    // A free or new view of the registered class; none when the identifier is not registered.
    std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterView(const std::string& reuseIdentifier);

    // --- Content (loaded from the data source on first need)
    long numberOfSections();
    long numberOfRows(long section);
    void reloadData();
    // Heights are asked again and visible self-sizing rows measured again at endUpdates.
    void beginUpdates();
    void endUpdates();
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {});

    // --- Geometry, in content coordinates (estimated for rows not yet shown)
    Rect rectForRow(const IndexPath& indexPath);
    Rect rectForHeader(long section);
    Rect rectForFooter(long section);
    Rect rectForSection(long section);
    std::optional<IndexPath> indexPathForRow(Point point);

    // --- Visible rows (as of the last layout)
    // Nothing for a row that is not on screen.
    std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::shared_ptr<View> headerView(long section) const;
    std::shared_ptr<View> footerView(long section) const;
    // Puts the row at the position (none: as little scrolling as shows it) and shows the rows there.
    void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // --- Selection
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows);
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows);
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // Without telling the delegate; none deselects all.
    void selectRow(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position);
    void deselectRow(const IndexPath& indexPath, bool animated);
    // What a tap on the row does: highlight if the delegate lets it, will-select, deselect the others (single
    // selection) or toggle (multiple), select, did-select.
    void tapRow(const IndexPath& indexPath);

    // --- Editing
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);

    // --- Views above and below the sections (their heights are their frames')
    const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);

    // --- Separators
    TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewSeparatorStyle style);
    const std::optional<Color>& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color);
    const EdgeInsets& separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const EdgeInsets& inset);

    // Behind every row, covering the visible area whatever the offset; none by default.
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    // Sits above the content.
    const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }
    void setRefreshControl(std::shared_ptr<RefreshControl> control);

    void layoutSubviews() override;
    std::string debugDetails() const override;

    void adjustedContentInsetDidChange() override;

protected:
    void boundsDidChange(const Rect& oldBounds) override;

private:
    void ensureLoaded();
    void load();
    std::pair<double, bool> slotHeight(ListSlot::Kind kind, const IndexPath& path);
    double defaultHeaderFooterHeight(ListSlot::Kind kind, long section);
    std::optional<std::string> headerFooterTitle(ListSlot::Kind kind, long section);
    std::shared_ptr<View> titleView(ListSlot::Kind kind, const std::string& title);
    std::shared_ptr<View> makeSlotView(std::size_t index);
    double measureSlot(std::size_t index, View& view);
    void showSlot(std::size_t index, const std::shared_ptr<View>& view);
    void hideSlot(std::size_t index, const std::shared_ptr<View>& view);
    ListSlots::Callbacks slotCallbacks();
    void updateVisibleRows();
    void placeVisibleViews();
    void updateContentSize();
    Rect slotFrame(std::size_t index);
    void configureSeparator(std::size_t index, TableViewCell& cell);
    void refreshHeights();
    Rect slotRect(ListSlot::Kind kind, const IndexPath& path);
    double headerAreaHeight() const;
    void setSelected(const IndexPath& indexPath, bool selected, bool animated);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = automaticDimension;
    double estimatedRowHeight_ = automaticDimension;
    double sectionHeaderHeight_ = automaticDimension;
    double sectionFooterHeight_ = automaticDimension;
    double estimatedSectionHeaderHeight_ = automaticDimension;
    double estimatedSectionFooterHeight_ = automaticDimension;

    ReusePool<TableViewCell> cells_;
    ReusePool<TableViewHeaderFooterView> headerFooters_;
    ListSlots slots_;
    double lastTopInset_ = 0;
    bool loaded_ = false;
    int updateDepth_ = 0;

    std::set<IndexPath> selected_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;

    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;
    TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::singleLine;
    std::optional<Color> separatorColor_;
    EdgeInsets separatorInset_{0, 16, 0, 0};
    std::shared_ptr<RefreshControl> refreshControl_;
    std::shared_ptr<View> backgroundView_;
};

using TableViewPtr = std::shared_ptr<TableView>;

} // namespace ui
