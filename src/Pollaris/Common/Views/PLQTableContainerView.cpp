/*
 * Lays out a page as one table, with the step content as its header and the navigation footer
 * either pinned below the table or placed in the table's footer view. Set-up builds the table,
 * then its constraints, then the footer's place, and last the tap recognizer, each step using the
 * views made before it. Layout passes then size the footer view from the table's content and renew
 * the table's bottom constraint, leaving unchanged values alone so that the passes settle.
 * `resizeFooterToFit()` also records in `pageFits_` whether the page fits, which decides whether
 * `scrollToTopWhenPageFits()` does anything.
 */
#include "Pollaris/Common/Views/PLQTableContainerView.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "ui/KeyboardNotifications.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pollaris {

std::shared_ptr<PLQTableContainerView> PLQTableContainerView::create() {
    return initWithStyle(ui::TableViewStyle::grouped, true);
}

std::shared_ptr<PLQTableContainerView> PLQTableContainerView::initWithStyle(ui::TableViewStyle style,
                                                                            bool pinNavigationContainer) {
    auto view = std::make_shared<PLQTableContainerView>();
    // Set-up runs after `make_shared` because it calls `shared_from_this()`, which has no owner to
    // return while the constructor runs.
    view->init_PLQTableContainerView(style, pinNavigationContainer);
    return view;
}

void PLQTableContainerView::init_PLQTableContainerView(ui::TableViewStyle style, bool pinNavigationContainer) {
    init_PLQStepView();
    setupTableViewWithStyle(style);
    // The same object under its base type: `scrollCellVisible()` works through `scrollView_`.
    scrollView_ = tableView_;
    // Must be set before `placeNavigationContainerView()`, which picks the footer's parent and
    // constraints by it.
    isNavigationContainerScrollable_ = !pinNavigationContainer;
    addStepContentView();
    setupTableViewConstraints();
    placeNavigationContainerView();
    tapRecognizer_ = makeTapOffRecognizer();
    tableView_->addGestureRecognizer(tapRecognizer_);
}

void PLQTableContainerView::setupTableViewWithStyle(ui::TableViewStyle style) {
    // A second call keeps the existing table, and the style passed then has no effect.
    if (tableView_) {
        return;
    }
    tableView_ = ui::TableView::create({}, style);
    tableView_->setBackgroundColor(PLQColor(PLQBackgroundColorKey));
    tableView_->setAllowsSelection(true);
    tableView_->setKeyboardDismissMode(ui::KeyboardDismissMode::interactive);
    tableView_->setPreservesSuperviewLayoutMargins(true);
    tableView_->setClipsToBounds(true);
    // Safe-area insets are not added to the content inset automatically, so
    // `uncoveredBottomBarHeight()` has to compare the two itself.
    tableView_->setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustmentBehavior::never);
    tableView_->setVerticalScrollIndicatorInsets(PLQScrollIndicatorInsetsForScrollView(tableView_));
    addSubview(tableView_);
    // Made for either mode; `placeNavigationContainerView()` takes it out again when the footer is
    // pinned.
    setupFooterView();
}

void PLQTableContainerView::setupFooterView() {
    if (footerView_) {
        return;
    }
    footerView_ = ui::View::create();
    footerView_->setLayoutMargins({});
    tableView_->setTableFooterView(footerView_);
}

void PLQTableContainerView::removeFooterView() {
    if (footerView_) {
        footerView_->removeFromSuperview();
        footerView_ = nullptr;
    }
    // Cleared even when `footerView_` was already null, so a pinned page leaves no footer view in
    // the table.
    tableView_->setTableFooterView(nullptr);
}

void PLQTableContainerView::addStepContentView() {
    tableView_->setTableHeaderView(stepContentView_);
}

void PLQTableContainerView::setupTableViewConstraints() {
    tableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    stepContentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    tableViewTopConstraint_ = makeTableViewTopConstraint();
    // Activation needs the views in one hierarchy, so the table and header must have been added
    // before. The bottom edge is left out here because it depends on the footer's height;
    // `updateTableViewBottomConstraint()` supplies it.
    ui::LayoutConstraint::activate({tableViewTopConstraint_, tableView_->leftAnchor().constraintEqualTo(leftAnchor()),
                                    tableView_->rightAnchor().constraintEqualTo(rightAnchor()),
                                    stepContentView_->centerXAnchor().constraintEqualTo(tableView_->centerXAnchor()),
                                    stepContentView_->widthAnchor().constraintEqualTo(tableView_->widthAnchor())});
}

ui::LayoutConstraintPtr PLQTableContainerView::makeTableViewTopConstraint() {
    // With a top image the table starts at the container's own top edge, so the image can run up
    // behind the bars; without one it starts below the safe area.
    return stepTopContentImage_ ? tableView_->topAnchor().constraintEqualTo(topAnchor())
                                : tableView_->topAnchor().constraintEqualTo(safeAreaLayoutGuide()->topAnchor());
}

void PLQTableContainerView::updateTableViewTopConstraint() {
    // The old constraint goes first: both kinds active together would conflict whenever the safe
    // area has a top inset.
    if (tableViewTopConstraint_ && tableViewTopConstraint_->isActive()) {
        tableViewTopConstraint_->setActive(false);
    }
    tableViewTopConstraint_ = makeTableViewTopConstraint();
    tableViewTopConstraint_->setActive(true);
}

ui::LayoutConstraintPtr PLQTableContainerView::makeTableViewBottomConstraint() {
    // A negative constant lifts the table's bottom edge: above a pinned footer 80 points high it
    // is -80. A scrolling footer lies inside the table, which then reaches the container's bottom.
    double constant = isNavigationContainerScrollable_ ? 0 : -navigationFooterView_->frame().height();
    return tableView_->bottomAnchor().constraintEqualTo(bottomAnchor(), constant);
}

void PLQTableContainerView::updateTableViewBottomConstraint() {
    // Must stay the same formula as in `makeTableViewBottomConstraint()`; if the two differed, the
    // comparison below would fail on each pass and the constraint would be rebuilt each time.
    double constant = isNavigationContainerScrollable_ ? 0 : -navigationFooterView_->frame().height();
    // An unchanged constraint is kept: rebuilding it on every pass would ask for yet another pass.
    if (tableViewBottomConstraint_ && tableViewBottomConstraint_->isActive() &&
        tableViewBottomConstraint_->constant() == constant) {
        return;
    }
    if (tableViewBottomConstraint_) {
        tableViewBottomConstraint_->setActive(false);
    }
    tableViewBottomConstraint_ = makeTableViewBottomConstraint();
    tableViewBottomConstraint_->setActive(true);
}

void PLQTableContainerView::placeNavigationContainerView() {
    const auto& footer = navigationFooterView_;
    // The footer is taken from its former parent and loses its former constraints before it gets
    // new ones, so this can run again after `isNavigationContainerScrollable_` changes. It must be
    // in its new parent before the constraints are activated.
    footer->removeFromSuperview();
    ui::LayoutConstraint::deactivate(navigationFooterConstraints_);
    navigationFooterConstraints_.clear();
    // Otherwise `resizeFooterToFit()` could go on adjusting a constraint of the previous
    // arrangement.
    footerBottomConstraint_ = nullptr;
    if (!isNavigationContainerScrollable_) {
        removeFooterView();
        addSubview(footer);
    } else {
        setupFooterView();
        footerView_->addSubview(footer);
    }
    setupNavigationContainerViewConstraints();
    updateTableViewBottomConstraint();
}

void PLQTableContainerView::setupNavigationContainerViewConstraints() {
    const auto& footer = navigationFooterView_;
    footer->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (!isNavigationContainerScrollable_) {
        navigationFooterConstraints_ = {footer->leftAnchor().constraintEqualTo(leftAnchor()),
                                        footer->rightAnchor().constraintEqualTo(rightAnchor()),
                                        footer->bottomAnchor().constraintEqualTo(bottomAnchor())};
    } else {
        auto width = footer->widthAnchor().constraintEqualTo(footerView_->widthAnchor());
        // One below required, so the width gives way instead of conflicting with required
        // constraints while the footer view has no proper width.
        width->setPriority(ui::LayoutPriority(999));
        footerBottomConstraint_ = footer->bottomAnchor().constraintEqualTo(footerView_->bottomAnchor());
        // Just below the usual compression resistance of 750: when the footer view is too short,
        // as when collapsed to height 0, the bottom edge gives way before the buttons are
        // squashed.
        footerBottomConstraint_->setPriority(ui::LayoutPriority(749));
        // Without a horizontal position the footer would lie wherever the solver leaves it.
        navigationFooterConstraints_ = {width, footer->leftAnchor().constraintEqualTo(footerView_->leftAnchor()),
                                        footer->topAnchor().constraintGreaterThanOrEqualTo(footerView_->topAnchor()),
                                        footerBottomConstraint_};
    }
    ui::LayoutConstraint::activate(navigationFooterConstraints_);
}

void PLQTableContainerView::layoutSubviews() {
    // The base pass comes first because both steps below read the navigation footer's height.
    PLQStepView::layoutSubviews();
    resizeFooterToFit();
    updateTableViewBottomConstraint();
}

void PLQTableContainerView::prepareForAppearance() {
    // The header is sized before the footer, since the footer's free height is what the header and
    // rows leave over.
    sizeHeaderToFit();
    resizeFooterToFit();
    layoutIfNeeded();
    tableView_->reloadData();
}

void PLQTableContainerView::sizeHeaderAndFooterForNewWidth() {
    // `sizedWidth_` starts at -1, so the first call sizes. Content that changes at the same width
    // is not picked up here and needs a direct call to the sizing methods.
    if (bounds().width() == sizedWidth_) {
        return;
    }
    sizedWidth_ = bounds().width();
    sizeHeaderToFit();
    resizeFooterToFit();
}

void PLQTableContainerView::resizeFooterToFit() {
    const auto& footer = navigationFooterView_;
    // Measuring needs a table and a footer that already have a height. Until then, and also for a
    // pinned footer or just after a button press, the collapsing branch at the end runs instead.
    if (isNavigationContainerScrollable_ && tableView_->bounds().height() > 0 && footer->bounds().height() > 0 &&
        !footer->wasContinueOrSkipButtonJustPressed()) {
        double height = footer->bounds().height();
        // Measured in place rather than by taking the footer view out and putting it back, which would ask the
        // table for another layout pass on every pass.
        tableView_->layoutIfNeeded();
        const auto& current = tableView_->tableFooterView();
        // Everything above the footer view, the header included. The current footer's height is
        // taken out, or the footer's last size would count against its next one.
        double rows = tableView_->contentSize().height - (current ? current->frame().height() : 0);
        // The free height is measured from the visible part, and the footer keeps the bar's height under it, so
        // that after the last row of a long table it can still be scrolled out from under the bar.
        double covered = uncoveredBottomBarHeight();
        // With a table 700 high, a bar covering 50 and rows of 500, `free` is 170. A footer of 100
        // fits, the frame becomes 170 + 50 = 220, and the content ends 20 points past the table's
        // height. With rows of 600, `free` is 70, so the frame is 100 + 50 = 150 and the page
        // scrolls.
        double free = tableView_->bounds().height() - covered - rows + 20;
        pageFits_ = free >= height;
        ui::Rect frame(0, 0, tableView_->bounds().width(), (pageFits_ ? free : height) + covered);
        // Keeps the navigation footer above the strip that the bar covers.
        if (footerBottomConstraint_ && footerBottomConstraint_->constant() != -covered) {
            footerBottomConstraint_->setConstant(-covered);
        }
        // Sizes alone are compared, because the table moves the footer view's origin.
        if (footerView_->frame().size != frame.size) {
            footerView_->setFrame(frame);
        }
        if (current != footerView_) {
            tableView_->setTableFooterView(footerView_);
        }
        return;
    }
    pageFits_ = false;
    // Only the height collapses: the table places the footer's origin and width, and taking those back on every
    // pass would have the table place it again, round after round.
    if (footerView_ && footerView_->frame().height() != 0) {
        ui::Rect frame = footerView_->frame();
        frame.size.height = 0;
        footerView_->setFrame(frame);
    }
    // With a pinned footer `footerView_` is null, so this clears the table's footer view.
    if (tableView_->tableFooterView() != footerView_) {
        tableView_->setTableFooterView(footerView_);
    }
}

double PLQTableContainerView::uncoveredBottomBarHeight() const {
    // A bar over the table's bottom (a tab bar) that no content inset leaves room for.
    return std::max(0.0, tableView_->safeAreaInsets().bottom - tableView_->adjustedContentInset().bottom);
}

void PLQTableContainerView::scrollFooterButtonsVisible(bool animated) {
    const auto& footer = tableView_->tableFooterView();
    if (!footer) {
        return;
    }
    std::optional<ui::Rect> buttons;
    // Both are held as `ui::View` so that the braced list in the loop has one element type.
    const std::shared_ptr<ui::View> continueButton = navigationFooterView_->continueButton();
    const std::shared_ptr<ui::View> skipButton = navigationFooterView_->skipButton();
    for (const auto& button : {continueButton, skipButton}) {
        // A button outside the table's footer view, such as one in a pinned footer, cannot be
        // scrolled to and is passed over.
        if (!button || button->isHidden() || button->alpha() == 0 || !button->isDescendantOf(*footer)) {
            continue;
        }
        ui::Rect frame = button->convertTo(button->bounds(), tableView_);
        buttons = buttons ? buttons->unionWith(frame) : frame;
    }
    // Without a usable button the whole footer view is the target. The added height makes the
    // scroll go far enough to lift the target clear of the bar.
    ui::Rect target = buttons.value_or(footer->convertTo(footer->bounds(), tableView_));
    target.size.height += uncoveredBottomBarHeight();
    tableView_->scrollRectToVisible(target, animated);
}

void PLQTableContainerView::scrollToTopWhenPageFits(bool animated) {
    const auto offset = tableView_->contentOffset();
    // A negative offset, as while the table is pulled down, is left alone.
    if (pageFits_ && offset.y > 0) {
        tableView_->setContentOffset({offset.x, 0}, animated);
    }
}

void PLQTableContainerView::sizeHeaderToFit() {
    const auto& header = stepContentView_;
    // Before its first layout the header has no width, so the container's stands in. `min()` is
    // the smallest positive normal double, so this tests for a width above zero.
    double width =
        header->bounds().width() > std::numeric_limits<double>::min() ? header->bounds().width() : bounds().width();
    auto self = shared_from_this();
    double padding = header->useExtendedPadding() ? PLQStepContainerExtendedLeftRightPaddingForWindow(self)
                                                  : PLQStepContainerLeftRightPaddingForWindow(self);
    // The labels must know their wrapping width before the header is measured, or its height could
    // be worked out for other line breaks. A width of 390 with padding 16 leaves 358.
    width -= 2 * padding;
    for (const auto& label : {std::static_pointer_cast<ui::Label>(header->titleLabel()),
                              std::static_pointer_cast<ui::Label>(header->textLabel()),
                              std::static_pointer_cast<ui::Label>(header->detailTextLabel())}) {
        if (label) {
            label->setPreferredMaxLayoutWidth(width);
        }
    }
    double height = header->systemLayoutSizeFitting(ui::View::layoutFittingCompressedSize).height;
    header->setBounds({0, 0, header->bounds().width(), height});
}

void PLQTableContainerView::stepContentViewImageChanged(const fnd::Notification& notification) {
    PLQStepView::stepContentViewImageChanged(notification);
    // After the base call, so that the choice of top edge sees the image state it leaves behind.
    updateTableViewTopConstraint();
}

// --- Tap-off

std::shared_ptr<ui::TapGestureRecognizer> PLQTableContainerView::makeTapOffRecognizer() {
    auto recognizer = std::make_shared<ui::TapGestureRecognizer>();
    auto self = std::static_pointer_cast<PLQTableContainerView>(shared_from_this());
    // The container owns the recognizer, so a strong capture in its handler would keep both alive
    // for good.
    std::weak_ptr<PLQTableContainerView> weak = self;
    recognizer->addTarget(self, "tapOffAction:", [weak](ui::GestureRecognizer& sender) {
        if (auto container = weak.lock()) {
            container->tapOffAction(sender);
        }
    });
    recognizer->setDelegate(std::shared_ptr<ui::GestureRecognizerDelegate>(self));
    return recognizer;
}

void PLQTableContainerView::setTapOffView(const std::shared_ptr<ui::View>& view) {
    tapOffView_ = view;
    // The former recognizer is detached first, so that a tap is not handled from two views. A null
    // `view` puts the new one back on the table.
    if (tapRecognizer_) {
        if (auto carrier = tapRecognizer_->view()) {
            carrier->removeGestureRecognizer(tapRecognizer_);
        }
    }
    tapRecognizer_ = makeTapOffRecognizer();
    (view ? view : std::static_pointer_cast<ui::View>(tableView_))->addGestureRecognizer(tapRecognizer_);
}

bool PLQTableContainerView::gestureRecognizerShouldReceive(ui::GestureRecognizer&, const ui::Touch& touch) {
    // Refused touches stay with the cell or the active input, so that selecting a row does not
    // also end editing.
    return !viewHasFirstResponderOrTableViewCellContainingPoint(tableView_, touch.location(tableView_));
}

void PLQTableContainerView::tapOffAction(ui::GestureRecognizer& recognizer) {
    // Checked again when the tap is recognized, since the rows may have moved since the touch
    // began.
    if (!viewHasFirstResponderOrTableViewCellContainingPoint(tableView_, recognizer.location(tableView_))) {
        tableView_->endEditing(false);
    }
}

bool PLQTableContainerView::viewHasFirstResponderOrTableViewCellContainingPoint(const std::shared_ptr<ui::View>&,
                                                                                ui::Point point) {
    // The table is hit-tested at every call site, whatever view is named.
    for (auto view = tableView_->hitTest(point); view; view = view->superview()) {
        if (view->isFirstResponder() || std::dynamic_pointer_cast<ui::TableViewCell>(view)) {
            return true;
        }
    }
    return false;
}

// --- Scrolling and the keyboard

void PLQTableContainerView::scrollCellVisible(const std::shared_ptr<ui::TableViewCell>& cell, bool animated) {
    if (!cell) {
        return;
    }
    const auto& scroll = scrollView_;
    // The bottom inset, for instance one made for a keyboard, does not count as visible.
    double visibleHeight = scroll->bounds().height() - scroll->contentInset().bottom;
    ui::Rect visible(0, scroll->contentOffset().y, scroll->bounds().width(), visibleHeight);
    ui::Rect rect = cell->convertTo(cell->bounds(), scroll);
    double y = scroll->bounds().origin.y;
    if (!visible.contains(rect)) {
        // A cell taller than the visible part is centred, one above it is aligned to the top, and
        // another is aligned to the bottom. With 400 visible, a cell 100 high at 900 gives 900 -
        // (400 - 100) = 600.
        if (rect.height() > visible.height()) {
            y = rect.midY() - visibleHeight / 2;
        } else if (rect.minY() < visible.minY()) {
            y = rect.minY();
        } else {
            y = rect.minY() - (visible.height() - rect.height());
        }
        y = std::max(y, 0.0);
    }
    double margin = std::floor(0.75 * PLQGetMetricForWindow(24, window()));
    double above = rect.minY() - y;
    double below = (visibleHeight + y) - rect.maxY();
    // Leaves some room under the cell without pushing its top out of sight. In the example `above`
    // is 300 and `below` is 0, so a margin of 18 moves `y` from 600 to 618.
    if (above > 0 && below < margin) {
        y = std::max(y + std::min(above, margin - below), 0.0);
    }
    ui::Rect bounds = scroll->bounds();
    if (y == bounds.origin.y) {
        return;
    }
    bounds.origin.y = y;
    if (animated) {
        // The lambda copies the shared pointer, so the scroll view outlives this call even if the
        // container goes away.
        ui::View::animate(0.3, [scroll, bounds] { scroll->setBounds(bounds); });
    } else {
        scroll->setBounds(bounds);
    }
}

ui::Size PLQTableContainerView::keyboardIntersectionSizeFromNotification(const fnd::Notification& notification) {
    const auto* end = notification.userInfoValue<ui::Rect>(ui::KeyboardNotifications::frameEndUserInfoKey);
    if (!end) {
        return {};
    }
    // The end frame is not in the container's coordinates, so it is converted before intersecting.
    // In a container 800 high, a keyboard from 500 down to 836 covers 300. No overlap, like a
    // missing frame, gives an empty size.
    ui::Rect keyboard = convertFrom(*end, nullptr);
    ui::Rect overlap = bounds().intersection(keyboard);
    return overlap.isNull() ? ui::Size{} : overlap.size;
}

} // namespace pollaris
