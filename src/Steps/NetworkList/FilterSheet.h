#pragma once

#include "Steps/NetworkList/SortFieldItem.h"
#include "Workflow/HasSecondaryWorkflows.h"
#include "ui/AlertController.h"
#include "ui/ViewController.h"

#include <functional>
#include <string>
#include <vector>

namespace brivant {

// The sort sheet of list steps: per option its ascending and descending entries (handlers get the option's name),
// a reset entry when there is a reset handler, and cancel last. On a pad its popover points at the anchor.
void showFilterSheet(ui::ViewController& host, const PopoverAnchor& anchor, const std::vector<SortFieldItem>& options,
                     std::function<void(const std::string& name)> ascendingActionHandler,
                     std::function<void(const std::string& name)> descendingActionHandler,
                     std::function<void()> resetHandler, ui::AlertAction::Handler cancelHandler);

} // namespace brivant
