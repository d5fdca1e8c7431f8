#pragma once

#include "reactive/Completion.h"

#include <functional>

namespace rx {

// Side effects for handleEvents(); any may be left empty (`{.receiveOutput = ...}`). receiveCancel runs when a
// subscriber cancels before the stream ended.
template <class Output, class Failure> struct Events {
    std::function<void()> receiveSubscription = {};
    std::function<void(const Output&)> receiveOutput = {};
    std::function<void(const Completion<Failure>&)> receiveCompletion = {};
    std::function<void()> receiveCancel = {};
};

} // namespace rx
