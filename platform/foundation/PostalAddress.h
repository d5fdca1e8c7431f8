#pragma once

#include "foundation/Boxed.h"

#include <string>

namespace fnd {

// A postal address as the contacts framework holds it; every field may be empty.
struct PostalAddress {
    std::string street{};
    std::string subLocality{};
    std::string city{};
    std::string subAdministrativeArea{};
    std::string state{};
    std::string postalCode{};
    std::string country{};
    std::string isoCountryCode{};
    bool operator==(const PostalAddress&) const = default;
};

// Key-value coding and archives use the field names.
template <> struct ValueTraits<PostalAddress> {
    static constexpr std::string_view className = "PostalAddress";
    static std::size_t hash(const PostalAddress& value);
    // The non-empty fields, one per line, street first.
    static std::string description(const PostalAddress& value);
    static void encode(const PostalAddress& value, KeyedArchiver& coder);
    static std::optional<PostalAddress> decode(KeyedUnarchiver& coder);
    static void properties(ClassBuilder<Boxed<PostalAddress>>& builder);
};

} // namespace fnd
