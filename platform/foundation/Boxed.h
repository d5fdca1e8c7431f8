/*
 * Wraps a plain value as a platform object and leaves whatever depends on the value's type to its
 * ValueTraits. Hashing, description and coding are required of the traits; comparison, text form,
 * custom equality and properties are optional and detected at compile time, with a fallback for
 * each. The traits for text and bytes are given here, and decoding fills a blank instance through
 * the same traits that encoded it.
 */
#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Data.h"

#include <compare>
#include <memory>
#include <optional>
#include <string>

namespace fnd {

// An immutable object holding one value of a value type; see ValueTraits in ClassBuilder.h. The class is named
// by the traits, so each boxed type is its own registered class. Only a blank instance made for decoding is
// without a value, until its coder gives it one.
template <class T> class Boxed final : public Subclass<Boxed<T>, Object> {
public:
    using Traits = ValueTraits<T>;

    Boxed() = default;
    explicit Boxed(T value) : value_(std::move(value)) {}

    static std::shared_ptr<Boxed> make(T value) { return std::make_shared<Boxed>(std::move(value)); }

    // Needs a value to be present: on a blank instance that has not been decoded this dereferences
    // an empty optional.
    const T& value() const { return *value_; }

    bool isEqual(const Object& other) const override {
        // The class test must come first, as it is what makes the static_cast valid. Objects of
        // another class are unequal, even when they print the same text.
        return other.isMemberOf(Boxed::staticClass()) && valuesEqual(*value_, *static_cast<const Boxed&>(other).value_);
    }
    std::size_t hash() const override { return Traits::hash(*value_); }
    std::string description() const override { return Traits::description(*value_); }
    // Sharing the object is enough for a copy, because nothing changes the value once it is made
    // or decoded.
    Id copy() const override { return this->self(); }
    std::partial_ordering compare(const Object& other) const override {
        // Types whose traits have no compare(), such as Data, are unordered even against
        // themselves, and so is an object of another class.
        if constexpr (requires { Traits::compare(*value_, *value_); }) {
            if (other.isMemberOf(Boxed::staticClass())) {
                return Traits::compare(*value_, *static_cast<const Boxed&>(other).value_);
            }
        }
        return std::partial_ordering::unordered;
    }
    std::optional<std::string> stringValue() const override {
        if constexpr (requires { Traits::stringValue(*value_); }) {
            return Traits::stringValue(*value_);
        } else {
            return std::nullopt;
        }
    }
    void encodeWithCoder(KeyedArchiver& coder) const override { Traits::encode(*value_, coder); }
    void initWithCoder(KeyedUnarchiver& coder) override {
        value_ = Traits::decode(coder);
        // A failed decode leaves the object blank, so the coder is told of the failure instead of
        // the blank object passing as a result.
        if (!value_) {
            coder.failWithReason(std::string("cannot decode a value of class ") + std::string(Traits::className));
        }
    }

    // Traits may define equal() for types without operator==.
    static bool valuesEqual(const T& a, const T& b) {
        // An equal() in the traits wins even where the type has its own operator==.
        if constexpr (requires { Traits::equal(a, b); }) {
            return Traits::equal(a, b);
        } else {
            return a == b;
        }
    }

    static void describe(ClassBuilder<Boxed>& builder) {
        builder.name(std::string(Traits::className)).immutable();
        if constexpr (requires { Traits::properties(builder); }) {
            Traits::properties(builder);
        }
    }

private:
    std::optional<T> value_;
};

// A specialisation has to be declared before anything instantiates Boxed for that type, so this
// one stands above the String alias and makeString().
template <> struct ValueTraits<std::string> {
    static constexpr std::string_view className = "String";
    static std::size_t hash(const std::string& value) { return std::hash<std::string>()(value); }
    static std::string description(const std::string& value) { return value; }
    static std::optional<std::string> stringValue(const std::string& value) { return value; }
    static std::partial_ordering compare(const std::string& a, const std::string& b) { return a <=> b; }
    // The key has to match the one in decode(), or archived texts no longer read back.
    static void encode(const std::string& value, KeyedArchiver& coder) { coder.encodeString("string", value); }
    static std::optional<std::string> decode(KeyedUnarchiver& coder) { return coder.decodeString("string"); }
};

template <> struct ValueTraits<Data> {
    static constexpr std::string_view className = "Data";
    static std::size_t hash(const Data& value);
    // "{length = 3, bytes = 0x616263}"
    static std::string description(const Data& value);
    // As with texts, encode() and decode() must agree on the key. Data has no stringValue() here,
    // so a boxed Data has no text form and is left out of an array's joined text.
    static void encode(const Data& value, KeyedArchiver& coder) { coder.encodeBytes("bytes", value); }
    static std::optional<Data> decode(KeyedUnarchiver& coder) { return coder.decodeBytes("bytes"); }
};

// The platform's string object.
using String = Boxed<std::string>;

inline std::shared_ptr<String> makeString(std::string text) {
    return String::make(std::move(text));
}

template <class T> std::shared_ptr<Boxed<T>> box(T value) {
    return Boxed<T>::make(std::move(value));
}

} // namespace fnd
