/*
 * Adds a utility button to a step screen that lists other workflows, and lets the user pick one of
 * them. Both entry points read the ids from the screen itself, so nothing is kept between the two
 * calls. The button just carries the caller's target and action, and a picked workflow goes back
 * through the selection callback rather than being started here.
 */
#include "Workflow/HasSecondaryWorkflows.h"

#include "ui/AlertController.h"
#include "ui/Image.h"
#include "ui/PopoverPresentationController.h"

#include <algorithm>
#include <utility>

namespace brivant {

namespace {

// Null when the screen's dynamic type does not also derive from HasSecondaryWorkflows; callers
// then treat it as listing no ids.
const HasSecondaryWorkflows* secondaryWorkflowsOf(StepViewController& stepViewController) {
    return dynamic_cast<const HasSecondaryWorkflows*>(&stepViewController);
}

} // namespace

void PopoverAnchor::apply(ui::PopoverPresentationController& popover) const {
    if (const auto* item = std::get_if<BarButtonItem>(&value)) {
        popover.setBarButtonItem(item->barButtonItem);
    } else if (const auto* view = std::get_if<View>(&value)) {
        popover.setSourceView(view->view);
        popover.setSourceRect(view->rect);
    }
}

void configureSecondaryWorkflowsButton(StepViewController& stepViewController, const WorkflowFactories& workflows,
                                       const std::shared_ptr<void>& target, ui::Action action) {
    const auto* secondary = secondaryWorkflowsOf(stepViewController);
    auto ids = secondary ? secondary->secondaryWorkflowIDs() : std::vector<std::string>{};
    if (ids.empty()) {
        return;
    }
    std::shared_ptr<ui::Image> image;
    // The button shows a symbol only: its label names it for those who cannot see it.
    std::string label = "More";
    // The listed ids are counted, not the workflows found: two ids give the ellipsis even if just
    // one of them exists.
    if (ids.size() == 1) {
        if (auto workflow = firstWorkflowWithId(workflows, ids.front())) {
            image = workflowSymbolImage(*workflow);
            // The title replaces "More" only together with the workflow's own symbol, so label and
            // picture agree.
            if (image && workflow->title()) {
                label = *workflow->title();
            }
        }
    }
    if (!image) {
        image = ui::Image::systemNamed("ellipsis.circle");
    }
    auto item =
        ui::BarButtonItem::withImage(std::move(image), ui::BarButtonItem::Style::plain, std::move(action), target);
    item->setAccessibilityLabel(std::move(label));
    stepViewController.setUtilityButtonItem(std::move(item));
}

void showSecondaryWorkflows(StepViewController& stepViewController, const WorkflowFactories& workflows,
                            const PopoverAnchor& anchor,
                            std::function<void(const std::shared_ptr<const WorkflowFactory>&)> selection) {
    const auto* secondary = secondaryWorkflowsOf(stepViewController);
    auto ids = secondary ? secondary->secondaryWorkflowIDs() : std::vector<std::string>{};
    if (ids.empty()) {
        return;
    }
    WorkflowFactories kept;
    // Keeps the order of workflows, not of the ids, and drops null entries: ids {c, a} over
    // workflows a, b, c give a, c.
    std::copy_if(workflows.begin(), workflows.end(), std::back_inserter(kept), [&](const auto& workflow) {
        return workflow && std::find(ids.begin(), ids.end(), workflow->data().id) != ids.end();
    });
    if (kept.empty()) {
        return;
    }
    if (kept.size() == 1) {
        if (selection) {
            selection(kept.front());
        }
        return;
    }

    auto sheet = ui::AlertController::create(std::nullopt, std::nullopt, ui::AlertController::Style::actionSheet);
    for (const auto& workflow : kept) {
        // Untitled workflows were counted above, so two kept with one untitled still open a sheet,
        // with one choice and Cancel.
        auto title = workflow->title();
        if (!title) {
            continue;
        }
        // The handler runs after this function has returned, so it captures selection and workflow
        // by value.
        auto action =
            ui::AlertAction::create(title, ui::AlertAction::Style::default_, [selection, workflow](ui::AlertAction&) {
                if (selection) {
                    selection(workflow);
                }
            });
        if (auto image = workflowSymbolImage(*workflow)) {
            action->setImage(std::move(image));
        }
        sheet->addAction(std::move(action));
    }
    sheet->addAction(ui::AlertAction::create("Cancel", ui::AlertAction::Style::cancel));

    // The anchor has to be set before the sheet is presented; without a popover it is unused.
    if (auto popover = sheet->popoverPresentationController()) {
        anchor.apply(*popover);
    }
    stepViewController.asViewController()->present(sheet, true);
}

} // namespace brivant
