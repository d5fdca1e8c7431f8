#pragma once

#include "foundation/JsonFwd.h"

#include <string>
#include <string_view>

namespace fnd {

// The texts typed into secure entry fields, known to the process so that whatever logs or keeps session values
// masks them by their kind, whatever key or template carried them there (a request body, a result's description, a
// stored copy of an upload). Each field holds one current value: typing into it again replaces the one it held, so
// the partial texts seen while typing are not kept. Thread safe.
class SecretValues {
public:
    // `field` names the entry field (any text stable for it); an empty value forgets the field's.
    static void remember(const std::string& field, std::string_view value);
    // The text with every occurrence of a known value replaced by "***", longer values first so that one holding
    // another is masked whole.
    static std::string masked(std::string_view text);
    // Every string of the JSON value masked as above; keys are kept.
    static void mask(Json& value);
};

} // namespace fnd
