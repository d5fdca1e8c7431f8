#include "FuzzTarget.h"
#include "Steps/Display/BVStackStep.h"
#include "Steps/Display/StackStepItem.h"
#include "Workflow/StepServices.h"

#include <memory>
#include <vector>

// The items of a display step: a server's answer through the strict reader, and any JSON through the lenient reader
// of the app definition.
BRIVANT_FUZZ_TARGET(stack_items) {
    fnd::Data bytes(data, data + size);
    (void)fnd::JSONDecoder().decode<std::vector<brivant::StackStepItem>>(bytes);
    auto json = fnd::jsonRead(bytes);
    if (!json) {
        return 0;
    }
    static const auto services = std::make_shared<brivant::StepServices>(
        nullptr, nullptr, nullptr, brivant::LocalizationService{{{"Hello", "Hallo"}}}, nullptr, nullptr,
        std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});
    auto readOne = [](const fnd::Json& element) { (void)brivant::BVStackStep::makeItem(element, *services); };
    if (json->is_array()) {
        for (const auto& element : *json) {
            readOne(element);
        }
    } else {
        readOne(*json);
    }
    return 0;
}
