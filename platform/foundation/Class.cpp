/*
 * Keeps the process-wide table of runtime classes and carries out equality, hashing and copying
 * from each class's property list. A class is built from its definition, merged with its
 * superclass's properties and entered under its name. The generic operations then walk the merged
 * list, pick properties by their traits and leave the typed work to the accessors. Classes are
 * never freed, so plain pointers and name views to them stay valid.
 */
#include "foundation/Class.h"

#include "foundation/Exception.h"

#include <fmt/format.h>
#include <mutex>

namespace fnd {

namespace {

// The keys view the names stored in the classes themselves. The mutex guards every access to the
// map.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string_view, const Class*> byName;
};

Registry& registry() {
    static auto* instance = new Registry(); // classes outlive every object, so the registry is never torn down
    return *instance;
}

} // namespace

void Property::set(Object& object, const Id& value) const {
    accessor_->set(object, value, info_.name, has(Prop::storesCopy));
}

Class::Class(Definition definition)
    : name_(std::move(definition.name)), superclass_(definition.superclass), factory_(std::move(definition.factory)),
      singleton_(std::move(definition.singleton)), immutable_(definition.immutable),
      ownProperties_(std::move(definition.properties)) {
    if (superclass_) {
        allProperties_ = superclass_->allProperties_;
        byName_ = superclass_->byName_;
    }
    // The pointers and name keys refer into ownProperties_, which must not change after this.
    // Inherited entries come first; an own property of the same name replaces the inherited one in
    // byName_, but both stay in allProperties_.
    for (const auto& property : ownProperties_) {
        allProperties_.push_back(&property);
        byName_[property.name()] = &property;
    }
}

const Class& Class::registerClass(Definition definition) {
    if (definition.name.empty()) {
        Exception::raise(ExceptionName::internalInconsistency, "a class needs a name");
    }
    auto& reg = registry();
    // One lock spans the check and the insertion, so two threads cannot both register a name. The
    // mutex is not recursive: nothing below may look up or register a class.
    std::lock_guard lock(reg.mutex);
    if (reg.byName.contains(definition.name)) {
        Exception::raise(ExceptionName::internalInconsistency,
                         fmt::format("a class named {} is already registered", definition.name));
    }
    const auto* cls = new Class(std::move(definition)); // lives for the process
    // The key comes from the new class, because the definition's name has been moved away.
    reg.byName.emplace(cls->name(), cls);
    return *cls;
}

const Class* Class::named(std::string_view name) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.byName.find(name);
    return it == reg.byName.end() ? nullptr : it->second;
}

bool Class::isSubclassOf(const Class& other) const {
    for (const Class* cls = this; cls; cls = cls->superclass_) {
        // Classes are compared by address, which works because each is registered once and cannot
        // be copied.
        if (cls == &other) {
            return true;
        }
    }
    return false;
}

Id Class::create() const {
    // The singleton goes first because registerClass<Self>() also installs a factory for
    // default-constructible classes.
    if (singleton_) {
        return singleton_();
    }
    if (!factory_) {
        Exception::raise(ExceptionName::invalidArgument, fmt::format("{} cannot be instantiated", name_));
    }
    return factory_();
}

const Property* Class::property(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// Both objects must be instances of this class or a subclass: the accessors cast without checking.
bool Class::propertiesEqual(const Object& a, const Object& b) const {
    for (const Property* property : allProperties_) {
        if (property->has(Prop::compared) && !property->accessor().equal(a, b)) {
            return false;
        }
    }
    return true;
}

std::size_t Class::propertiesHash(const Object& object) const {
    std::size_t hash = 0;
    for (const Property* property : allProperties_) {
        if (property->has(Prop::hashed)) {
            // XOR makes the property order irrelevant, and equal hashes cancel: two true flags
            // give 15 ^ 15 = 0. A hashed property should also be compared, or equal objects could
            // hash differently.
            hash ^= property->accessor().hash(object);
        }
    }
    return hash;
}

void Class::copyProperties(const Object& from, Object& to) const {
    for (const Property* property : allProperties_) {
        if (property->has(Prop::copied) && !property->isReadOnly()) {
            property->accessor().copy(from, to, property->has(Prop::storesCopy));
        }
    }
}

Id Class::copyOf(const Object& source) const {
    if (immutable_) {
        return source.self();
    }
    // Properties without the copied trait keep the blank instance's values.
    Id copy = create();
    copyProperties(source, *copy);
    return copy;
}

} // namespace fnd

namespace fnd::detail {

// The value can be null here, as when an array property receives a null element.
void raiseWrongClass(std::string_view key, const Id& value, const Class& expected) {
    Exception::raise(ExceptionName::invalidArgument,
                     fmt::format("value of class {} is not valid for the key {} (expected {})",
                                 value ? value->objectClass().name() : "(null)", key, expected.name()));
}

void raiseNil(std::string_view key) {
    Exception::raise(ExceptionName::invalidArgument, fmt::format("cannot set nil for the key {}", key));
}

void raiseReadOnly(std::string_view key) {
    Exception::raise(ExceptionName::invalidArgument, fmt::format("the key {} is read-only", key));
}

} // namespace fnd::detail
