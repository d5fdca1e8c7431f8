/*
 * Looks up the framework's own texts in one bundle table, directly, as filled formats or through
 * generated accessors. The key list is included here with a macro that defines each accessor, and
 * in the header with one that declares it, so both macros must take the same parameters. An
 * accessor keeps its first result, whereas the two functions ask the bundle on each call.
 */
#include "Configuration/Localizations.h"

#include "foundation/Bundle.h"

namespace brivant {

namespace {
constexpr const char* tableName = "Localizations";
} // namespace

std::string localizedString(const std::string& key) {
    // No fallback text is passed, unlike in localizedFormat, which hands its optional value on.
    return fnd::Bundle::framework()->localizedString(key, std::nullopt, tableName);
}

std::string localizedFormat(const std::string& key, const std::optional<std::string>& value,
                            std::initializer_list<fnd::FormatArgument> arguments) {
    return fnd::formatString(fnd::Bundle::framework()->localizedString(key, value, tableName), arguments);
}

namespace localizations {
// The function-local static is the one-time, thread-safe first read.
#define BRIVANT_TEXT(scope, accessor, key)                                                                             \
    namespace scope {                                                                                                  \
    const std::string& accessor() {                                                                                    \
        static const std::string text = localizedString(key);                                                          \
        return text;                                                                                                   \
    }                                                                                                                  \
    }
#include "Configuration/LocalizationKeys.inc"
#undef BRIVANT_TEXT
} // namespace localizations

} // namespace brivant
