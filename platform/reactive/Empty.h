#pragma once

#include "reactive/Publisher.h"

namespace rx {

// Delivers no value; finishes at once, or never when made with completeImmediately false.
template <class Output, class Failure = Never> class Empty : public Publisher<Empty<Output, Failure>, Output, Failure> {
public:
    explicit Empty(bool completeImmediately = true) : completeImmediately_(completeImmediately) {}

    AnyCancellable subscribe(Observer<Output, Failure> observer) const {
        if (completeImmediately_) {
            observer.complete(Completion<Failure>::finished());
        }
        return {};
    }

private:
    bool completeImmediately_;
};

} // namespace rx
