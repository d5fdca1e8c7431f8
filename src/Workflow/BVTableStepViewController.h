/*
 * Shows the items of a table step as rows of a single section and acts as data source and delegate
 * of that table. The table is created with the screen, configured and pinned to the view's edges
 * when the view loads, and reloaded on every appearance. Row counts, cell identifiers and cell
 * contents come from the step, so the screen keeps no copy of the items. The step's cells must be
 * registered before the table asks for one, which the setup in viewDidLoad takes care of.
 */
#pragma once

#include "Workflow/BVStepViewController.h"
#include "Workflow/TableStep.h"
#include "ui/LayoutConstraint.h"
#include "ui/TableView.h"

#include <limits>
#include <memory>
#include <optional>

namespace brivant {

// A table step in a table that fills the screen (under the bars too), with the footer as the table's footer when
// the step asks for it. Data source and delegate of its table; the hooks are there to override.
template <class StepT>
class BVTableStepViewController : public BVStepViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    // The smallest positive height: 0 would give the table's default height.
    static constexpr double noHeight = std::numeric_limits<double>::denorm_min();

    // The step must not be null, since its style is read here to create the table. It is copied
    // into the base rather than moved, because the second initializer still needs it.
    explicit BVTableStepViewController(std::shared_ptr<StepT> tableStep)
        : BVStepViewController(tableStep), tableView_(ui::TableView::create(ui::Rect{}, tableStep->style())) {}

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // A screen is only made with a step of its type.
    virtual std::shared_ptr<StepT> tableStep() const { return std::dynamic_pointer_cast<StepT>(bvStep()); }

    void viewDidLoad() override {
        BVStepViewController::viewDidLoad();
        setUpTableView();
        setUpTableConstraints();
    }

    void viewWillAppear(bool animated) override {
        BVStepViewController::viewWillAppear(animated);
        // Rows are read again from the step, so changes made to it while another screen was in
        // front show up on return.
        tableView_->reloadData();
    }

    long numberOfSections(ui::TableView& tableView) override {
        (void)tableView;
        return 1;
    }
    long numberOfRows(ui::TableView& tableView, long section) override {
        (void)tableView, (void)section;
        auto step = tableStep();
        // With no step there are no rows, so cellForRow, which uses the step unchecked, is not
        // asked for any.
        return step ? static_cast<long>(step->items().size()) : 0;
    }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
        auto step = tableStep();
        // The identifier has to be one that registerTableCells registered, as the table can only
        // supply cells for identifiers it knows.
        auto cell = tableView.dequeueReusableCell(step->reuseIdentifierForTableRow(indexPath), indexPath);
        step->configureTableCell(*cell, indexPath, *tableView_);
        return cell;
    }
    // Only flashes the selection; subclasses say what a selection means.
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
        tableView.deselectRow(indexPath, true);
    }
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override {
        (void)tableView, (void)cell, (void)indexPath;
    }
    void didEndDisplayingCell(ui::TableView& tableView, ui::TableViewCell& cell,
                              const ui::IndexPath& indexPath) override {
        (void)tableView, (void)cell, (void)indexPath;
    }
    std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, long section) override {
        (void)tableView, (void)section;
        return nullptr;
    }
    // Goes together with the null view above: a subclass that returns a header view must also
    // override this height, or the header stays practically invisible. The footer pair below works
    // the same way.
    std::optional<double> heightForHeader(ui::TableView& tableView, long section) override {
        (void)tableView, (void)section;
        return noHeight;
    }
    std::shared_ptr<ui::View> viewForFooter(ui::TableView& tableView, long section) override {
        (void)tableView, (void)section;
        return nullptr;
    }
    std::optional<double> heightForFooter(ui::TableView& tableView, long section) override {
        (void)tableView, (void)section;
        return noHeight;
    }

protected:
    // Runs before setUpTableConstraints, which relies on the table already being in the view. An
    // override should call this one or do the same work itself: data source, delegate, cell
    // registration and adding the table.
    virtual void setUpTableView() {
        setExtendedLayoutIncludesOpaqueBars(true);
        tableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        tableView_->setBackgroundColor(stepTheme()->primaryBackgroundColor());
        tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::none);
        tableView_->setKeyboardDismissMode(ui::KeyboardDismissMode::interactive);
        // Needs the screen to be owned by a shared_ptr already, which is why this happens on
        // loading and not in the constructor. The cast recovers this class, and with it the two
        // table interfaces, from the base pointer.
        auto self = std::dynamic_pointer_cast<BVTableStepViewController>(shared_from_this());
        tableView_->setDataSource(self);
        tableView_->setDelegate(self);
        if (auto step = tableStep()) {
            step->registerTableCells(*tableView_);
        }
        view()->addSubview(tableView_);
        auto step = tableStep();
        if (step && step->hasNavigationFooterInTableFooter()) {
            auto footer = navigationFooterView();
            // A table places its footer view by frame, not by constraints. navigationFooterView
            // turns this translation off for a footer it creates, so it is turned on again here.
            footer->setTranslatesAutoresizingMaskIntoConstraints(true);
            footer->setAutoresizingMask(ui::AutoresizingMask::flexibleWidth);
            // The width is only that of the view at loading time; the flexible width mask lets it
            // follow later size changes, while the height stays fixed.
            footer->setFrame(ui::Rect(0, 0, view()->bounds().size.width, NavigationFooterView::shownHeight));
            tableView_->setTableFooterView(footer);
        } else {
            // Also keeps separators from running on below the last row.
            tableView_->setTableFooterView(std::make_shared<ui::View>());
        }
    }

    // Pins to the root view's own edges, not to its safe area. Both views must share a hierarchy
    // before constraints between them are activated, so the table has to be added first.
    virtual void setUpTableConstraints() {
        const auto& root = view();
        ui::LayoutConstraint::activate({
            tableView_->topAnchor().constraintEqualTo(root->topAnchor()),
            tableView_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
            tableView_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
            tableView_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        });
    }

private:
    const std::shared_ptr<ui::TableView> tableView_;
};

} // namespace brivant
