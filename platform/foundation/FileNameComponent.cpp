/*
 * Rewrites a name byte by byte in a single pass, so "..a.b/c" becomes "__a.b_c": dots after the
 * first other byte stay.
 */
#include "foundation/FileNameComponent.h"

namespace fnd {

std::string safeFileNameComponent(std::string_view name) {
    std::string safe;
    safe.reserve(name.size());
    bool leading = true;
    for (char c : name) {
        bool replaced = c == '/' || c == '\\' || c == '\0' || (leading && c == '.');
        leading = leading && c == '.';
        safe += replaced ? '_' : c;
    }
    return safe.empty() ? std::string("_") : safe;
}

} // namespace fnd
