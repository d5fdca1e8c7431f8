/*
 * Turns hexadecimal text into bytes for tests and throws std::invalid_argument on a stray
 * character or an unpaired digit; empty text gives no bytes.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace testsupport {

// "0a 1B:ff" -> {0x0a, 0x1b, 0xff}; spaces, colons and line breaks are ignored, as published vectors lay them out.
inline std::vector<std::uint8_t> bytesFromHex(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    // Holds the first digit of a pair, or -1 between pairs. Separators leave it alone, so "1 B"
    // still gives 1 << 4 | 11 = 27. Tabs and carriage returns are not skipped and throw.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '\n') {
            continue;
        }
        int v = value(c);
        if (v < 0) {
            throw std::invalid_argument("not a hexadecimal digit");
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) {
        throw std::invalid_argument("odd number of hexadecimal digits");
    }
    return bytes;
}

} // namespace testsupport
