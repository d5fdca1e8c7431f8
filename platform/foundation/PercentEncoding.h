#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// The value of one hexadecimal digit in either case, or -1.
int hexDigitValue(char c);

// A set of ASCII characters that percent-encoding leaves as they are. Bytes outside ASCII are never in a set,
// so non-ASCII text is always encoded as its UTF-8 bytes.
class URLCharacterSet {
public:
    constexpr URLCharacterSet() = default;
    constexpr explicit URLCharacterSet(std::string_view characters) {
        for (char c : characters) {
            auto byte = static_cast<unsigned char>(c);
            if (byte < 128)
                bits_[byte / 64] |= std::uint64_t{1} << (byte % 64);
        }
    }

    constexpr bool contains(char c) const {
        auto byte = static_cast<unsigned char>(c);
        return byte < 128 && (bits_[byte / 64] >> (byte % 64) & 1) != 0;
    }

    constexpr URLCharacterSet operator|(const URLCharacterSet& other) const {
        URLCharacterSet result;
        result.bits_ = {bits_[0] | other.bits_[0], bits_[1] | other.bits_[1]};
        return result;
    }

    constexpr bool operator==(const URLCharacterSet&) const = default;

    // RFC 3986 unreserved: ASCII letters, digits and "-._~".
    static constexpr URLCharacterSet unreserved() { return alphanumericsAnd("-._~"); }
    static constexpr URLCharacterSet alphanumerics() { return alphanumericsAnd(""); }

    // The sets the platform offers for each URL component.
    static constexpr URLCharacterSet urlUserAllowed() { return alphanumericsAnd("-._~!$&'()*+,;="); }
    static constexpr URLCharacterSet urlPasswordAllowed() { return urlUserAllowed(); }
    static constexpr URLCharacterSet urlHostAllowed() { return alphanumericsAnd("-._~!$&'()*+,;=:[]"); }
    static constexpr URLCharacterSet urlPathAllowed() { return alphanumericsAnd("-._~!$&'()*+,=:@/"); }
    static constexpr URLCharacterSet urlQueryAllowed() { return alphanumericsAnd("-._~!$&'()*+,;=:@/?"); }
    static constexpr URLCharacterSet urlFragmentAllowed() { return urlQueryAllowed(); }

private:
    static constexpr URLCharacterSet alphanumericsAnd(std::string_view extra) {
        return URLCharacterSet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") |
               URLCharacterSet(extra);
    }

    std::array<std::uint64_t, 2> bits_{};
};

// Encodes every byte of `text` whose character is not in `allowed` as "%XX" (upper-case hex).
// Nothing when `text` is not valid UTF-8.
std::optional<std::string> addingPercentEncoding(std::string_view text, const URLCharacterSet& allowed);

// Decodes every "%XX". Nothing when a "%" is not followed by two hex digits or the result is not valid UTF-8.
// "+" stays "+".
std::optional<std::string> removingPercentEncoding(std::string_view text);

namespace detail {
// Byte-exact forms for URL storage, which must hold any file path: no UTF-8 check.
std::string percentEncodeBytes(std::string_view bytes, const URLCharacterSet& allowed);
std::optional<std::string> percentDecodeBytes(std::string_view text);
bool isValidUTF8(std::string_view text);
} // namespace detail

} // namespace fnd
