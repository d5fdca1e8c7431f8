/*
 * Gives plugins the shared built-in network service type by default, defined out of line because
 * CoreServiceType.h itself includes Plugin.h.
 */
#include "Workflow/Plugin.h"

#include "Workflow/CoreServiceType.h"

namespace brivant {

std::shared_ptr<const ServiceType> Plugin::networkServiceType() const {
    return CoreServiceType::network();
}

} // namespace brivant
