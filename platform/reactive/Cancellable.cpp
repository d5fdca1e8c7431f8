/*
 * Turns a function into a cancellable that runs at most once, and lets its owning handle cancel on
 * destruction or reassignment.
 */
#include "reactive/Cancellable.h"

namespace rx {

namespace {
class CancelFunction final : public Cancellable {
public:
    explicit CancelFunction(std::move_only_function<void()> cancel) : cancel_(std::move(cancel)) {}
    void cancel() override {
        if (cancel_) {
            // Emptied before the call, so a cancel() made from inside the function finds nothing
            // to run.
            auto cancel = std::move(cancel_);
            cancel_ = nullptr;
            cancel();
        }
    }

private:
    std::move_only_function<void()> cancel_;
};
} // namespace

AnyCancellable::AnyCancellable(std::move_only_function<void()> cancel)
    : target_(std::make_shared<CancelFunction>(std::move(cancel))) {}

AnyCancellable& AnyCancellable::operator=(AnyCancellable&& other) noexcept {
    if (this != &other) {
        cancel();
        target_ = std::move(other.target_);
    }
    return *this;
}

AnyCancellable::~AnyCancellable() {
    cancel();
}

void AnyCancellable::cancel() {
    // The local pointer keeps the target alive during its cancel(), even if that call reaches this
    // handle again.
    if (auto target = std::move(target_)) {
        target->cancel();
    }
}

} // namespace rx
