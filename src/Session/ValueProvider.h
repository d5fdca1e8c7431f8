#pragma once

#include "foundation/Any.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

// Marks a value that may be stored in a session's provider table.
class SessionProvider {
public:
    virtual ~SessionProvider() = default;

    // The provider as a plain value: what a dotted path that ends at it gives.
    virtual fnd::Any value() const = 0;
};

// A stored value that answers keys, and may hold further providers under them.
class ValueProvider : public virtual SessionProvider {
public:
    // Text keys only: entries under other keys are not part of it.
    using Content = fnd::Any::Map;

    // The entries whose values can be encoded and decoded.
    virtual Content content() const = 0;
    virtual fnd::Any fetchValue(std::string_view key) const = 0;
    virtual std::shared_ptr<ValueProvider> fetchProvider(std::string_view key) const = 0;
    // The value a navigation rule compares: the one fetchValue gives, unless that is only a text form of it.
    virtual fnd::Any fetchComparableValue(std::string_view key) const { return fetchValue(key); }
};

// How the last key of a walk is read: as templates show it, or as rules compare it.
enum class ValueReading { shown, comparable };

// The value as a provider, when it is one: a text, a map with text keys, a platform dictionary, a Pollaris question
// result, or an object that is itself a value provider.
std::shared_ptr<ValueProvider> asValueProvider(const fnd::Any& value);

// One dotted path walked from a provider: a nested provider is entered, a plain value ends the walk (the remaining
// components are ignored). Nothing for an empty list.
fnd::Any walkProviderPath(const std::vector<std::string>& components, const ValueProvider& provider,
                          ValueReading reading = ValueReading::shown);

} // namespace brivant
