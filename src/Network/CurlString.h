#pragma once

#include "net/URLRequest.h"

#include <string>

namespace brivant {

// The request as a curl command, for the diagnostic output: "$ curl -v", "-X <method>", one "-H '<name>: <value>'"
// per header field, the body with "-d '<text>'" when asked for and it is UTF-8 text, and the quoted URL, joined by
// " \\\n\t". Secrets never appear: the "Cookie" field is left out; "***" stands for the value of every header whose
// name holds auth, token, key, secret or cookie, for the password of the URL's user information, for its fragment
// and for the value of every query item but those named page, per_page, page_size, limit, offset, count, sort,
// order, lang, language, locale, format, version or v (letter case ignored): a name does not tell a secret (pin,
// otp, ssn) from a harmless value. Bodies may hold personal data, so they are printed only when a caller turns
// that on.
std::string curlString(const net::URLRequest& request, bool includesBody = false);

} // namespace brivant
