#pragma once

#include "foundation/StringFormat.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace brivant {

// The framework's own texts, from the table "Localizations" of the framework bundle in its preferred
// localisation. A key without an entry shows as the key itself.
std::string localizedString(const std::string& key);

// The text for the key (else `value` when given, else the key), filled with the arguments by the safe formatter:
// "%@" takes a text; nothing in the table can make it read more arguments than given.
std::string localizedFormat(const std::string& key, const std::optional<std::string>& value,
                            std::initializer_list<fnd::FormatArgument> arguments);

// One accessor per plain key, scoped by the key's dotted prefix: localizations::alert::errorTitle() is the text
// of "alert.errorTitle". Each is looked up on its first read and kept for the life of the process.
namespace localizations {
#define BRIVANT_TEXT(scope, accessor, key)                                                                             \
    namespace scope {                                                                                                  \
    const std::string& accessor();                                                                                     \
    }
#include "Configuration/LocalizationKeys.inc"
#undef BRIVANT_TEXT
} // namespace localizations

} // namespace brivant
