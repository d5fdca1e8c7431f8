/*
 * Formats an event and its parameters as text for the debug output; absent parameters print like
 * an empty map.
 */
#include "Shell/ConsoleWorker.h"

#include "foundation/DebugPrinting.h"

namespace brivant {

void ConsoleWorker::logEvent(const std::string& name, const std::optional<fnd::Any::Map>& parameters) {
    fnd::debugPrint("Event: " + name + ", Parameters: " + fnd::debugDescription(parameters.value_or(fnd::Any::Map{})));
}

} // namespace brivant
