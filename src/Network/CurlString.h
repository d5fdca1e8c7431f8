#pragma once

#include "net/URLRequest.h"

#include <string>

namespace brivant {

// The request as a curl command, for the diagnostic output: "$ curl -v", "-X <method>", one "-H '<name>: <value>'"
// per header field, the body with "-d '<text>'" when asked for and it is UTF-8 text, and the quoted URL, joined by
// " \\\n\t". Secrets never appear: "Authorization" shows "***", the "Cookie" field is left out, and query items
// named like "authorization", "token", "key" or "password" show "***" as their value. Bodies may hold personal data,
// so they are printed only when a caller turns that on.
std::string curlString(const net::URLRequest& request, bool includesBody = false);

} // namespace brivant
