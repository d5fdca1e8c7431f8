#pragma once

#include "reactive/Cancellable.h"
#include "reactive/Completion.h"

#include <functional>

namespace rx {

// What a publisher delivers to: zero or more values, then at most one completion, one call at a time.
template <class Output, class Failure> struct Observer {
    std::function<void(const Output&)> receive;
    std::function<void(const Completion<Failure>&)> complete;
};

// Attaches an observer and returns the handle that ends the subscription.
template <class Output, class Failure>
using SubscribeFunction = std::function<AnyCancellable(Observer<Output, Failure>)>;

} // namespace rx
