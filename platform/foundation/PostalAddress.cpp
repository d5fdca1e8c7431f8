/*
 * Implements hashing, description, archiving and property access for postal addresses by looping
 * over one table of names and member pointers, so the operations cover the same fields.
 */
#include "foundation/PostalAddress.h"

namespace fnd {

namespace {

// The names serve as archive keys and property names, so changing one stops older archives from
// filling that field. The order sets the order of the description lines.
constexpr std::pair<std::string_view, std::string PostalAddress::*> fields[] = {
    {"street", &PostalAddress::street},   {"subLocality", &PostalAddress::subLocality},
    {"city", &PostalAddress::city},       {"subAdministrativeArea", &PostalAddress::subAdministrativeArea},
    {"state", &PostalAddress::state},     {"postalCode", &PostalAddress::postalCode},
    {"country", &PostalAddress::country}, {"isoCountryCode", &PostalAddress::isoCountryCode},
};

} // namespace

std::size_t ValueTraits<PostalAddress>::hash(const PostalAddress& value) {
    std::size_t hash = 0;
    for (auto [name, field] : fields) {
        // Multiplying by 31 at each step makes the position count, so a text moved to another
        // field normally changes the hash.
        hash = hash * 31 + std::hash<std::string>()(value.*field);
    }
    return hash;
}

std::string ValueTraits<PostalAddress>::description(const PostalAddress& value) {
    std::string text;
    for (auto [name, field] : fields) {
        if (!(value.*field).empty()) {
            text += (text.empty() ? "" : "\n") + value.*field;
        }
    }
    return text;
}

void ValueTraits<PostalAddress>::encode(const PostalAddress& value, KeyedArchiver& coder) {
    for (auto [name, field] : fields) {
        coder.encodeString(name, value.*field);
    }
}

std::optional<PostalAddress> ValueTraits<PostalAddress>::decode(KeyedUnarchiver& coder) {
    PostalAddress value;
    for (auto [name, field] : fields) {
        // A field absent from the archive becomes empty, so decoding yields an address even then.
        value.*field = coder.decodeString(name).value_or("");
    }
    return value;
}

void ValueTraits<PostalAddress>::properties(ClassBuilder<Boxed<PostalAddress>>& builder) {
    for (auto [name, field] : fields) {
        builder.readOnly(std::string(name),
                         [field](const Boxed<PostalAddress>& boxed) { return boxed.value().*field; });
    }
}

} // namespace fnd
