#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class Class;
class KeyedArchiver;
class KeyedUnarchiver;
class Object;

// A platform object reference; absent is nullptr.
using Id = std::shared_ptr<Object>;
using WeakId = std::weak_ptr<Object>;

namespace detail {
class Observers;
}

// What a key-value observer asks to receive.
enum class ObservingOptions : unsigned { none = 0, newValue = 1, oldValue = 2, initial = 4, prior = 8 };
constexpr ObservingOptions operator|(ObservingOptions a, ObservingOptions b) {
    return ObservingOptions(unsigned(a) | unsigned(b));
}
constexpr bool contains(ObservingOptions set, ObservingOptions option) {
    return (unsigned(set) & unsigned(option)) != 0;
}

struct KeyValueChange {
    std::string_view key;
    Id oldValue;          // with ObservingOptions::oldValue
    Id newValue;          // with ObservingOptions::newValue
    bool isPrior = false; // the will-change notice, with ObservingOptions::prior
};

using KeyValueHandler = std::function<void(Object& object, const KeyValueChange& change)>;

// One registration of a key-value observer; ends when invalidated or destroyed.
class KeyValueObservation {
public:
    KeyValueObservation() = default;
    KeyValueObservation(std::weak_ptr<detail::Observers> observers, std::uint64_t id)
        : observers_(std::move(observers)), id_(id) {}
    KeyValueObservation(KeyValueObservation&& other) noexcept;
    KeyValueObservation& operator=(KeyValueObservation&& other) noexcept;
    KeyValueObservation(const KeyValueObservation&) = delete;
    KeyValueObservation& operator=(const KeyValueObservation&) = delete;
    ~KeyValueObservation() { invalidate(); }

    void invalidate();
    bool isValid() const { return id_ != 0 && !observers_.expired(); }

private:
    std::weak_ptr<detail::Observers> observers_;
    std::uint64_t id_ = 0;
};

// The root of every platform-style object. Objects are always owned by std::shared_ptr (make_shared).
// Classes describe their properties once (see ClassBuilder.h); key-value coding, archiving, and the
// equality/hash/copy helpers of fnd::Model all read that table.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    static const Class& staticClass();
    virtual const Class& objectClass() const;
    bool isKindOf(const Class& cls) const;
    bool isMemberOf(const Class& cls) const { return &objectClass() == &cls; }

    // Identity unless a class says otherwise.
    virtual bool isEqual(const Object& other) const;
    virtual std::size_t hash() const;
    // "<ClassName: 0x...>" unless a class says otherwise.
    virtual std::string description() const;
    // Immutable classes return the receiver; others a new object (see Class::copyOf).
    virtual Id copy() const;
    // Ordering used by predicates; unordered unless a class defines one.
    virtual std::partial_ordering compare(const Object& other) const;
    // The text form of a value that has one (numbers, strings, dates, lists of them); absent otherwise.
    virtual std::optional<std::string> stringValue() const;

    Id self() const { return std::const_pointer_cast<Object>(shared_from_this()); }

    // Key-value coding. Scalars come back as fnd::Number and are set from one; an absent object property gives
    // nullptr. Unknown keys raise NSUnknownKeyException; a value of the wrong class NSInvalidArgumentException.
    virtual Id valueForKey(std::string_view key) const;
    virtual void setValueForKey(const Id& value, std::string_view key);
    virtual Id valueForKeyPath(std::string_view keyPath) const;
    virtual void setValueForKeyPath(const Id& value, std::string_view keyPath);
    virtual Id valueForUndefinedKey(std::string_view key) const;
    virtual void setValueForUndefinedKey(const Id& value, std::string_view key);

    // Key-value observation of one key. Setting through key-value coding announces itself; classes announce
    // changes made by their own setters with willChangeValueForKey/didChangeValueForKey. Handlers run on the
    // thread that made the change.
    [[nodiscard]] KeyValueObservation observe(std::string key, ObservingOptions options, KeyValueHandler handler);
    void willChangeValueForKey(std::string_view key);
    void didChangeValueForKey(std::string_view key);
    bool hasObservers() const { return observersFast_.load(std::memory_order_acquire) != nullptr; }

    // Secure keyed coding: by default every archived property of the class chain, under its own name.
    virtual void encodeWithCoder(KeyedArchiver& coder) const;
    virtual void initWithCoder(KeyedUnarchiver& coder);

protected:
    Object() = default;
    // A copy shares nothing of the source's identity: no observers, no owner.
    Object(const Object&) : std::enable_shared_from_this<Object>() {}

private:
    std::shared_ptr<detail::Observers> observers_;
    std::atomic<detail::Observers*> observersFast_{nullptr};
};

// Both absent, or both present and equal.
bool isEqual(const Id& a, const Id& b);
// The description, or "(null)" for an absent object.
std::string describe(const Id& object);
// The text form of an object, or absent.
std::optional<std::string> stringValue(const Id& object);

} // namespace fnd
