#pragma once

#include "Network/HTTPMethod.h"
#include "foundation/Data.h"
#include "foundation/URL.h"
#include "net/URLRequest.h"

#include <map>
#include <optional>
#include <string>

namespace brivant {

// Header fields of a task, name to value; names compare exactly, so "Authorization" and "authorization" are two.
using TaskHeaders = std::map<std::string, std::string>;

// One request as a value. Every change makes a copy.
struct URLTaskInput {
    fnd::URL url;
    HTTPMethod method;
    std::optional<fnd::Data> body;
    TaskHeaders headers;
    // Whether the intercepted network service hands the response to its interceptors before the caller sees it.
    bool shouldInterceptResponse;

    URLTaskInput(fnd::URL url, HTTPMethod method, std::optional<fnd::Data> body, TaskHeaders headers,
                 bool shouldInterceptResponse)
        : url(std::move(url)), method(method), body(std::move(body)), headers(std::move(headers)),
          shouldInterceptResponse(shouldInterceptResponse) {}

    // A new URL or body makes a different request, so these copies never intercept the response.
    URLTaskInput setting(fnd::URL newURL) const;
    URLTaskInput replacing(std::optional<fnd::Data> newBody) const;
    // The given fields written over the current ones; the interception flag stays.
    URLTaskInput adding(const TaskHeaders& newHeaders) const;

    // The platform request: protocol cache policy, 60-second timeout, exactly these header fields, method, body.
    net::URLRequest urlRequest() const;
};

// `update` written over `base`: on an equal name the update's value wins.
TaskHeaders mergingHeaders(TaskHeaders base, const TaskHeaders& update);

} // namespace brivant
