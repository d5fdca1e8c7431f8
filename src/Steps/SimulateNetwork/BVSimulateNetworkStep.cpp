/*
 * Builds the step from its JSON content and runs the timed wait on its screen. A whole "interval"
 * is stored with the step; a missing or unusable one is stored as none and becomes the default
 * only when the screen reads it. Each appearance turns loading on and queues one delayed block on
 * the main queue, which turns loading off and moves forward.
 */
#include "Steps/SimulateNetwork/BVSimulateNetworkStep.h"

#include "Steps/Instructions/BVInstructionStep.h"
#include "dispatch/Queue.h"
#include "foundation/Json.h"

#include <cmath>
#include <utility>

namespace brivant {

namespace {

// A JSON integer, or a number without a fraction; nothing else.
std::optional<std::int64_t> wholeSeconds(const fnd::Json& content, const char* key) {
    if (!content.is_object()) {
        return std::nullopt;
    }
    auto found = content.find(key);
    if (found == content.end() || !found->is_number()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    double value = found->get<double>();
    // Whole doubles up to 9.0e15 are exact and fit the integer, so the cast below loses nothing:
    // 4.0 gives 4, while 4.5 gives none.
    if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > 9.0e15) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

BVSimulateNetworkStep::BVSimulateNetworkStep(std::string identifier, std::optional<std::int64_t> interval,
                                             std::shared_ptr<Theme> theme)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)), interval_(interval) {}

std::expected<std::shared_ptr<Step>, fnd::Error>
BVSimulateNetworkStep::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) {
    auto step = std::make_shared<BVSimulateNetworkStep>(
        stepInfo.data.identifier, wholeSeconds(stepInfo.data.content, "interval"), stepInfo.context.theme);
    step->setTitle(translatedStepText(stepInfo, services, "title"));
    step->setText(translatedStepText(stepInfo, services, "text"));
    return step;
}

std::shared_ptr<StepViewController> BVSimulateNetworkStep::instantiateViewController() {
    return std::make_shared<BVSimulateNetworkStepViewController>(shared_from_this());
}

void BVSimulateNetworkStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    setIsLoading(true);
    auto step = std::dynamic_pointer_cast<BVSimulateNetworkStep>(bvStep());
    // The test is for presence, not for a nonzero value: an interval of 0 stays 0, and only an
    // absent one becomes 3.
    std::int64_t seconds = step && step->interval() ? *step->interval() : BVSimulateNetworkStep::defaultInterval;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // A zero or negative wait fires at once, as a timer's least delay does.
    dispatch::Queue::main().asyncAfter(dispatch::Seconds(double(std::max<std::int64_t>(seconds, 0))), [weak] {
        // The queued block doesn't keep the screen alive; if the screen is gone when the wait
        // ends, nothing happens.
        if (auto screen = std::static_pointer_cast<BVSimulateNetworkStepViewController>(weak.lock())) {
            screen->setIsLoading(false);
            screen->goForward();
        }
    });
}

} // namespace brivant
