#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace fnd {

class Encoder;
class Decoder;

// A universally unique identifier; a new one is random (version 4).
class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    UUID();
    explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    // The 8-4-4-4-12 form in either letter case; anything else gives nothing.
    static std::optional<UUID> fromString(std::string_view text);

    // The 8-4-4-4-12 form in upper-case hexadecimal, as the platform prints it.
    std::string uuidString() const;
    const Bytes& bytes() const { return bytes_; }

    auto operator<=>(const UUID&) const = default;

private:
    Bytes bytes_;
};

// Coded as its text.
void encode(Encoder& encoder, const UUID& uuid);
UUID decode(Decoder& decoder, std::type_identity<UUID>);

} // namespace fnd

template <> struct std::hash<fnd::UUID> { std::size_t operator()(const fnd::UUID& uuid) const noexcept; };
