#pragma once

#include "reactive/Publisher.h"
#include "reactive/SubjectCore.h"

#include <memory>

namespace rx {

// What both subjects share: values and the completion are sent synchronously on the sending thread to the current
// subscribers; once completed, a subject ignores sends and gives later subscribers the completion at once.
// Thread-safe. A handle: copies are the same subject.
template <class Derived, class Output, class Failure> class Subject : public Publisher<Derived, Output, Failure> {
public:
    void send(const Output& value) const { core_->send(value); }
    void sendCompletion(const Completion<Failure>& completion) const { core_->sendCompletion(completion); }

    AnyCancellable subscribe(Observer<Output, Failure> observer) const { return core_->subscribe(std::move(observer)); }

protected:
    explicit Subject(std::shared_ptr<detail::SubjectCore<Output, Failure>> core) : core_(std::move(core)) {}

    std::shared_ptr<detail::SubjectCore<Output, Failure>> core_;
};

} // namespace rx
