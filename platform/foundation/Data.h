#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

// The platform's byte buffer.
using Data = std::vector<std::uint8_t>;

inline Data dataFromString(std::string_view text) {
    return Data(text.begin(), text.end());
}
inline std::string stringFromData(const Data& data) {
    return std::string(data.begin(), data.end());
}

// Standard Base64 with "=" padding and no line breaks.
std::string base64EncodedString(const Data& data);

// Strict decoding as the platform does it: the length is a multiple of four, padding only at the end,
// nothing outside the alphabet (no blanks, no line breaks). Anything else gives nothing.
std::optional<Data> dataFromBase64(std::string_view text);

} // namespace fnd
