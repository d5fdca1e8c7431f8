#pragma once

#include "Network/URLAsyncTask.h"

#include <memory>

namespace brivant {

class Session;

// A task that turns itself into a URL task before a network service runs it.
class URLAsyncTaskConvertible {
public:
    virtual ~URLAsyncTaskConvertible() = default;

    // A URL task whose response is the converting task's own Response, or nothing.
    virtual std::shared_ptr<const AnyURLAsyncTask>
    convertToURLAsyncTask(const std::shared_ptr<Session>& session) const = 0;
};

} // namespace brivant
