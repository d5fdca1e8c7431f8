#pragma once

#include "reactive/Publisher.h"

#include <functional>
#include <type_traits>

namespace rx {

// Makes a fresh publisher for each subscriber, when it subscribes (on the thread it subscribes on).
template <class Made> class Deferred : public Publisher<Deferred<Made>, typename Made::Output, typename Made::Failure> {
public:
    explicit Deferred(std::function<Made()> make) : make_(std::move(make)) {}

    AnyCancellable subscribe(Observer<typename Made::Output, typename Made::Failure> observer) const {
        return make_().subscribe(std::move(observer));
    }

private:
    std::function<Made()> make_;
};

template <class F> Deferred(F) -> Deferred<std::invoke_result_t<F&>>;

} // namespace rx
