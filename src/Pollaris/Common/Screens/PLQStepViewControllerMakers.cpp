#include "Pollaris/Common/Screens/PLQStepViewControllerMakers.h"

#include <string>
#include <utility>
#include <vector>

namespace pollaris {

PLQStepViewControllerMaker stepViewControllerMaker(std::string_view screenClassName) {
    // One line per Pollaris screen class: {"PLQFormStepViewController", <its maker>}.
    static const std::vector<std::pair<std::string_view, PLQStepViewControllerMaker>> makers{};
    for (const auto& [name, maker] : makers) {
        if (name == screenClassName) {
            return maker;
        }
    }
    return nullptr;
}

std::shared_ptr<brivant::StepViewController>
instantiateStepViewControllerWithResult(const std::shared_ptr<PLQStep>& step,
                                        const std::shared_ptr<PLQStepResult>& result) {
    if (!step) {
        return nullptr;
    }
    auto maker = stepViewControllerMaker(step->stepViewControllerClass());
    if (!maker) {
        return nullptr;
    }
    auto screen = maker(step, result);
    if (auto controller = screen ? screen->asViewController() : nullptr) {
        controller->setRestorationIdentifier(step->identifier());
        controller->setRestorationClass(std::string(step->stepViewControllerClass()));
    }
    return screen;
}

} // namespace pollaris
