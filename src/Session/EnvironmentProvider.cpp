/*
 * Finds a provider's active server by a runtime cast, so ContentProvider itself needs no server
 * member.
 */
#include "Session/EnvironmentProvider.h"

namespace brivant {

std::optional<Server> environment(const ContentProvider& provider) {
    auto* known = dynamic_cast<const EnvironmentProvider*>(&provider);
    return known ? known->environment() : std::nullopt;
}

} // namespace brivant
