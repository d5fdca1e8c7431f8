#pragma once

#include "reactive/Subject.h"

namespace rx {

// A subject that keeps no value: later subscribers see only what is sent after they subscribe.
template <class Output, class Failure>
class PassthroughSubject : public Subject<PassthroughSubject<Output, Failure>, Output, Failure> {
public:
    PassthroughSubject()
        : Subject<PassthroughSubject, Output, Failure>(std::make_shared<detail::SubjectCore<Output, Failure>>()) {}
};

} // namespace rx
