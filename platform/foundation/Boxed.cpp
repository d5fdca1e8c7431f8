/*
 * Hashes byte data through a text view of the same memory, without copying it, and prints its
 * length followed by two lower-case hex digits per byte.
 */
#include "foundation/Boxed.h"

#include <fmt/format.h>
#include <string_view>

namespace fnd {

std::size_t ValueTraits<Data>::hash(const Data& value) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
}

std::string ValueTraits<Data>::description(const Data& value) {
    std::string bytes;
    for (auto byte : value) {
        bytes += fmt::format("{:02x}", byte);
    }
    return fmt::format("{{length = {}, bytes = 0x{}}}", value.size(), bytes);
}

} // namespace fnd
