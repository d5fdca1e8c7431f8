#pragma once

#include "reactive/Publisher.h"

namespace rx {

// Delivers one value, then finishes, to each subscriber. `rx::Just(5)` never fails; `rx::Just<T, fnd::Error>(v)`
// joins pipelines that may.
template <class Output, class Failure = Never> class Just : public Publisher<Just<Output, Failure>, Output, Failure> {
public:
    explicit Just(Output value) : value_(std::move(value)) {}

    AnyCancellable subscribe(Observer<Output, Failure> observer) const {
        observer.receive(value_);
        observer.complete(Completion<Failure>::finished());
        return {};
    }

private:
    Output value_;
};

} // namespace rx
