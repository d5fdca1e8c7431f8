#pragma once

#include "foundation/JsonFwd.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace fnd {

// The texts typed into secure entry fields, known to the process so that whatever logs or keeps session values
// masks them where they stand as values (a request body, a result's description, a stored copy of an upload). Each
// field holds one current value: typing into it again replaces the one it held, so the partial texts seen while
// typing are not kept. Thread safe.
//
// A value is masked as typed and in the forms it takes on the way: percent-encoded in a URL or a form body, escaped
// in JSON text. It is masked under its field's key (a JSON member, a query or form item) and in the URL path
// segments a template filled from its field, whatever its length. A value of kShortestTokenValue characters or more
// is also masked wherever it stands as a whole token (not inside a longer word or number); a shorter one is not, as
// "1", "2026" or "true" as a PIN or password would otherwise mask every such word of every line.
class SecretValues {
public:
    static constexpr std::size_t kShortestTokenValue = 8;

    // `field` names the entry field (any text stable for it), `key` the name its answer is kept under in JSON (the
    // item's identifier; empty for none); an empty value forgets the field's.
    static void remember(const std::string& field, std::string_view key, std::string_view value);
    // A URL template filled a path with `value` from a placeholder whose last name is `key`, right after
    // `urlBefore` (the URL's text up to the value). When a field under that key holds that value, the value is
    // masked wherever it follows that text, until the field changes.
    static void rememberFilledURL(std::string_view key, std::string_view value, std::string_view urlBefore);
    // The text with every known value masked as above ("***"), longer forms first so that one holding another is
    // masked whole.
    static std::string masked(std::string_view text);
    // Every string of the JSON value masked as above, and every string under the key of a field that holds a
    // value masked whole; keys are kept.
    static void mask(Json& value);
};

} // namespace fnd
