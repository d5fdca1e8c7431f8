/*
 * Converts bytes to Base64 text and back. Encoding packs three bytes into a 24-bit number and cuts
 * it into four 6-bit alphabet indexes; decoding reverses this through a lookup table derived from
 * the same alphabet, so the two directions cannot drift apart.
 */
#include "foundation/Data.h"

#include <array>

namespace fnd {
namespace {
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    // Characters outside the alphabet keep -1, and that includes '=', so the decoder rejects
    // padding found too early.
    table.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return table;
}
constexpr std::array<int, 256> decodeTable = makeDecodeTable();
} // namespace

std::string base64EncodedString(const Data& data) {
    std::string out;
    // Four characters per started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 because size() - 2 would wrap around for inputs shorter than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    if (std::size_t rest = data.size() - i; rest > 0) {
        // The leftover bytes sit at the top with zeros below, so the same shifts apply: the single
        // byte 77 gives indexes 19 and 16, hence "TQ==".
        std::uint32_t n = data[i] << 16;
        if (rest == 2) {
            n |= data[i + 1] << 8;
        }
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<Data> dataFromBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // A non-empty text has at least four characters here, so size() - 2 is in range.
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    Data out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t accumulator = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        int value = decodeTable[static_cast<unsigned char>(text[i])];
        if (value < 0) {
            return std::nullopt;
        }
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        if (i % 4 == 3) {
            out.push_back(static_cast<std::uint8_t>(accumulator >> 16));
            out.push_back(static_cast<std::uint8_t>(accumulator >> 8));
            out.push_back(static_cast<std::uint8_t>(accumulator));
            accumulator = 0;
        }
    }
    // Three characters hold 18 bits: two bytes and two spare low bits, which the shifts drop.
    if (padding == 1) {
        out.push_back(static_cast<std::uint8_t>(accumulator >> 10));
        out.push_back(static_cast<std::uint8_t>(accumulator >> 2));
    } else if (padding == 2) {
        // Two characters hold 12 bits, the low four spare: "TQ" accumulates 19 * 64 + 16 = 1232,
        // and 1232 >> 4 is 77.
        out.push_back(static_cast<std::uint8_t>(accumulator >> 4));
    }
    return out;
}

} // namespace fnd
