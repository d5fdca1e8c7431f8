/*
 * Builds a request from its parts and replaces its header fields as a whole.
 */
#include "net/URLRequest.h"

namespace net {

URLRequest::URLRequest(fnd::URL url, URLRequestCachePolicy cachePolicy, std::chrono::milliseconds timeoutInterval)
    : url_(std::move(url)), timeoutInterval_(timeoutInterval), cachePolicy_(cachePolicy) {}

void URLRequest::setAllHTTPHeaderFields(const std::map<std::string, std::string>& fields) {
    headerFields_.clear();
    for (const auto& [name, value] : fields) {
        // The last of equal names wins: "accept" sorts after "Accept", so its value stays.
        headerFields_.insert_or_assign(name, value);
    }
}

} // namespace net
