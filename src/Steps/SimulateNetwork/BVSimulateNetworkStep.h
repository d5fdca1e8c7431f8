#pragma once

#include "Configuration/StepContext.h"
#include "Steps/Shared/BVLoadingStepViewController.h"
#include "Workflow/BVStep.h"
#include "foundation/Error.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

namespace brivant {

class StepServices;

// The "simulateNetwork" step: its screen shows the loading overlay for a while, then goes on. Sends and stores
// nothing.
class BVSimulateNetworkStep : public BVStep {
public:
    static constexpr std::int64_t defaultInterval = 3;

    // No title, text or uuid: the builder and the step factory set them.
    BVSimulateNetworkStep(std::string identifier, std::optional<std::int64_t> interval, std::shared_ptr<Theme> theme);

    // "title" and "text" (strings, translated) and "interval" (a whole number); never fails.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    // Whole seconds; none means the default.
    const std::optional<std::int64_t>& interval() const { return interval_; }

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    std::optional<std::int64_t> interval_;
};

// Waits the step's interval each time it is about to appear, then shows the back button again and goes forward.
class BVSimulateNetworkStepViewController
    : public fnd::Subclass<BVSimulateNetworkStepViewController, BVLoadingStepViewController> {
public:
    static void describe(fnd::ClassBuilder<BVSimulateNetworkStepViewController>& builder) {
        builder.name("BVSimulateNetworkStepViewController");
    }

    using Subclass::Subclass;

    void viewWillAppear(bool animated) override;
};

} // namespace brivant
