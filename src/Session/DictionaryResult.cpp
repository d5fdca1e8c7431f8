/*
 * Writes a dictionary result's content as JSON text through the shared converter.
 */
#include "Session/DictionaryResult.h"

namespace brivant {

std::optional<std::string> DictionaryResult::jsonContent() const {
    // The qualified name reaches the free function; unqualified, the member would hide it.
    return brivant::jsonContent(fnd::Any(content()));
}

} // namespace brivant
