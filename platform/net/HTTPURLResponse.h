#pragma once

#include "foundation/URL.h"
#include "net/HTTPHeaderFields.h"

#include <optional>
#include <string>
#include <string_view>

namespace net {

// The answer of an HTTP server: status, header fields (repeated fields joined with ", ") and the URL answered.
class HTTPURLResponse {
public:
    HTTPURLResponse(fnd::URL url, int statusCode, HTTPHeaderFields headerFields);

    const fnd::URL& url() const { return url_; }
    int statusCode() const { return statusCode_; }
    const HTTPHeaderFields& allHeaderFields() const { return headerFields_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const {
        return headerValue(headerFields_, name);
    }

private:
    fnd::URL url_;
    int statusCode_;
    HTTPHeaderFields headerFields_;
};

} // namespace net
