/*
 * Makes changed copies of a request value, leaving the original as it was, and turns the final one
 * into a platform request; header changes go through mergingHeaders().
 */
#include "Network/URLTaskInput.h"

namespace brivant {

TaskHeaders mergingHeaders(TaskHeaders base, const TaskHeaders& update) {
    for (const auto& [name, value] : update) {
        // A plain insert would keep the old value: A=1, B=2 updated with B=3 must give A=1, B=3.
        base.insert_or_assign(name, value);
    }
    return base;
}

URLTaskInput URLTaskInput::setting(fnd::URL newURL) const {
    return URLTaskInput(std::move(newURL), method, body, headers, false);
}

URLTaskInput URLTaskInput::replacing(std::optional<fnd::Data> newBody) const {
    return URLTaskInput(url, method, std::move(newBody), headers, false);
}

URLTaskInput URLTaskInput::adding(const TaskHeaders& newHeaders) const {
    return URLTaskInput(url, method, body, mergingHeaders(headers, newHeaders), shouldInterceptResponse);
}

net::URLRequest URLTaskInput::urlRequest() const {
    net::URLRequest request(url, net::URLRequestCachePolicy::useProtocolCachePolicy, std::chrono::seconds(60));
    request.setAllHTTPHeaderFields(headers);
    request.setHTTPMethod(rawValue(method));
    request.setHTTPBody(body);
    return request;
}

} // namespace brivant
