#pragma once

#include "foundation/JsonFwd.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace fnd {

// The texts typed into secure entry fields, known to the process so that whatever logs or keeps session values
// masks them by their kind, whatever key or template carried them there (a request body, a result's description, a
// stored copy of an upload). Each field holds one current value: typing into it again replaces the one it held, so
// the partial texts seen while typing are not kept. Thread safe.
//
// A value is masked as typed and in the forms it takes on the way: percent-encoded in a URL or a form body, escaped
// in JSON text. A value shorter than kShortestMaskedValue characters is masked only where its field's key names it
// (a JSON member, a query or form item, in their escaped forms) and as a whole segment of a URL's path, where a
// template puts it: by value alone, a one-character answer would mask that character in every line.
class SecretValues {
public:
    static constexpr std::size_t kShortestMaskedValue = 4;

    // `field` names the entry field (any text stable for it), `key` the name its answer is kept under in JSON (the
    // item's identifier; empty for none); an empty value forgets the field's.
    static void remember(const std::string& field, std::string_view key, std::string_view value);
    // The text with every occurrence of a known value, in any of its forms, replaced by "***", longer ones first so
    // that one holding another is masked whole; short values where their key or a URL path holds them.
    static std::string masked(std::string_view text);
    // Every string of the JSON value masked as above, and every string under the key of a field that holds a value
    // masked whole; keys are kept.
    static void mask(Json& value);
};

} // namespace fnd
