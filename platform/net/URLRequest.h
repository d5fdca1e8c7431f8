#pragma once

#include "foundation/Data.h"
#include "foundation/URL.h"
#include "net/HTTPHeaderFields.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace net {

// Requests are never answered from a cache here; the policy is kept for callers that state one.
enum class URLRequestCachePolicy {
    useProtocolCachePolicy = 0,
    reloadIgnoringLocalCacheData = 1,
    returnCacheDataElseLoad = 2,
    returnCacheDataDontLoad = 3,
};

// One HTTP request as a value: URL, method, header fields, body, timeout and cache policy.
class URLRequest {
public:
    static constexpr std::chrono::milliseconds defaultTimeoutInterval{60'000};

    explicit URLRequest(fnd::URL url, URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::useProtocolCachePolicy,
                        std::chrono::milliseconds timeoutInterval = defaultTimeoutInterval);

    const fnd::URL& url() const { return url_; }
    void setURL(fnd::URL url) { url_ = std::move(url); }

    // "GET" unless set; sent as given.
    const std::string& httpMethod() const { return httpMethod_; }
    void setHTTPMethod(std::string method) { httpMethod_ = std::move(method); }

    const HTTPHeaderFields& allHTTPHeaderFields() const { return headerFields_; }
    // Replaces every field; of names equal but for letter case, one survives.
    void setAllHTTPHeaderFields(const std::map<std::string, std::string>& fields);
    std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const {
        return headerValue(headerFields_, name);
    }

    const std::optional<fnd::Data>& httpBody() const { return httpBody_; }
    void setHTTPBody(std::optional<fnd::Data> body) { httpBody_ = std::move(body); }

    // The longest wait for the next bytes of an answer.
    std::chrono::milliseconds timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(std::chrono::milliseconds interval) { timeoutInterval_ = interval; }

    URLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(URLRequestCachePolicy policy) { cachePolicy_ = policy; }

private:
    fnd::URL url_;
    std::string httpMethod_ = "GET";
    HTTPHeaderFields headerFields_;
    std::optional<fnd::Data> httpBody_;
    std::chrono::milliseconds timeoutInterval_;
    URLRequestCachePolicy cachePolicy_;
};

} // namespace net
