#pragma once

#include "Pollaris/Common/Model/PLQResult.h"
#include "Pollaris/Common/Model/PLQStep.h"
#include "Workflow/StepViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pollaris {

// Makes the screen of a step class from the step and its (empty) step result.
using PLQStepViewControllerMaker = std::function<std::shared_ptr<brivant::StepViewController>(
    const std::shared_ptr<PLQStep>& step, const std::shared_ptr<PLQStepResult>& result)>;

// The maker of the screen class named by a step's stepViewControllerClass(); none while this build lacks that
// screen.
PLQStepViewControllerMaker stepViewControllerMaker(std::string_view screenClassName);

// Installs a maker for a screen class, ahead of the built-in one (none removes it again); answers the maker it
// replaces. For screens that live outside this build, such as a test's. Main thread only.
PLQStepViewControllerMaker setStepViewControllerMaker(const std::string& screenClassName,
                                                      PLQStepViewControllerMaker maker);

// The step's screen for the result, with the step's identifier as restoration identifier and the screen class as
// restoration class; none without a maker.
std::shared_ptr<brivant::StepViewController>
instantiateStepViewControllerWithResult(const std::shared_ptr<PLQStep>& step,
                                        const std::shared_ptr<PLQStepResult>& result);

} // namespace pollaris
