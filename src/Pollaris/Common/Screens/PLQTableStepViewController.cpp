/*
 * Shows a step as a table page and passes the table's questions about sections, rows, headers and
 * cells on to the step. stepDidChange tears the previous page down and builds container, table,
 * header and footer anew; the appearance and layout callbacks then size the page and reload its
 * rows. Container, table and footer are null while there is no step, so code that can run at such
 * a time checks them first. Scrolling and layout both lead to updateEffectViewStylingAndAnimate,
 * which shows or hides the footer's effect view.
 */
#include "Pollaris/Common/Screens/PLQTableStepViewController.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "foundation/Exception.h"
#include "ui/Accessibility.h"

namespace pollaris {

namespace {
constexpr int tableStepEstimatedRowHeightMetric = 23;
constexpr double tableStepEstimatedSectionHeaderHeight = 30;
} // namespace

// A null step gives null as well, since dynamic_cast passes null through; the table callbacks test
// for it before they use the source.
PLQTableStepSource* PLQTableStepViewController::tableStep() const {
    return dynamic_cast<PLQTableStepSource*>(step().get());
}

// The caller must know that the step is set and is a PLQTableStep; stepDidChange returns on a null
// step before it calls this.
PLQTableStep& PLQTableStepViewController::tableStepRef() const {
    return static_cast<PLQTableStep&>(*step());
}

long PLQTableStepViewController::numSections() const {
    auto* source = tableStep();
    long sections = source ? long(source->numberOfSections()) : 0;
    // A missing source and a source with 0 sections both count as one section; without a source,
    // numberOfRows gives that section 0 rows.
    return sections != 0 ? sections : 1;
}

ui::TableViewStyle PLQTableStepViewController::tableViewStyle() const {
    auto* source = tableStep();
    if (auto style = source ? source->customTableViewStyle() : std::nullopt) {
        return *style;
    }
    return numSections() > 1 ? ui::TableViewStyle::grouped : ui::TableViewStyle::plain;
}

void PLQTableStepViewController::stepDidChange() {
    PLQStepViewController::stepDidChange();
    const auto& root = view();
    tableViewBackgroundColor_ = PLQNeedWideScreenDesign(root) ? ui::Color::clear() : PLQColor(PLQBackgroundColorKey);

    if (tableContainer_) {
        tableContainer_->removeFromSuperview();
        tableContainer_ = nullptr;
    }
    // The old table may outlive this reference, so it is cut off from the controller first and can
    // no longer ask it for rows that belong to the new step.
    if (tableView_) {
        tableView_->setDelegate(nullptr);
        tableView_->setDataSource(nullptr);
        tableView_ = nullptr;
    }
    headerView_ = nullptr;
    // Cleared before the null check, so that without a step the button setters find no footer and
    // skip it.
    setNavigationFooterView(nullptr);
    if (!step()) {
        return;
    }
    auto& step = tableStepRef();
    auto self = std::static_pointer_cast<PLQTableStepViewController>(shared_from_this());

    tableContainer_ = PLQTableContainerView::initWithStyle(tableViewStyle(), step.pinNavigationContainer);
    tableContainer_->setDelegate(self);
    // This class does not list the container delegate among its own bases, so the cast succeeds
    // only for an object that gets it elsewhere in its hierarchy; otherwise none is set.
    if (auto delegate = std::dynamic_pointer_cast<PLQTableContainerViewDelegate>(self)) {
        tableContainer_->setTableContainerDelegate(delegate);
    }
    // The container has to be in the root view before setupConstraints ties their edges together,
    // because constraints can only be activated between views with a common ancestor.
    root->addSubview(tableContainer_);
    tableContainer_->setTapOffView(root);

    tableView_ = tableContainer_->tableView();
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setRowHeight(ui::TableView::automaticDimension);
    tableView_->setSectionHeaderHeight(ui::TableView::automaticDimension);
    tableView_->setEstimatedRowHeight(PLQGetMetricForWindow(tableStepEstimatedRowHeightMetric, root->window()));
    // One section gives an estimate of 0, two or more give 30.
    tableView_->setEstimatedSectionHeaderHeight(numSections() >= 2 ? tableStepEstimatedSectionHeaderHeight : 0);
    tableView_->setAllowsSelection(step.allowsSelection);
    tableView_->setSeparatorColor(
        step.bulletType == PLQTableStepBulletType::none ? std::optional<ui::Color>(ui::Color::clear()) : std::nullopt);
    tableView_->setBackgroundColor(tableViewBackgroundColor_);
    tableView_->setAlwaysBounceVertical(false);

    headerView_ = tableContainer_->stepContentView();
    headerView_->setUseExtendedPadding(step.useExtendedPadding);
    headerView_->setStepTitle(step.title);
    headerView_->setStepText(step.text);
    headerView_->setBodyItems(step.bodyItems);
    headerView_->setStepTopContentImage(step.image);
    headerView_->setAuxiliaryImage(step.auxiliaryImage());
    headerView_->setTitleIconImage(step.iconImage);
    headerView_->setStepHeaderTextAlignment(step.headerTextAlignment);
    tableContainer_->setStepTopContentImageContentMode(step.imageContentMode);

    // The footer belongs to the container and has to be handed over before navigationFooterView()
    // is read below. It is new, so it needs the button items that were set before it existed.
    setNavigationFooterView(tableContainer_->navigationFooterView());
    const auto& footer = navigationFooterView();
    footer->setSkipButtonItem(skipButtonItem());
    footer->setContinueEnabled(continueButtonEnabled());
    footer->setContinueButtonItem(continueButtonItem());
    footer->setOptional(step.optional);
    footer->setUseExtendedPadding(step.useExtendedPadding);

    setupConstraints();
    // The basic cell first, so that a step registering its own classes may also take over its identifier.
    tableView_->registerCellClass<ui::TableViewCell>(PLQBasicCellReuseIdentifier);
    step.registerCellsForTableView(*tableView_);
    // Only a pinned footer keeps its styling.
    if (!step.pinNavigationContainer) {
        footer->removeStyling();
    }
}

void PLQTableStepViewController::setupConstraints() {
    // The old constraints may belong to a container that stepDidChange has removed, so they are
    // switched off before the list is replaced; on the first call the list is empty.
    // tableContainer_ must be set by now.
    ui::LayoutConstraint::deactivate(constraints_);
    const auto& root = view();
    tableContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    constraints_ = {tableContainer_->topAnchor().constraintEqualTo(root->topAnchor()),
                    tableContainer_->leftAnchor().constraintEqualTo(root->leftAnchor()),
                    tableContainer_->rightAnchor().constraintEqualTo(root->rightAnchor()),
                    tableContainer_->bottomAnchor().constraintEqualTo(root->bottomAnchor())};
    ui::LayoutConstraint::activate(constraints_);
}

void PLQTableStepViewController::updateButtonStates() {
    if (const auto& footer = navigationFooterView()) {
        footer->setContinueEnabled(continueButtonEnabled());
    }
}

void PLQTableStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    // stepDidChange reads continueButtonItem() for each new footer, so the base must get the item
    // as well as the current footer. It is passed on by copy here because the footer takes it by
    // move.
    PLQStepViewController::setContinueButtonItem(item);
    if (const auto& footer = navigationFooterView()) {
        footer->setContinueButtonItem(std::move(item));
    }
    updateButtonStates();
}

void PLQTableStepViewController::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    PLQStepViewController::setSkipButtonItem(item);
    if (const auto& footer = navigationFooterView()) {
        footer->setSkipButtonItem(std::move(item));
    }
    updateButtonStates();
}

// --- Appearance

void PLQTableStepViewController::viewWillAppear(bool animated) {
    PLQStepViewController::viewWillAppear(animated);
    if (tableContainer_) {
        tableContainer_->sizeHeaderToFit();
        tableContainer_->resizeFooterToFit();
    }
    if (tableView_) {
        tableView_->reloadData();
    }
}

void PLQTableStepViewController::viewDidAppear(bool animated) {
    PLQStepViewController::viewDidAppear(animated);
    ui::accessibility::post(ui::AccessibilityNotification::screenChanged);
}

void PLQTableStepViewController::viewDidLayoutSubviews() {
    PLQStepViewController::viewDidLayoutSubviews();
    if (!tableContainer_) {
        return;
    }
    // The order matters: the header's height shifts the rows, and the last call compares the
    // content height with the footer's frame, which are up to date only after the container has
    // been laid out.
    tableContainer_->sizeHeaderToFit();
    tableContainer_->layoutSubviews();
    updateEffectViewStylingAndAnimate(false);
}

void PLQTableStepViewController::updateEffectViewStylingAndAnimate(bool animated) {
    const auto& footer = navigationFooterView();
    if (!footer || !tableView_) {
        return;
    }
    double current = footer->effectViewOpacity();
    // Content height minus offset is where the last row ends on screen. With a height of 900 and
    // the footer's top at 600, an offset of 300 gives 600 and the effect view stays visible; at
    // 301 the content ends at 599, above the footer, and the effect view is hidden.
    double target = tableView_->contentSize().height - tableView_->contentOffset().y < footer->frame().minY()
                        ? PLQEffectViewOpacityHidden
                        : PLQEffectViewOpacityVisible;
    // Scrolling leads here again and again; leaving when the target is already reached avoids
    // setting the same opacity each time.
    if (target == current) {
        return;
    }
    // Fading out is animated; coming back is immediate.
    footer->setStylingOpacity(target, animated && current != PLQEffectViewOpacityHidden);
}

// --- Rows

long PLQTableStepViewController::numberOfSections(ui::TableView&) {
    return numSections();
}

long PLQTableStepViewController::numberOfRows(ui::TableView&, long section) {
    auto* source = tableStep();
    return source ? long(source->numberOfRowsInSection(section)) : 0;
}

std::shared_ptr<ui::TableViewCell> PLQTableStepViewController::cellForRow(ui::TableView& tableView,
                                                                          const ui::IndexPath& indexPath) {
    auto* source = tableStep();
    // The other table callbacks can answer with an empty value when there is no source, but this
    // one has to return a cell, so it raises.
    if (!source) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument, "self.tableStep cannot be nil.");
    }
    std::string identifier = PLQBasicCellReuseIdentifier;
    // A step that provides identifiers must name one for each row and have its class registered in
    // registerCellsForTableView. The rows of other steps share the basic cell.
    if (source->providesReuseIdentifiers()) {
        auto named = source->reuseIdentifierForRowAtIndexPath(indexPath);
        if (!named) {
            fnd::Exception::raise(fnd::ExceptionName::invalidArgument, "reuseIdentifier cannot be nil.");
        }
        identifier = *named;
    }
    auto cell = tableView.dequeueReusableCell(identifier, indexPath);
    source->configureCell(*cell, indexPath, tableView);
    // Runs after configureCell, so the clear background replaces a colour the step gave to a basic
    // cell. A step that names the basic identifier itself is treated alike.
    if (identifier == PLQBasicCellReuseIdentifier) {
        cell->setBackgroundColor(ui::Color::clear());
    }
    return cell;
}

std::optional<std::string> PLQTableStepViewController::titleForHeader(ui::TableView& tableView, long section) {
    auto* source = tableStep();
    return source ? source->titleForHeaderInSection(section, tableView) : std::nullopt;
}

std::shared_ptr<ui::View> PLQTableStepViewController::viewForHeader(ui::TableView& tableView, long section) {
    auto* source = tableStep();
    return source ? source->viewForHeaderInSection(section, tableView) : nullptr;
}

void PLQTableStepViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell&,
                                                 const ui::IndexPath& indexPath) {
    auto visible = tableView.indexPathsForVisibleRows();
    // Once the last row has its height the footer is sized again.
    if (!visible.empty() && visible.back() == indexPath) {
        // The layout pass requested here reaches viewDidLayoutSubviews, which also checks the
        // effect view against the new content height.
        view()->setNeedsLayout();
    }
}

void PLQTableStepViewController::scrollViewDidScroll(ui::ScrollView&) {
    // A scroll may fade the effect view out, while the layout pass passes false and changes it at
    // once.
    updateEffectViewStylingAndAnimate(true);
}

} // namespace pollaris
