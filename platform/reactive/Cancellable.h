#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <memory>

namespace rx {

// Something that can be stopped: a subscription, or work a subscription started.
class Cancellable {
public:
    virtual ~Cancellable() = default;
    virtual void cancel() = 0;
};

// Owns a cancellable and cancels it when destroyed or assigned over, so dropping it ends the subscription.
// Move-only; compared and hashed by identity so that it can be kept in a vector or a set.
class AnyCancellable final : public Cancellable {
public:
    AnyCancellable() = default;
    explicit AnyCancellable(std::shared_ptr<Cancellable> target) : target_(std::move(target)) {}
    explicit AnyCancellable(std::move_only_function<void()> cancel);
    AnyCancellable(AnyCancellable&& other) noexcept = default;
    AnyCancellable& operator=(AnyCancellable&& other) noexcept;
    ~AnyCancellable() override;

    // Cancels the target once; later calls do nothing.
    void cancel() override;

    // `publisher.sink(...).store(bag)` for a vector, set or any container with insert(position, value).
    template <class Container> void store(Container& container) && {
        container.insert(container.end(), std::move(*this));
    }

    friend bool operator==(const AnyCancellable& a, const AnyCancellable& b) { return a.target_ == b.target_; }
    friend std::strong_ordering operator<=>(const AnyCancellable& a, const AnyCancellable& b) {
        return std::compare_three_way{}(a.target_.get(), b.target_.get());
    }

private:
    friend struct std::hash<AnyCancellable>;
    std::shared_ptr<Cancellable> target_;
};

} // namespace rx

template <> struct std::hash<rx::AnyCancellable> {
    std::size_t operator()(const rx::AnyCancellable& cancellable) const noexcept {
        return std::hash<const void*>{}(cancellable.target_.get());
    }
};
