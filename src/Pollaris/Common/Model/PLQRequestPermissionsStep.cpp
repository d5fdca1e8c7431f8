/*
 * Registers the permission step class and its one property, which is left out of the hash, and
 * builds a step from an identifier and a list of permission types.
 */
#include "Pollaris/Common/Model/PLQRequestPermissionsStep.h"

namespace pollaris {

void PLQRequestPermissionsStep::describe(fnd::ClassBuilder<PLQRequestPermissionsStep>& c) {
    blankFactory(c);
    c.name("PLQRequestPermissionsStep")
        .property("permissionTypes", &PLQRequestPermissionsStep::permissionTypes, fnd::Prop::all - fnd::Prop::hashed);
}

std::shared_ptr<PLQRequestPermissionsStep>
PLQRequestPermissionsStep::create(const std::optional<std::string>& identifier,
                                  std::optional<std::vector<std::shared_ptr<PLQPermissionType>>> permissionTypes) {
    auto step = create(identifier);
    // An absent list stays absent here rather than becoming an empty one.
    step->permissionTypes = std::move(permissionTypes);
    return step;
}

} // namespace pollaris
