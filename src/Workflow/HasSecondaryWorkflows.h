#pragma once

#include "Workflow/StepViewController.h"
#include "Workflow/WorkflowLookup.h"
#include "ui/Action.h"
#include "ui/BarButtonItem.h"
#include "ui/Geometry.h"
#include "ui/PopoverPresentationController.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace brivant {

// A step, or its screen, that offers other workflows of the app beside itself.
class HasSecondaryWorkflows {
public:
    virtual ~HasSecondaryWorkflows() = default;
    // Workflow ids; ids that name no workflow are ignored.
    virtual std::vector<std::string> secondaryWorkflowIDs() const = 0;
};

// Where an action sheet's popover points on a pad.
struct PopoverAnchor {
    struct View {
        std::shared_ptr<ui::View> view;
        // In the view's coordinates.
        ui::Rect rect;
    };
    struct BarButtonItem {
        std::shared_ptr<ui::BarButtonItem> barButtonItem;
    };

    static PopoverAnchor view(std::shared_ptr<ui::View> view, ui::Rect rect) {
        return PopoverAnchor{View{std::move(view), rect}};
    }
    static PopoverAnchor barButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
        return PopoverAnchor{BarButtonItem{std::move(item)}};
    }

    std::variant<View, BarButtonItem> value;

    // Points the popover at it.
    void apply(ui::PopoverPresentationController& popover) const;
};

// Both act only on a step screen that also has secondary workflows, and do nothing when it lists none.

// Gives the screen a utility bar button with the target and action: the symbol of the one workflow it lists when
// that workflow has one, else "ellipsis.circle".
void configureSecondaryWorkflowsButton(StepViewController& stepViewController, const WorkflowFactories& workflows,
                                       const std::shared_ptr<void>& target, ui::Action action);

// The listed workflows in the order given: one is selected at once; two or more are offered in an action sheet
// presented from the screen (titled workflows only, then "Cancel"), whose popover points at the anchor.
void showSecondaryWorkflows(StepViewController& stepViewController, const WorkflowFactories& workflows,
                            const PopoverAnchor& anchor,
                            std::function<void(const std::shared_ptr<const WorkflowFactory>&)> selection);

} // namespace brivant
