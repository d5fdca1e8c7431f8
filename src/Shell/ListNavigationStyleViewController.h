/*
 * Declares the workflow list and the delegate that hears its shakes. The list gets its session,
 * workflows, theme and screen factory at construction and keeps them for life; only the delegate
 * and the pending initial workflow can change afterwards. It is both a table controller and a
 * presenter of workflows: the mixin reads the factory and the initial workflow through the
 * overrides here and presents on the list itself.
 */
#pragma once

#include "Configuration/Theme.h"
#include "Session/Session.h"
#include "Shell/LazyLoadWorkflowViewController.h"
#include "Workflow/WorkflowLookup.h"
#include "ui/TableViewController.h"

#include <memory>
#include <optional>

namespace brivant {

// Declared early because the delegate's callback takes the list by reference before the class is
// defined.
class ListNavigationStyleViewController;

// Hears the shakes that end on the list. Held weakly.
class ListNavigationStyleViewControllerDelegate {
public:
    virtual ~ListNavigationStyleViewControllerDelegate() = default;
    virtual void listNavigationStyleViewControllerDidShake(ListNavigationStyleViewController& viewController) = 0;
};

// The app's workflows as an inset-grouped table, one row each; a tap presents that workflow on the list's session.
// Main thread only.
class ListNavigationStyleViewController
    : public fnd::Subclass<ListNavigationStyleViewController, ui::TableViewController>,
      public PresentsInitialWorkflow {
public:
    static void describe(fnd::ClassBuilder<ListNavigationStyleViewController>& builder) {
        builder.name("ListNavigationStyleViewController");
    }

    // Shared by registration and dequeuing; the two must use the same string or no cell is found.
    static constexpr const char* cellIdentifier = "ListNavigationStyleCellIdentifier";

    ListNavigationStyleViewController(std::shared_ptr<Session> session, WorkflowFactories workflows,
                                      std::optional<WorkflowPresentation> initialWorkflow, std::shared_ptr<Theme> theme,
                                      WorkflowScreenFactory factory);

    // Null once the delegate has been destroyed or when none was set, so callers check the result.
    std::shared_ptr<ListNavigationStyleViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ListNavigationStyleViewControllerDelegate>& delegate) {
        delegate_ = delegate;
    }
    const std::shared_ptr<Session>& session() const { return session_; }
    const WorkflowFactories& workflows() const { return workflows_; }
    const std::shared_ptr<Theme>& theme() const { return theme_; }

    // --- PresentsInitialWorkflow
    const WorkflowScreenFactory& factory() const override { return factory_; }
    // Gives a reference to the stored value, which setInitialWorkflow overwrites; copy it before
    // setting if it is still needed.
    const std::optional<WorkflowPresentation>& initialWorkflow() const override { return initialWorkflow_; }
    void setInitialWorkflow(std::optional<WorkflowPresentation> presentation) override {
        initialWorkflow_ = std::move(presentation);
    }

    // --- The screen
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    ui::StatusBarStyle preferredStatusBarStyle() const override;
    // Motion events go to the first responder, so the list must be able to take that role for
    // motionEnded to hear a shake.
    bool canBecomeFirstResponder() const override { return true; }
    void motionEnded(ui::EventSubtype motion, const ui::Event& event) override;

    // --- The table
    long numberOfSections(ui::TableView& tableView) override;
    long numberOfRows(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView& tableView, long section) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    // Requires that a shared_ptr already owns the list, so it must not be called from the
    // constructor.
    std::shared_ptr<ui::ViewController> workflowPresenter() override { return shared_from_this(); }

private:
    // Weak, so a delegate that owns the list forms no ownership cycle with it.
    std::weak_ptr<ListNavigationStyleViewControllerDelegate> delegate_;
    const std::shared_ptr<Session> session_;
    // Constant, so row numbers keep pointing at the same workflows; showing a different set takes
    // a new list.
    const WorkflowFactories workflows_;
    const std::shared_ptr<Theme> theme_;
    // Empty once the initial workflow has been taken up, which is what keeps later appearances
    // from presenting it again.
    std::optional<WorkflowPresentation> initialWorkflow_;
    const WorkflowScreenFactory factory_;
};

} // namespace brivant
