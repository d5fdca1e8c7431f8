/*
 * Gives every object key-value coding, key-value observation and archiving, all driven by the
 * property table of its class. Access by key looks the property up and falls back to the
 * undefined-key methods, which raise here. An observed change runs willChangeValueForKey, the
 * change itself, then didChangeValueForKey; the old value waits in the object's observer list
 * between the two calls, so they have to come in pairs. The first observe() creates that list,
 * which then stays for the object's life, and handlers run outside its mutex.
 */
#include "foundation/Object.h"

#include "foundation/Class.h"
#include "foundation/Exception.h"
#include "foundation/KeyedArchiver.h"

#include <algorithm>
#include <fmt/format.h>
#include <mutex>
#include <vector>

namespace fnd {

namespace detail {

// The observers of one object; shared with the observation tokens so either may go first.
class Observers {
public:
    // The handler sits behind a shared pointer so that matching() can copy registrations without
    // copying the function and its captures.
    struct Registration {
        std::uint64_t id;
        std::string key;
        ObservingOptions options;
        std::shared_ptr<const KeyValueHandler> handler;
    };

    // Ids come from one counter for all objects and start at 1, because a token with id 0 stands
    // for no registration.
    std::uint64_t add(std::string key, ObservingOptions options, KeyValueHandler handler) {
        static std::atomic<std::uint64_t> nextId{1};
        std::uint64_t id = nextId.fetch_add(1);
        std::lock_guard lock(mutex_);
        registrations_.push_back(
            {id, std::move(key), options, std::make_shared<const KeyValueHandler>(std::move(handler))});
        return id;
    }

    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        std::erase_if(registrations_, [id](const Registration& r) { return r.id == id; });
    }

    // Returns copies so that the caller can run handlers with the mutex released; a handler may
    // then observe or invalidate on the same object without deadlock. A registration removed after
    // the copy was taken is still called in that round.
    std::vector<Registration> matching(std::string_view key) const {
        std::vector<Registration> found;
        std::lock_guard lock(mutex_);
        for (const auto& registration : registrations_) {
            if (registration.key == key) {
                found.push_back(registration);
            }
        }
        return found;
    }

    void pushPending(std::string_view key, Id oldValue) {
        std::lock_guard lock(mutex_);
        pending_.emplace_back(std::string(key), std::move(oldValue));
    }

    // Searches from the newest entry, so nested changes of one key unwind innermost first, while
    // changes of different keys may overlap: with entries for a, b, a, popping b takes the middle
    // one. Without an entry the result is nullptr, as when the observer was added after the
    // will-change call.
    Id popPending(std::string_view key) {
        std::lock_guard lock(mutex_);
        for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
            if (it->first == key) {
                Id value = std::move(it->second);
                // A reverse iterator's base() points one element past the one it refers to, so the
                // iterator is advanced first. For the last of three entries, it.base() is position
                // 3 and std::next(it).base() is position 2, the entry to erase.
                pending_.erase(std::next(it).base());
                return value;
            }
        }
        return nullptr;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
    std::vector<std::pair<std::string, Id>> pending_; // old values between will- and did-change, innermost last
};

} // namespace detail

namespace {

bool wants(const std::vector<detail::Observers::Registration>& registrations, ObservingOptions option) {
    return std::any_of(registrations.begin(), registrations.end(),
                       [option](const auto& r) { return contains(r.options, option); });
}

// Observed keys are read for old and new values; a key the object cannot read gives no value.
Id observedValue(const Object& object, std::string_view key) {
    try {
        return object.valueForKey(key);
    } catch (const Exception&) {
        return nullptr;
    }
}

// One mutex serves all objects, since it is needed only while an object has no observer list yet;
// this spares each object a mutex of its own.
std::mutex& observersCreationMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

// Zeroing the source's id turns its later invalidate() into a no-op, so the registration ends
// once, with the new token.
KeyValueObservation::KeyValueObservation(KeyValueObservation&& other) noexcept
    : observers_(std::move(other.observers_)), id_(std::exchange(other.id_, 0)) {}

KeyValueObservation& KeyValueObservation::operator=(KeyValueObservation&& other) noexcept {
    if (this != &other) {
        // The registration held so far has to end here; once its id is overwritten, nothing could
        // remove it.
        invalidate();
        observers_ = std::move(other.observers_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void KeyValueObservation::invalidate() {
    if (id_ == 0) {
        return;
    }
    // If the object is already gone, its list went with it and there is nothing to remove.
    if (auto observers = observers_.lock()) {
        observers->remove(id_);
    }
    id_ = 0;
    observers_.reset();
}

Object::~Object() = default;

const Class& Object::staticClass() {
    static const Class& cls = [] {
        Class::Definition root;
        root.name = "Object";
        // The lambda's return type is deduced by value, so std::ref is what carries the reference
        // out. A copy would break isMemberOf, which compares class addresses.
        return std::ref(Class::registerClass(std::move(root)));
    }();
    return cls;
}

const Class& Object::objectClass() const {
    return staticClass();
}

bool Object::isKindOf(const Class& cls) const {
    return objectClass().isSubclassOf(cls);
}

bool Object::isEqual(const Object& other) const {
    return this == &other;
}

// Hashes the address to match the identity test in isEqual. A class that overrides one has to
// override the other, or equal objects could hash differently.
std::size_t Object::hash() const {
    return std::hash<const void*>()(this);
}

std::string Object::description() const {
    return fmt::format("<{}: {}>", objectClass().name(), fmt::ptr(this));
}

Id Object::copy() const {
    if (objectClass().isImmutable()) {
        return self();
    }
    Exception::raise(ExceptionName::invalidArgument, fmt::format("{} does not support copying", objectClass().name()));
}

std::partial_ordering Object::compare(const Object&) const {
    // With an unordered result, less, greater and equal all test false.
    return std::partial_ordering::unordered;
}

std::optional<std::string> Object::stringValue() const {
    return std::nullopt;
}

Id Object::valueForKey(std::string_view key) const {
    if (const Property* property = objectClass().property(key)) {
        return property->get(*this);
    }
    return valueForUndefinedKey(key);
}

void Object::setValueForKey(const Id& value, std::string_view key) {
    const Property* property = objectClass().property(key);
    if (!property) {
        setValueForUndefinedKey(value, key);
        return;
    }
    // Stays true after the last observation ends, because the list is never taken down; the
    // notices then find no registration and return early.
    if (!hasObservers()) {
        property->set(*this, value);
        return;
    }
    willChangeValueForKey(key);
    property->set(*this, value);
    didChangeValueForKey(key);
}

// Splits at the first dot and lets the head object resolve the rest, so a class that overrides
// this method handles its own part of the path. For "a.b.c" the receiver reads "a" and passes on
// "b.c"; an absent head ends the walk with nullptr.
Id Object::valueForKeyPath(std::string_view keyPath) const {
    auto dot = keyPath.find('.');
    if (dot == std::string_view::npos) {
        return valueForKey(keyPath);
    }
    Id head = valueForKey(keyPath.substr(0, dot));
    return head ? head->valueForKeyPath(keyPath.substr(dot + 1)) : nullptr;
}

// Splits at the last dot: for "a.b.c" it reads "a.b" and sets "c" on the result. If that object is
// absent, nothing is set and nothing is raised.
void Object::setValueForKeyPath(const Id& value, std::string_view keyPath) {
    auto dot = keyPath.rfind('.');
    if (dot == std::string_view::npos) {
        setValueForKey(value, keyPath);
        return;
    }
    if (Id target = valueForKeyPath(keyPath.substr(0, dot))) {
        target->setValueForKey(value, keyPath.substr(dot + 1));
    }
}

Id Object::valueForUndefinedKey(std::string_view key) const {
    Exception::raise(ExceptionName::unknownKey,
                     fmt::format("[<{} {}> valueForUndefinedKey:]: this class is not key value coding-compliant for "
                                 "the key {}.",
                                 objectClass().name(), fmt::ptr(this), key));
}

void Object::setValueForUndefinedKey(const Id&, std::string_view key) {
    Exception::raise(ExceptionName::unknownKey,
                     fmt::format("[<{} {}> setValue:forUndefinedKey:]: this class is not key value coding-compliant "
                                 "for the key {}.",
                                 objectClass().name(), fmt::ptr(this), key));
}

KeyValueObservation Object::observe(std::string key, ObservingOptions options, KeyValueHandler handler) {
    detail::Observers* observers = observersFast_.load(std::memory_order_acquire);
    if (!observers) {
        // Two threads may both have seen no list, so it is checked again under the mutex. The
        // release store comes after the list is built and pairs with the acquire loads elsewhere,
        // so a reader that sees the pointer sees a finished list.
        std::lock_guard lock(observersCreationMutex());
        if (!observers_) {
            observers_ = std::make_shared<detail::Observers>();
            observersFast_.store(observers_.get(), std::memory_order_release);
        }
        observers = observers_.get();
    }
    // The initial call comes before registration, so changes the handler makes during it are not
    // reported back to it. It also has to precede the move of the handler below.
    if (contains(options, ObservingOptions::initial)) {
        KeyValueChange change{key, nullptr,
                              contains(options, ObservingOptions::newValue) ? observedValue(*this, key) : nullptr};
        handler(*this, change);
    }
    auto id = observers->add(key, options, std::move(handler));
    return KeyValueObservation(observers_, id);
}

void Object::willChangeValueForKey(std::string_view key) {
    detail::Observers* observers = observersFast_.load(std::memory_order_acquire);
    if (!observers) {
        return;
    }
    auto registrations = observers->matching(key);
    if (registrations.empty()) {
        return;
    }
    // The property is read only if some observer asked for the old value. An entry is pushed
    // either way, so that the matching did-change call pops its own entry and not that of an outer
    // change.
    Id oldValue = wants(registrations, ObservingOptions::oldValue) ? observedValue(*this, key) : nullptr;
    observers->pushPending(key, oldValue);
    for (const auto& registration : registrations) {
        if (contains(registration.options, ObservingOptions::prior)) {
            KeyValueChange change{key, contains(registration.options, ObservingOptions::oldValue) ? oldValue : nullptr,
                                  nullptr, true};
            (*registration.handler)(*this, change);
        }
    }
}

void Object::didChangeValueForKey(std::string_view key) {
    detail::Observers* observers = observersFast_.load(std::memory_order_acquire);
    if (!observers) {
        return;
    }
    // Popped before the registrations are checked; otherwise an entry would remain if the last
    // observer of the key left during the change.
    Id oldValue = observers->popPending(key);
    auto registrations = observers->matching(key);
    if (registrations.empty()) {
        return;
    }
    // Read once, after the change, and shared by the handlers that asked for it.
    Id newValue = wants(registrations, ObservingOptions::newValue) ? observedValue(*this, key) : nullptr;
    for (const auto& registration : registrations) {
        KeyValueChange change{key, contains(registration.options, ObservingOptions::oldValue) ? oldValue : nullptr,
                              contains(registration.options, ObservingOptions::newValue) ? newValue : nullptr};
        (*registration.handler)(*this, change);
    }
}

void Object::encodeWithCoder(KeyedArchiver& coder) const {
    for (const Property* property : objectClass().properties()) {
        // Read-only properties are skipped because decoding could not set them. initWithCoder uses
        // the same test, and the two have to stay alike so that the keys read are the keys
        // written.
        if (property->has(Prop::archived) && !property->isReadOnly()) {
            property->accessor().encode(*this, coder, property->name());
        }
    }
}

void Object::initWithCoder(KeyedUnarchiver& coder) {
    for (const Property* property : objectClass().properties()) {
        if (property->has(Prop::archived) && !property->isReadOnly()) {
            property->accessor().decode(*this, coder, property->name());
        }
    }
}

bool isEqual(const Id& a, const Id& b) {
    // The pointer comparison covers two absent objects and also skips the virtual call when both
    // are the same object.
    return a == b || (a && b && a->isEqual(*b));
}

std::string describe(const Id& object) {
    return object ? object->description() : "(null)";
}

std::optional<std::string> stringValue(const Id& object) {
    return object ? object->stringValue() : std::nullopt;
}

} // namespace fnd
