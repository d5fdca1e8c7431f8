/*
 * Turns a step into its screen by looking up a maker function under the screen class name the step
 * gives. Two tables feed the lookup: makers installed at run time, which are searched first, and a
 * fixed list of built-in ones. instantiateStepViewControllerWithResult fetches the maker, calls it
 * with the step and its result, and labels the controller for state restoration. The installed
 * table is shared and has no lock, so lookups belong on the same thread as installs.
 */
#include "Pollaris/Common/Screens/PLQStepViewControllerMakers.h"

#include "Pollaris/Common/Screens/PLQFormStepViewController.h"
#include "Pollaris/Common/Screens/PLQImageCaptureStepViewController.h"
#include "Pollaris/Common/Screens/PLQInstructionStepViewController.h"
#include "Pollaris/Common/Screens/PLQPDFViewerStepViewController.h"
#include "Pollaris/Common/Screens/PLQQuestionStepViewController.h"
#include "Pollaris/Common/Screens/PLQSignatureStepViewController.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Screens/PLQTableStepViewController.h"
#include "Pollaris/Common/Screens/PLQVideoCaptureStepViewController.h"
#include "Pollaris/Common/Screens/PLQVideoInstructionStepViewController.h"
#include "Pollaris/Common/Screens/PLQWaitStepViewController.h"
#include "Pollaris/Common/Screens/PLQWebViewStepViewController.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pollaris {

namespace {
// Being local to the function, the map is built on first use, so static initialisers elsewhere can
// already install makers. std::less<> lets find take a string_view without building a std::string.
std::map<std::string, PLQStepViewControllerMaker, std::less<>>& installedMakers() {
    static std::map<std::string, PLQStepViewControllerMaker, std::less<>> makers;
    return makers;
}
} // namespace

// The answer covers installed makers only. Installing A for a built-in class returns an empty
// maker, installing B then returns A, and passing none returns B and lets lookups reach the
// built-in maker again.
PLQStepViewControllerMaker setStepViewControllerMaker(const std::string& screenClassName,
                                                      PLQStepViewControllerMaker maker) {
    auto& makers = installedMakers();
    PLQStepViewControllerMaker previous;
    if (auto found = makers.find(screenClassName); found != makers.end()) {
        previous = std::move(found->second);
        // The old entry has to go first, because emplace leaves an existing key as it is and would
        // drop the new maker.
        makers.erase(found);
    }
    if (maker) {
        makers.emplace(screenClassName, std::move(maker));
    }
    return previous;
}

PLQStepViewControllerMaker stepViewControllerMaker(std::string_view screenClassName) {
    if (auto found = installedMakers().find(screenClassName); found != installedMakers().end()) {
        return found->second;
    }
    // One line per Pollaris screen class: {"PLQFormStepViewController", <its maker>}.
    static const std::vector<std::pair<std::string_view, PLQStepViewControllerMaker>> makers{
        {"PLQStepViewController", PLQStepViewControllerMakerFor<PLQStepViewController>()},
        {"PLQFormStepViewController", PLQStepViewControllerMakerFor<PLQFormStepViewController>()},
        {"PLQQuestionStepViewController", PLQStepViewControllerMakerFor<PLQQuestionStepViewController>()},
        {"PLQTableStepViewController", PLQStepViewControllerMakerFor<PLQTableStepViewController>()},
        {"PLQPDFViewerStepViewController", PLQStepViewControllerMakerFor<PLQPDFViewerStepViewController>()},
        {"PLQInstructionStepViewController", PLQStepViewControllerMakerFor<PLQInstructionStepViewController>()},
        {"PLQCompletionStepViewController", PLQStepViewControllerMakerFor<PLQCompletionStepViewController>()},
        {"PLQLearnMoreStepViewController", PLQStepViewControllerMakerFor<PLQLearnMoreStepViewController>()},
        {"PLQSignatureStepViewController", PLQStepViewControllerMakerFor<PLQSignatureStepViewController>()},
        {"PLQWaitStepViewController", PLQStepViewControllerMakerFor<PLQWaitStepViewController>()},
        {"PLQWebViewStepViewController", PLQStepViewControllerMakerFor<PLQWebViewStepViewController>()},
        {"PLQImageCaptureStepViewController", PLQStepViewControllerMakerFor<PLQImageCaptureStepViewController>()},
        {"PLQVideoCaptureStepViewController", PLQStepViewControllerMakerFor<PLQVideoCaptureStepViewController>()},
        {"PLQVideoInstructionStepViewController",
         PLQStepViewControllerMakerFor<PLQVideoInstructionStepViewController>()},
        {"PLQRequestPermissionsStepViewController",
         PLQStepViewControllerMakerFor<PLQRequestPermissionsStepViewController>()},
    };
    // Names must match exactly. A class missing from this list does not fall back to the maker of
    // its base class.
    for (const auto& [name, maker] : makers) {
        if (name == screenClassName) {
            return maker;
        }
    }
    // Becomes an empty std::function. Callers must test it, since calling one throws
    // std::bad_function_call.
    return nullptr;
}

std::shared_ptr<brivant::StepViewController>
instantiateStepViewControllerWithResult(const std::shared_ptr<PLQStep>& step,
                                        const std::shared_ptr<PLQStepResult>& result) {
    if (!step) {
        return nullptr;
    }
    // This is a copy of the table's entry, so it stays valid even if the maker installs or removes
    // makers while it runs.
    auto maker = stepViewControllerMaker(step->stepViewControllerClass());
    if (!maker) {
        return nullptr;
    }
    auto screen = maker(step, result);
    // A maker may answer null, and a screen may have no view controller. In the second case the
    // screen is still returned, just without restoration data.
    if (auto controller = screen ? screen->asViewController() : nullptr) {
        controller->setRestorationIdentifier(step->identifier());
        controller->setRestorationClass(std::string(step->stepViewControllerClass()));
    }
    return screen;
}

} // namespace pollaris
