#pragma once

#include "Pollaris/Common/Model/PLQTableStep.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Views/PLQTableContainerView.h"
#include "ui/TableView.h"

#include <memory>
#include <vector>

namespace pollaris {

// The screen of a table step: the step fills and configures the rows of a table page whose header is the step's
// title, text, images and body items; the footer is pinned under the table or follows the last row, as the step
// asks. Continue is always enabled and the result is the base's step result.
class PLQTableStepViewController : public fnd::Subclass<PLQTableStepViewController, PLQStepViewController>,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQTableStepViewController>& builder) {
        builder.name("PLQTableStepViewController");
    }

    // The step when it is a table step source.
    PLQTableStepSource* tableStep() const;
    // The step as a table step, without a check.
    PLQTableStep& tableStepRef() const;
    ui::TableViewStyle tableViewStyle() const;
    const std::shared_ptr<PLQTableContainerView>& tableContainer() const { return tableContainer_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<PLQStepContentView>& headerView() const { return headerView_; }

    bool continueButtonEnabled() const { return true; }
    void updateButtonStates();
    long numSections() const;
    void setupConstraints();
    void updateEffectViewStylingAndAnimate(bool animated);

    void stepDidChange() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;

    long numberOfSections(ui::TableView& tableView) override;
    long numberOfRows(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<std::string> titleForHeader(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, long section) override;
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

private:
    std::shared_ptr<PLQTableContainerView> tableContainer_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<PLQStepContentView> headerView_;
    std::optional<ui::Color> tableViewBackgroundColor_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
};

} // namespace pollaris
