#pragma once

// Declaring a platform-style class:
//
//   class Card : public fnd::Subclass<Card, fnd::Model> {
//   public:
//       static void describe(fnd::ClassBuilder<Card>& c) {
//           c.name("Card")
//               .property("title", &Card::title)                      // optional text
//               .property("count", &Card::count, fnd::Prop::all - fnd::Prop::hashed)
//               .property("image", &Card::image, &Card::setImage)     // through accessors
//               .readOnly("isEmpty", &Card::isEmpty);                  // computed, key-value coding only
//       }
//       std::optional<std::string> title;
//       std::int64_t count = 0;
//       ...
//   };
//
// From that table come key-value coding, keyed coding, and (for fnd::Model) equality, hash and copying.
// Member types: bool, integers and enumerations, double, float, std::shared_ptr / std::weak_ptr of an object
// class, std::vector of std::shared_ptr (an Array), and any value type T with a ValueTraits<T> specialisation
// (std::string, fnd::Data, ...), plain or std::optional.
//
// Types of layers above the foundation take part the same way: a class derives from fnd::Object through
// Subclass and codes itself in encodeWithCoder/initWithCoder; a value type, or a std::shared_ptr to a class that
// is no fnd::Object (null meaning absent), gets a ValueTraits specialisation in its own layer.

#include "foundation/Class.h"
#include "foundation/Exception.h"
#include "foundation/KeyedArchiver.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace fnd {

class Array;
class Dictionary;
template <class T> class Boxed;

// Specialise for a value type T to box it as Boxed<T>. Members:
//   static constexpr std::string_view className;
//   static std::size_t hash(const T&);
//   static std::string description(const T&);
//   static void encode(const T&, KeyedArchiver&);
//   static std::optional<T> decode(KeyedUnarchiver&);      // nothing fails the decoding
// and optionally
//   static bool equal(const T&, const T&);                  // for types without operator==
//   static std::optional<std::string> stringValue(const T&);
//   static std::partial_ordering compare(const T&, const T&);
//   static void properties(ClassBuilder<Boxed<T>>&);   // keys for key-value coding
template <class T> struct ValueTraits;

template <class T>
concept BoxableValue = requires {
    ValueTraits<T>::className;
};

template <class Self> class ClassBuilder;
template <class Self> const Class& registerClass();

// The base of every registered class: `class Card : public fnd::Subclass<Card, Base>` with a public static
// `describe(fnd::ClassBuilder<Card>&)`. Registration happens at static initialisation (or on first use).
template <class Self, class Base> class Subclass : public Base {
public:
    using Base::Base;
    using Super = Base;

    static const Class& staticClass() {
        static const Class& cls = registerClass<Self>();
        return cls;
    }
    const Class& objectClass() const override {
        (void)registration_;
        return staticClass();
    }

private:
    static inline const Class* const registration_ = &staticClass();
};

namespace detail {
// Boxing helpers defined beside the boxed classes, so this header needs none of them.
Id boxBoolean(bool value);
Id boxInteger(std::int64_t value);
Id boxDouble(double value);
Id boxFloat(float value);
bool unboxBoolean(const Id& value, std::string_view key);
std::int64_t unboxInteger(const Id& value, std::string_view key);
double unboxDouble(const Id& value, std::string_view key);
float unboxFloat(const Id& value, std::string_view key);
std::size_t hashDouble(double value);
const Class& arrayClass();
Id makeArray(std::vector<Id> elements);
// The elements of an Array; raises NSInvalidArgumentException naming the key for anything else.
const std::vector<Id>& arrayElements(const Id& array, std::string_view key);
// The elements of an array of objects of the class, as KeyedUnarchiver::decodeArrayOfObjects reads it.
std::optional<std::vector<Id>> decodeArrayElements(KeyedUnarchiver& coder, std::string_view key,
                                                   const Class& elementClass);
// String, Number, Null, Data, Date, Array, Dictionary: what untyped array and dictionary members may hold.
std::span<const Class* const> propertyListClasses();
[[noreturn]] void raiseWrongClass(std::string_view key, const Id& value, const Class& expected);
[[noreturn]] void raiseNil(std::string_view key);
[[noreturn]] void raiseReadOnly(std::string_view key);

template <class Range> std::size_t hashElements(const Range& elements) {
    std::size_t hash = elements.size();
    for (const auto& element : elements) {
        hash = hash * 31 + (element ? element->hash() : 0);
    }
    return hash;
}

template <class U> std::span<const Class* const> allowedClassesFor() {
    if constexpr (std::same_as<U, Array> || std::same_as<U, Dictionary>) {
        return propertyListClasses();
    } else {
        static const Class* const classes[] = {&U::staticClass()};
        return classes;
    }
}
} // namespace detail

// How one member type is boxed, compared, hashed, copied and coded.
template <class M> struct PropertyType;

template <> struct PropertyType<bool> {
    static constexpr PropertyKind kind = PropertyKind::boolean;
    static const Class* valueClass() { return nullptr; }
    static const Class* elementClass() { return nullptr; }
    static Id box(bool value) { return detail::boxBoolean(value); }
    static bool unbox(const Id& value, std::string_view key) { return detail::unboxBoolean(value, key); }
    static bool equal(bool a, bool b) { return a == b; }
    static std::size_t hash(bool value) { return value ? 15 : 0; }
    static bool copied(bool value) { return value; }
    static void encode(KeyedArchiver& coder, std::string_view key, bool value) { coder.encodeBool(key, value); }
    static bool decode(KeyedUnarchiver& coder, std::string_view key) { return coder.decodeBool(key); }
};

template <class M>
requires(std::is_integral_v<M> && !std::same_as<M, bool>) || std::is_enum_v<M> struct PropertyType<M> {
    static constexpr PropertyKind kind = PropertyKind::integer;
    static const Class* valueClass() { return nullptr; }
    static const Class* elementClass() { return nullptr; }
    static Id box(M value) { return detail::boxInteger(static_cast<std::int64_t>(value)); }
    static M unbox(const Id& value, std::string_view key) { return static_cast<M>(detail::unboxInteger(value, key)); }
    static bool equal(M a, M b) { return a == b; }
    static std::size_t hash(M value) { return static_cast<std::size_t>(value); }
    static M copied(M value) { return value; }
    static void encode(KeyedArchiver& coder, std::string_view key, M value) {
        coder.encodeInteger(key, static_cast<std::int64_t>(value));
    }
    static M decode(KeyedUnarchiver& coder, std::string_view key) { return static_cast<M>(coder.decodeInteger(key)); }
};

template <> struct PropertyType<double> {
    static constexpr PropertyKind kind = PropertyKind::floating;
    static const Class* valueClass() { return nullptr; }
    static const Class* elementClass() { return nullptr; }
    static Id box(double value) { return detail::boxDouble(value); }
    static double unbox(const Id& value, std::string_view key) { return detail::unboxDouble(value, key); }
    static bool equal(double a, double b) { return a == b || (a != a && b != b); }
    static std::size_t hash(double value) { return detail::hashDouble(value); }
    static double copied(double value) { return value; }
    static void encode(KeyedArchiver& coder, std::string_view key, double value) { coder.encodeDouble(key, value); }
    static double decode(KeyedUnarchiver& coder, std::string_view key) { return coder.decodeDouble(key); }
};

template <> struct PropertyType<float> {
    static constexpr PropertyKind kind = PropertyKind::float32;
    static const Class* valueClass() { return nullptr; }
    static const Class* elementClass() { return nullptr; }
    static Id box(float value) { return detail::boxFloat(value); }
    static float unbox(const Id& value, std::string_view key) { return detail::unboxFloat(value, key); }
    static bool equal(float a, float b) { return a == b || (a != a && b != b); }
    static std::size_t hash(float value) { return detail::hashDouble(value); }
    static float copied(float value) { return value; }
    static void encode(KeyedArchiver& coder, std::string_view key, float value) { coder.encodeFloat(key, value); }
    static float decode(KeyedUnarchiver& coder, std::string_view key) { return coder.decodeFloat(key); }
};

template <class U>
requires std::derived_from<U, Object>
struct PropertyType<std::shared_ptr<U>> {
    using Value = std::shared_ptr<U>;
    static constexpr PropertyKind kind = PropertyKind::object;
    static const Class* valueClass() { return &U::staticClass(); }
    static const Class* elementClass() { return nullptr; }
    static Id box(const Value& value) { return value; }
    static Value unbox(const Id& value, std::string_view key) {
        if (!value) {
            return nullptr;
        }
        auto typed = std::dynamic_pointer_cast<U>(value);
        if (!typed) {
            detail::raiseWrongClass(key, value, U::staticClass());
        }
        return typed;
    }
    static bool equal(const Value& a, const Value& b) { return isEqual(a, b); }
    static std::size_t hash(const Value& value) { return value ? value->hash() : 0; }
    static Value copied(const Value& value) { return value ? std::dynamic_pointer_cast<U>(value->copy()) : nullptr; }
    static void encode(KeyedArchiver& coder, std::string_view key, const Value& value) {
        coder.encodeObject(key, value);
    }
    static Value decode(KeyedUnarchiver& coder, std::string_view key) {
        return std::dynamic_pointer_cast<U>(coder.decodeObject(key, detail::allowedClassesFor<U>()));
    }
};

// A weak reference: coded as the object (the unarchiver keeps it alive until decoding ends); a copy refers to the
// same object.
template <class U>
requires std::derived_from<U, Object>
struct PropertyType<std::weak_ptr<U>> {
    using Value = std::weak_ptr<U>;
    using Strong = PropertyType<std::shared_ptr<U>>;
    static constexpr PropertyKind kind = PropertyKind::object;
    static const Class* valueClass() { return &U::staticClass(); }
    static const Class* elementClass() { return nullptr; }
    static Id box(const Value& value) { return value.lock(); }
    static Value unbox(const Id& value, std::string_view key) { return Strong::unbox(value, key); }
    static bool equal(const Value& a, const Value& b) { return a.lock() == b.lock(); }
    static std::size_t hash(const Value& value) { return std::hash<std::shared_ptr<U>>()(value.lock()); }
    static Value copied(const Value& value) { return value; }
    static void encode(KeyedArchiver& coder, std::string_view key, const Value& value) {
        coder.encodeObject(key, value.lock());
    }
    static Value decode(KeyedUnarchiver& coder, std::string_view key) {
        return std::dynamic_pointer_cast<U>(coder.decodeWeakObject(key, detail::allowedClassesFor<U>()));
    }
};

// A plain value: decoding leaves the member as it is when the archive has no value for it. A nullable value
// (a pointer to a class of another layer with ValueTraits of its own) is absent when null.
template <BoxableValue T> struct PropertyType<T> {
    static constexpr PropertyKind kind = PropertyKind::object;
    static constexpr bool keepsValueWhenMissing = true;
    static constexpr bool nullable = requires(const T& value) { value == nullptr; };
    static bool isNull(const T& value) {
        if constexpr (nullable) {
            return value == nullptr;
        } else {
            return false;
        }
    }
    static const Class* valueClass() { return &Boxed<T>::staticClass(); }
    static const Class* elementClass() { return nullptr; }
    static Id box(const T& value) { return isNull(value) ? nullptr : std::make_shared<Boxed<T>>(value); }
    static T unbox(const Id& value, std::string_view key) {
        if (!value) {
            if constexpr (nullable) {
                return T{};
            } else {
                detail::raiseNil(key);
            }
        }
        auto* boxed = dynamic_cast<const Boxed<T>*>(value.get());
        if (!boxed) {
            detail::raiseWrongClass(key, value, Boxed<T>::staticClass());
        }
        return boxed->value();
    }
    static bool equal(const T& a, const T& b) {
        return isNull(a) || isNull(b) ? isNull(a) == isNull(b) : Boxed<T>::valuesEqual(a, b);
    }
    static std::size_t hash(const T& value) { return isNull(value) ? 0 : ValueTraits<T>::hash(value); }
    static T copied(const T& value) { return value; }
    static void encode(KeyedArchiver& coder, std::string_view key, const T& value) {
        if constexpr (std::same_as<T, std::string>) {
            coder.encodeString(key, value);
        } else {
            coder.encodeObject(key, box(value));
        }
    }
    static std::optional<T> decode(KeyedUnarchiver& coder, std::string_view key) {
        if constexpr (std::same_as<T, std::string>) {
            return coder.decodeString(key);
        } else {
            auto boxed = coder.decodeObjectOfClass<Boxed<T>>(key);
            return boxed ? std::optional<T>(boxed->value()) : std::nullopt;
        }
    }
};

// An array of objects of one class, boxed as an Array. Copies share the elements.
template <class U>
requires std::derived_from<U, Object>
struct PropertyType<std::vector<std::shared_ptr<U>>> {
    using Value = std::vector<std::shared_ptr<U>>;
    static constexpr PropertyKind kind = PropertyKind::object;
    static constexpr bool keepsValueWhenMissing = true;
    static const Class* valueClass() { return &detail::arrayClass(); }
    static const Class* elementClass() { return &U::staticClass(); }
    static Id box(const Value& value) { return detail::makeArray(std::vector<Id>(value.begin(), value.end())); }
    static Value unbox(const Id& value, std::string_view key) {
        if (!value) {
            return {};
        }
        Value typed;
        for (const auto& element : detail::arrayElements(value, key)) {
            auto cast = std::dynamic_pointer_cast<U>(element);
            if (!cast) {
                detail::raiseWrongClass(key, element, U::staticClass());
            }
            typed.push_back(std::move(cast));
        }
        return typed;
    }
    static bool equal(const Value& a, const Value& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return isEqual(x, y); });
    }
    static std::size_t hash(const Value& value) { return detail::hashElements(value); }
    static Value copied(const Value& value) { return value; }
    static void encode(KeyedArchiver& coder, std::string_view key, const Value& value) {
        coder.encodeObject(key, box(value));
    }
    static std::optional<Value> decode(KeyedUnarchiver& coder, std::string_view key) {
        auto elements = detail::decodeArrayElements(coder, key, U::staticClass());
        if (!elements) {
            return std::nullopt;
        }
        Value typed;
        typed.reserve(elements->size());
        for (const auto& element : *elements) {
            typed.push_back(std::dynamic_pointer_cast<U>(element));
        }
        return typed;
    }
};

// An optional plain value or array: absent is nullptr, and nothing is written for it.
template <class T>
requires requires {
    PropertyType<T>::keepsValueWhenMissing;
}
struct PropertyType<std::optional<T>> {
    using Value = std::optional<T>;
    using Plain = PropertyType<T>;
    static constexpr PropertyKind kind = PropertyKind::object;
    static const Class* valueClass() { return Plain::valueClass(); }
    static const Class* elementClass() { return Plain::elementClass(); }
    static Id box(const Value& value) { return value ? Plain::box(*value) : nullptr; }
    static Value unbox(const Id& value, std::string_view key) {
        return value ? Value(Plain::unbox(value, key)) : std::nullopt;
    }
    static bool equal(const Value& a, const Value& b) {
        return a.has_value() == b.has_value() && (!a || Plain::equal(*a, *b));
    }
    static std::size_t hash(const Value& value) { return value ? Plain::hash(*value) : 0; }
    static Value copied(const Value& value) { return value; }
    static void encode(KeyedArchiver& coder, std::string_view key, const Value& value) {
        if (value) {
            Plain::encode(coder, key, *value);
        }
    }
    static Value decode(KeyedUnarchiver& coder, std::string_view key) { return Plain::decode(coder, key); }
};

namespace detail {
template <class T> struct IsWeak : std::false_type {};
template <class U> struct IsWeak<std::weak_ptr<U>> : std::true_type {};

// Property access through a getter and a setter (either may be a member pointer, a member function or a lambda);
// Set is std::nullptr_t for a read-only property.
template <class Self, class M, class Get, class Set> class MemberAccessor final : public PropertyAccessor {
public:
    using Type = PropertyType<M>;
    static constexpr bool readOnly = std::is_null_pointer_v<Set>;

    MemberAccessor(Get get, Set set) : get_(std::move(get)), set_(std::move(set)) {}

    Id get(const Object& object) const override { return Type::box(read(object)); }
    void set(Object& object, const Id& value, std::string_view key, bool storeCopy) const override {
        if constexpr (readOnly) {
            raiseReadOnly(key);
        } else {
            M typed = Type::unbox(value, key);
            write(object, storeCopy ? Type::copied(typed) : std::move(typed));
        }
    }
    bool equal(const Object& a, const Object& b) const override { return Type::equal(read(a), read(b)); }
    std::size_t hash(const Object& object) const override { return Type::hash(read(object)); }
    void copy(const Object& from, Object& to, bool storeCopy) const override {
        if constexpr (!readOnly) {
            write(to, storeCopy ? Type::copied(read(from)) : M(read(from)));
        }
    }
    void encode(const Object& object, KeyedArchiver& coder, std::string_view key) const override {
        Type::encode(coder, key, read(object));
    }
    void decode(Object& object, KeyedUnarchiver& coder, std::string_view key) const override {
        if constexpr (readOnly) {
            return;
        } else if constexpr (requires { Type::keepsValueWhenMissing; }) {
            if (auto value = Type::decode(coder, key)) {
                write(object, std::move(*value));
            }
        } else {
            write(object, Type::decode(coder, key));
        }
    }

private:
    static const Self& self(const Object& object) { return static_cast<const Self&>(object); }
    decltype(auto) read(const Object& object) const { return std::invoke(get_, self(object)); }
    void write(Object& object, M value) const { std::invoke(set_, static_cast<Self&>(object), std::move(value)); }

    Get get_;
    Set set_;
};
} // namespace detail

// Collects a class's name, factory and properties; see the example at the top of this file.
template <class Self> class ClassBuilder {
public:
    explicit ClassBuilder(const Class* superclass) { definition_.superclass = superclass; }

    ClassBuilder& name(std::string name) {
        definition_.name = std::move(name);
        return *this;
    }
    // How decoding and copying make a blank instance; a public default constructor is used when there is one.
    ClassBuilder& factory(std::function<std::shared_ptr<Self>()> make) {
        definition_.factory = [make = std::move(make)]() -> Id { return make(); };
        return *this;
    }
    ClassBuilder& immutable() {
        definition_.immutable = true;
        return *this;
    }
    // The one instance of the class: decoding yields it, copying returns it, archives hold no values for it.
    ClassBuilder& singleton(std::function<std::shared_ptr<Self>()> instance) {
        definition_.singleton = [instance = std::move(instance)]() -> Id { return instance(); };
        definition_.immutable = true;
        return *this;
    }

    template <class M>
    requires(!std::is_function_v<M>) ClassBuilder& property(std::string name, M Self::*member,
                                                            Prop traits = Prop::all) {
        return add<M>(std::move(name), traits, member,
                      [member](Self& self, M value) { self.*member = std::move(value); });
    }
    template <class Get, class Set>
    requires(!std::same_as<Set, Prop>) ClassBuilder& property(std::string name, Get getter, Set setter,
                                                              Prop traits = Prop::all) {
        using M = std::remove_cvref_t<std::invoke_result_t<Get, const Self&>>;
        return add<M>(std::move(name), traits, std::move(getter), std::move(setter));
    }
    // A computed property: key-value coding reads it; nothing else uses it.
    template <class Get> ClassBuilder& readOnly(std::string name, Get getter) {
        using M = std::remove_cvref_t<std::invoke_result_t<Get, const Self&>>;
        return add<M>(std::move(name), Prop::none, std::move(getter), nullptr);
    }

    Class::Definition take() { return std::move(definition_); }

private:
    template <class M, class Get, class Set> ClassBuilder& add(std::string name, Prop traits, Get get, Set set) {
        using Type = PropertyType<M>;
        Property::Info info{std::move(name),         Type::kind, &Type::valueClass,
                            &Type::elementClass,     traits,     std::is_null_pointer_v<Set>,
                            detail::IsWeak<M>::value};
        definition_.properties.emplace_back(
            std::move(info),
            std::make_unique<detail::MemberAccessor<Self, M, Get, Set>>(std::move(get), std::move(set)));
        return *this;
    }

    Class::Definition definition_;
};

template <class Self> const Class& registerClass() {
    ClassBuilder<Self> builder(&Self::Super::staticClass());
    if constexpr (std::is_default_constructible_v<Self> && !std::is_abstract_v<Self>) {
        builder.factory([] { return std::make_shared<Self>(); });
    }
    Self::describe(builder);
    return Class::registerClass(builder.take());
}

} // namespace fnd

#include "foundation/Boxed.h"
