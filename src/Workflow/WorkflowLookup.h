#pragma once

#include "Workflow/WorkflowFactory.h"
#include "ui/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace brivant {

using WorkflowFactories = std::vector<std::shared_ptr<const WorkflowFactory>>;

// The first workflow whose definition has this name; workflows without a name never match.
std::shared_ptr<const WorkflowFactory> firstWorkflowWithName(const WorkflowFactories& workflows,
                                                             const std::string& name);
// The system symbol the definition names; none when it names none or no such symbol exists.
std::shared_ptr<ui::Image> workflowSymbolImage(const WorkflowFactory& workflow);

} // namespace brivant
