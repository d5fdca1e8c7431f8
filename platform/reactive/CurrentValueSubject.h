#pragma once

#include "reactive/Subject.h"

#include <utility>

namespace rx {

// A subject that holds its latest value and gives it to each new subscriber first.
template <class Output, class Failure>
class CurrentValueSubject : public Subject<CurrentValueSubject<Output, Failure>, Output, Failure> {
public:
    explicit CurrentValueSubject(Output initial)
        : Subject<CurrentValueSubject, Output, Failure>(
              std::make_shared<detail::SubjectCore<Output, Failure>>(std::in_place, std::move(initial))) {}

    Output value() const { return this->core_->value(); }
};

} // namespace rx
