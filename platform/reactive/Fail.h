#pragma once

#include "reactive/Publisher.h"

namespace rx {

// Fails each subscriber at once with the error.
template <class Output, class Failure> class Fail : public Publisher<Fail<Output, Failure>, Output, Failure> {
public:
    explicit Fail(Failure error) : error_(std::move(error)) {}

    AnyCancellable subscribe(Observer<Output, Failure> observer) const {
        observer.complete(Completion<Failure>::failed(error_));
        return {};
    }

private:
    Failure error_;
};

} // namespace rx
