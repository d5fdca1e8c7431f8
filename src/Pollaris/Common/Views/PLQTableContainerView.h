#pragma once

#include "Pollaris/Common/Views/PLQStepView.h"
#include "foundation/NotificationCenter.h"
#include "ui/GestureRecognizer.h"
#include "ui/GestureRecognizers.h"
#include "ui/TableView.h"

#include <memory>
#include <vector>

namespace pollaris {

class PLQTableContainerView;

// Lets the owners of a table page ask which row's input holds the keyboard.
class PLQTableContainerViewDelegate {
public:
    virtual ~PLQTableContainerViewDelegate() = default;
    virtual std::shared_ptr<ui::TableViewCell>
    currentFirstResponderCellForTableContainerView(PLQTableContainerView& tableContainerView) = 0;
};

// The table page of the question, form and table screens: the header scrolls with the rows as the table's header
// view, the footer is pinned to the bottom or scrolls after the last row, and a tap off the rows ends editing.
class PLQTableContainerView : public fnd::Subclass<PLQTableContainerView, PLQStepView>,
                              public ui::GestureRecognizerDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQTableContainerView>& builder) { builder.name("PLQTableContainerView"); }
    // A grouped table with the footer pinned.
    static std::shared_ptr<PLQTableContainerView> create();
    static std::shared_ptr<PLQTableContainerView> initWithStyle(ui::TableViewStyle style, bool pinNavigationContainer);
    using Subclass::Subclass;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    std::shared_ptr<ui::View> tapOffView() const { return tapOffView_.lock(); }
    void setTapOffView(const std::shared_ptr<ui::View>& view);
    std::shared_ptr<PLQTableContainerViewDelegate> tableContainerDelegate() const {
        return tableContainerDelegate_.lock();
    }
    void setTableContainerDelegate(const std::shared_ptr<PLQTableContainerViewDelegate>& delegate) {
        tableContainerDelegate_ = delegate;
    }
    // The footer view that holds a scrolling navigation footer; none while it is pinned.
    const std::shared_ptr<ui::View>& footerView() const { return footerView_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapOffGestureRecognizer() const { return tapRecognizer_; }

    void sizeHeaderToFit();
    void resizeFooterToFit();
    // As a screen is about to appear: header and footer sized, laid out at once, rows reloaded.
    void prepareForAppearance();
    // After a layout pass of the screen, only for a new width: sizing asks for another pass, so sizing on every pass
    // would never settle.
    void sizeHeaderAndFooterForNewWidth();
    void scrollCellVisible(const std::shared_ptr<ui::TableViewCell>& cell, bool animated);
    // Scrolls the table as little as shows the footer's buttons above any bar over its bottom. The footer's padding
    // and the slack under it may stay out of sight, so a page that fits keeps its header where it is, clear of the
    // navigation bar. Nothing happens without a table footer view.
    void scrollFooterButtonsVisible(bool animated);
    // Whether the rows and buttons fit the page, so that only the footer's slack (or a keyboard's inset) scrolls.
    bool pageFits() const { return pageFits_; }
    // A page that fits goes back to its top, so that a scroll made while a keyboard was up does not leave its
    // header under the navigation bar.
    void scrollToTopWhenPageFits(bool animated);
    // The part of the container the keyboard's end frame covers.
    ui::Size keyboardIntersectionSizeFromNotification(const fnd::Notification& notification);
    bool viewHasFirstResponderOrTableViewCellContainingPoint(const std::shared_ptr<ui::View>& view, ui::Point point);

    bool gestureRecognizerShouldReceive(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    void tapOffAction(ui::GestureRecognizer& recognizer);

    void placeNavigationContainerView() override;
    void stepContentViewImageChanged(const fnd::Notification& notification) override;
    void layoutSubviews() override;

    void updateTableViewTopConstraint();
    void updateTableViewBottomConstraint();

protected:
    void init_PLQTableContainerView(ui::TableViewStyle style, bool pinNavigationContainer);

private:
    double uncoveredBottomBarHeight() const;
    void setupTableViewWithStyle(ui::TableViewStyle style);
    void setupFooterView();
    void removeFooterView();
    void addStepContentView();
    void setupTableViewConstraints();
    ui::LayoutConstraintPtr makeTableViewTopConstraint();
    ui::LayoutConstraintPtr makeTableViewBottomConstraint();
    void setupNavigationContainerViewConstraints();
    std::shared_ptr<ui::TapGestureRecognizer> makeTapOffRecognizer();

    std::shared_ptr<ui::TableView> tableView_;
    std::weak_ptr<ui::View> tapOffView_;
    std::weak_ptr<PLQTableContainerViewDelegate> tableContainerDelegate_;
    std::shared_ptr<ui::View> footerView_;
    std::vector<ui::LayoutConstraintPtr> navigationFooterConstraints_;
    ui::LayoutConstraintPtr tableViewTopConstraint_, tableViewBottomConstraint_, footerBottomConstraint_;
    std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    double sizedWidth_ = -1;
    // The footer view took the free height under the rows: the page fits.
    bool pageFits_ = false;
};

} // namespace pollaris
