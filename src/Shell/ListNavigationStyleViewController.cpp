/*
 * Shows the workflows as table rows and opens the tapped one. The theme colours the bar and the
 * cells, the workflow array supplies both row count and row content, and each tap is packed into a
 * presentation for the inherited presenting code. Appearing triggers the initial workflow, if one
 * is still waiting, and shakes are passed to the delegate.
 */
#include "Shell/ListNavigationStyleViewController.h"

#include "Components/NavigationBarHelpers.h"
#include "ui/Event.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <utility>

namespace brivant {

ListNavigationStyleViewController::ListNavigationStyleViewController(
    std::shared_ptr<Session> session, WorkflowFactories workflows, std::optional<WorkflowPresentation> initialWorkflow,
    std::shared_ptr<Theme> theme, WorkflowScreenFactory factory)
    : Subclass(ui::TableViewStyle::insetGrouped), session_(std::move(session)), workflows_(std::move(workflows)),
      theme_(std::move(theme)), initialWorkflow_(std::move(initialWorkflow)), factory_(std::move(factory)) {}

void ListNavigationStyleViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    view()->setBackgroundColor(theme_->groupedBackgroundColor());
    configureNavBarAsDefaultGrouped(*this, *theme_, false);
    // Must happen before the first cell is asked for, because cellForRow dequeues by this same
    // identifier.
    tableView()->registerCellClass<ui::TableViewCell>(cellIdentifier);
}

void ListNavigationStyleViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    // The whole navigation controller is hidden, bar included, and this happens before the list
    // becomes visible. Outside a navigation controller the argument is null and nothing is hidden.
    presentInitialWorkflow(navigationController());
}

void ListNavigationStyleViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    Subclass::traitCollectionDidChange(previous);
    // The bar is configured again because a trait change, such as a switch to dark mode, can alter
    // how the theme's colours look.
    configureNavBarAsDefaultGrouped(*this, *theme_, false);
}

ui::StatusBarStyle ListNavigationStyleViewController::preferredStatusBarStyle() const {
    // Derived from the bar's colour rather than the table's, because the status bar lies over the
    // navigation bar.
    return statusBarStyleOverBar(theme_->groupedNavBarBackgroundColor());
}

void ListNavigationStyleViewController::motionEnded(ui::EventSubtype motion, const ui::Event& event) {
    (void)event;
    if (motion != ui::EventSubtype::motionShake) {
        return;
    }
    // The locked pointer keeps the delegate alive for the length of the call; with no delegate the
    // shake is dropped.
    if (auto listener = delegate()) {
        listener->listNavigationStyleViewControllerDidShake(*this);
    }
}

long ListNavigationStyleViewController::numberOfSections(ui::TableView& tableView) {
    (void)tableView;
    return 1;
}

long ListNavigationStyleViewController::numberOfRows(ui::TableView& tableView, long section) {
    (void)tableView, (void)section;
    // Row indices match positions in the array: three workflows give rows 0 to 2, which cellForRow
    // and didSelectRow look up directly.
    return static_cast<long>(workflows_.size());
}

std::shared_ptr<ui::TableViewCell> ListNavigationStyleViewController::cellForRow(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
    // A reused cell can still carry another row's content, so text, image and colour are set on
    // every pass.
    auto cell = tableView.dequeueReusableCell(cellIdentifier, indexPath);
    const auto& workflow = workflows_.at(static_cast<std::size_t>(indexPath.row));
    cell->setBackgroundColor(theme_->groupedCellBackgroundColor());
    // A long name wraps inside the row, and the symbol keeps its size beside it.
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setText(workflow->title());
    cell->imageView()->setContentCompressionResistancePriority(ui::LayoutPriority::required,
                                                               ui::LayoutAxis::horizontal);
    cell->imageView()->setImage(workflowSymbolImage(*workflow));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::disclosureIndicator);
    return cell;
}

std::optional<double> ListNavigationStyleViewController::heightForHeader(ui::TableView& tableView, long section) {
    (void)tableView, (void)section;
    return 15;
}

std::shared_ptr<ui::View> ListNavigationStyleViewController::viewForHeader(ui::TableView& tableView, long section) {
    (void)tableView, (void)section;
    // An empty view fills the header, leaving its 15 points as a plain gap above the rows.
    return ui::View::create();
}

void ListNavigationStyleViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Deselecting first clears the highlight even when the factory then builds no screen and
    // nothing is presented.
    tableView.deselectRow(indexPath, true);
    WorkflowPresentation presentation;
    presentation.workflow = workflows_.at(static_cast<std::size_t>(indexPath.row));
    // Every workflow opened from the list gets this same session object, not one of its own.
    presentation.session = session_;
    presentation.animated = true;
    presentation.transitionStyle = ui::ModalTransitionStyle::coverVertical;
    presentation.isDiscardable = true;
    presentation.shouldDismiss = true;
    presentWorkflow(presentation);
}

} // namespace brivant
