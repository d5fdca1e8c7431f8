#pragma once

#include "Pollaris/Common/Model/PLQStep.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// One card per permission the app asks for, in order.
class PLQRequestPermissionsStep : public PLQStepSubclass<PLQRequestPermissionsStep, PLQStep> {
public:
    using PLQStepSubclass::create;
    using PLQStepSubclass::PLQStepSubclass;

    static std::shared_ptr<PLQRequestPermissionsStep>
    create(const std::optional<std::string>& identifier,
           std::optional<std::vector<std::shared_ptr<PLQPermissionType>>> permissionTypes);

    std::string_view stepViewControllerClass() const override { return "PLQRequestPermissionsStepViewController"; }

    // Copies hold another array of the same permission types.
    std::optional<std::vector<std::shared_ptr<PLQPermissionType>>> permissionTypes;

    static void describe(fnd::ClassBuilder<PLQRequestPermissionsStep>& c);
};

} // namespace pollaris
