#pragma once

#include "foundation/Object.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fnd {

// What the shared helpers do with a property. A property is all of these unless its class says otherwise.
enum class Prop : unsigned {
    none = 0,
    archived = 1, // written and read by keyed coding under its name
    copied = 2,   // carried by Class::copyProperties
    compared = 4, // part of fnd::Model equality
    hashed = 8,   // part of fnd::Model hash (flags count 15 when set)
    all = 15,
    storesCopy = 16, // an object value is copied when set (the platform's "copy" storage)
};
constexpr Prop operator|(Prop a, Prop b) {
    return Prop(unsigned(a) | unsigned(b));
}
constexpr Prop operator-(Prop a, Prop b) {
    return Prop(unsigned(a) & ~unsigned(b));
}
constexpr bool contains(Prop set, Prop traits) {
    return (unsigned(set) & unsigned(traits)) == unsigned(traits);
}

enum class PropertyKind { boolean, integer, floating, float32, object };

// Typed access to one property of one class; made by ClassBuilder from a member or accessor functions.
class PropertyAccessor {
public:
    virtual ~PropertyAccessor() = default;
    virtual Id get(const Object& object) const = 0;
    virtual void set(Object& object, const Id& value, std::string_view key, bool storeCopy) const = 0;
    virtual bool equal(const Object& a, const Object& b) const = 0;
    virtual std::size_t hash(const Object& object) const = 0;
    virtual void copy(const Object& from, Object& to, bool storeCopy) const = 0;
    virtual void encode(const Object& object, KeyedArchiver& coder, std::string_view key) const = 0;
    virtual void decode(Object& object, KeyedUnarchiver& coder, std::string_view key) const = 0;
};

class Property {
public:
    struct Info {
        std::string name;
        PropertyKind kind = PropertyKind::object;
        // Resolved on first use, so a class may hold values of its own class.
        const Class* (*valueClass)() = nullptr;   // object properties: the class of the value
        const Class* (*elementClass)() = nullptr; // array properties: the class of every element
        Prop traits = Prop::all;
        bool readOnly = false;
        bool weak = false;
    };

    Property(Info info, std::unique_ptr<PropertyAccessor> accessor)
        : info_(std::move(info)), accessor_(std::move(accessor)) {}

    const std::string& name() const { return info_.name; }
    PropertyKind kind() const { return info_.kind; }
    const Class* valueClass() const { return info_.valueClass ? info_.valueClass() : nullptr; }
    const Class* elementClass() const { return info_.elementClass ? info_.elementClass() : nullptr; }
    Prop traits() const { return info_.traits; }
    bool has(Prop traits) const { return contains(info_.traits, traits); }
    bool isReadOnly() const { return info_.readOnly; }
    bool isWeak() const { return info_.weak; }
    const PropertyAccessor& accessor() const { return *accessor_; }

    Id get(const Object& object) const { return accessor_->get(object); }
    // Raises NSInvalidArgumentException for a read-only property or a value of the wrong class.
    void set(Object& object, const Id& value) const;

private:
    Info info_;
    std::unique_ptr<PropertyAccessor> accessor_;
};

// A registry entry: name, superclass, factory and property table. Classes live for the whole process.
class Class {
public:
    struct Definition {
        std::string name;
        const Class* superclass = nullptr;
        std::function<Id()> factory;   // a blank instance, as decoding starts from; absent for abstract classes
        std::function<Id()> singleton; // the one instance that decoding yields; archives write no values
        bool immutable = false;        // copy() returns the receiver
        std::vector<Property> properties;
    };

    // Raises NSInternalInconsistencyException when the name is taken.
    static const Class& registerClass(Definition definition);
    static const Class* named(std::string_view name);

    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    const std::string& name() const { return name_; }
    const Class* superclass() const { return superclass_; }
    // Reflexive: a class is a subclass of itself.
    bool isSubclassOf(const Class& other) const;

    bool canCreate() const { return bool(factory_) || bool(singleton_); }
    // A blank instance (the singleton for singleton classes); raises when the class has no factory.
    Id create() const;
    bool isSingleton() const { return bool(singleton_); }
    bool isImmutable() const { return immutable_; }

    // Own or inherited property by name; nullptr when there is none.
    const Property* property(std::string_view name) const;
    // Every property of the chain, the root's first.
    const std::vector<const Property*>& properties() const { return allProperties_; }
    std::span<const Property> ownProperties() const { return ownProperties_; }

    // The table-driven helpers: compared/hashed/copied properties of this class's chain.
    bool propertiesEqual(const Object& a, const Object& b) const;
    std::size_t propertiesHash(const Object& object) const;
    void copyProperties(const Object& from, Object& to) const;
    // A new blank instance given the copied properties of the source.
    Id copyOf(const Object& source) const;

private:
    explicit Class(Definition definition);

    std::string name_;
    const Class* superclass_;
    std::function<Id()> factory_;
    std::function<Id()> singleton_;
    bool immutable_;
    std::vector<Property> ownProperties_;
    std::vector<const Property*> allProperties_;
    std::unordered_map<std::string_view, const Property*> byName_;
};

template <class T> const Class& classOf() {
    return T::staticClass();
}

} // namespace fnd
