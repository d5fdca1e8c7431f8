/*
 * Converts a JSON tree into platform objects by recursion, building the children of an array or
 * object before they are stored in their container.
 */
#include "foundation/PlatformObject.h"

#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Dictionary.h"
#include "foundation/Null.h"
#include "foundation/Number.h"

#include <cstdint>
#include <vector>

namespace fnd {

Id platformObject(const Json& json) {
    switch (json.type()) {
    case Json::value_t::boolean:
        return Number::boolean(json.get<bool>());
    case Json::value_t::number_integer:
        return Number::integer(json.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        // nlohmann's parser stores non-negative integers as unsigned, so a plain 5 arrives here
        // and becomes an integer. From 9223372036854775808 upwards the value no longer fits a
        // signed 64-bit integer and becomes floating, which may round it.
        if (json.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
            return Number::integer(static_cast<std::int64_t>(json.get<std::uint64_t>()));
        }
        return Number::floating(json.get<double>());
    case Json::value_t::number_float:
        return Number::floating(json.get<double>());
    case Json::value_t::string:
        return makeString(json.get<std::string>());
    case Json::value_t::array: {
        std::vector<Id> elements;
        for (const auto& element : json) {
            elements.push_back(platformObject(element));
        }
        return Array::make(std::move(elements));
    }
    case Json::value_t::object: {
        auto dictionary = Dictionary::make();
        for (const auto& [key, element] : json.items()) {
            dictionary->setObject(platformObject(element), key);
        }
        return dictionary;
    }
    // Besides JSON null, the value types without a case above, such as binary, end up as the
    // shared null.
    default:
        return Null::null();
    }
}

} // namespace fnd
