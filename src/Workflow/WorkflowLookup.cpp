/*
 * Searches a list of workflow factories by definition name and makes the image for a definition's
 * symbol. Null entries are skipped, names are compared exactly, and the earliest entry wins when
 * two share a name.
 */
#include "Workflow/WorkflowLookup.h"

#include <algorithm>

namespace brivant {

std::shared_ptr<const WorkflowFactory> firstWorkflowWithName(const WorkflowFactories& workflows,
                                                             const std::string& name) {
    auto found = std::find_if(workflows.begin(), workflows.end(),
                              [&](const auto& workflow) { return workflow && workflow->data().name == name; });
    return found == workflows.end() ? nullptr : *found;
}

std::shared_ptr<ui::Image> workflowSymbolImage(const WorkflowFactory& workflow) {
    const auto& name = workflow.data().sfSymbolName;
    return name ? ui::Image::systemNamed(*name) : nullptr;
}

} // namespace brivant
