/*
 * Makes, parses and prints 16-byte identifiers. The default constructor draws on the kernel's
 * random source, while fromString and uuidString convert between the bytes and dashed text.
 * Encoding and decoding go through that same text, so decode accepts just what fromString accepts.
 * Parsed bytes are kept as they are, whatever version they carry.
 */
#include "foundation/UUID.h"

#include "foundation/Coding.h"
#include "foundation/PercentEncoding.h"

#include <cerrno>
#include <string_view>
#include <system_error>

#include <sys/random.h>

namespace fnd {
namespace {
constexpr std::string_view hexDigits = "0123456789ABCDEF";


// Four dashes split the 32 digits into 8-4-4-4-12, so they fall at 8, then 8 + 1 + 4 = 13, then 18
// and 23.
bool isDashPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}
} // namespace

UUID::UUID() {
    // The kernel's random source; getrandom blocks only until it is seeded at boot.
    std::size_t filled = 0;
    // A call may deliver fewer bytes than asked or be interrupted, so the loop carries on from
    // what is already filled.
    while (filled < bytes_.size()) {
        ssize_t got = getrandom(bytes_.data() + filled, bytes_.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
    }
    // The high half of byte 6 holds the version: 0xAB becomes 0x4B.
    bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 hold the variant, binary 10: 0xFF becomes 0xBF.
    bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3F) | 0x80);
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isDashPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        int value = hexDigitValue(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        // The first digit of a pair goes to the high half: "A7" gives 0xA0, then 0xA0 | 0x07 =
        // 0xA7.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (value << (nibble % 2 == 0 ? 4 : 0)));
        ++nibble;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += hexDigits[bytes_[i] >> 4];
        text += hexDigits[bytes_[i] & 0x0F];
    }
    return text;
}

void encode(Encoder& encoder, const UUID& uuid) {
    encoder.encode(uuid.uuidString());
}

UUID decode(Decoder& decoder, std::type_identity<UUID>) {
    std::string text = decoder.decode<std::string>();
    if (auto uuid = UUID::fromString(text)) {
        return *uuid;
    }
    decoder.dataCorrupted("Attempted to decode UUID from invalid UUID string.");
    return UUID(UUID::Bytes{});
}

} // namespace fnd

std::size_t std::hash<fnd::UUID>::operator()(const fnd::UUID& uuid) const noexcept {
    std::size_t hash = 0;
    for (auto byte : uuid.bytes()) {
        hash = hash * 131 + byte;
    }
    return hash;
}
