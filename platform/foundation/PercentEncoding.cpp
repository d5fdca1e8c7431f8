/*
 * Percent-encodes and decodes text byte by byte and checks that bytes form valid UTF-8. The two
 * functions in detail work on raw bytes, while the public pair wraps them with the UTF-8 check:
 * encoding tests its input first, and decoding tests its result last. Failures come back as an
 * empty optional, not as an exception.
 */
#include "foundation/PercentEncoding.h"

namespace fnd {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

namespace {

} // namespace

namespace detail {

std::string percentEncodeBytes(std::string_view bytes, const URLCharacterSet& allowed) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(bytes.size());
    for (char c : bytes) {
        if (allowed.contains(c)) {
            result += c;
        } else {
            // Without the unsigned cast, a byte above 127 could be negative and the shift would
            // give a negative index into digits. Byte 0xE9 gives indexes 14 and 9, so "%E9".
            auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 0xF];
        }
    }
    return result;
}

std::optional<std::string> percentDecodeBytes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Two characters must follow the percent sign, so "%4" at the end fails here before
        // anything is read past the text.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "%2F" the digits are 2 and 15, which give 2 * 16 + 15 = 47, the slash.
        result += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return result;
}

bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t codePoint;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = codePoint << 6 | (next & 0x3F);
        }
        // Indexed by sequence length, this rejects characters written with more bytes than they
        // need: C0 80 decodes to 0, below the 0x80 that two bytes require. Surrogates and values
        // above 0x10FFFF fail too.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace detail

std::optional<std::string> addingPercentEncoding(std::string_view text, const URLCharacterSet& allowed) {
    if (!detail::isValidUTF8(text))
        return std::nullopt;
    return detail::percentEncodeBytes(text, allowed);
}

std::optional<std::string> removingPercentEncoding(std::string_view text) {
    auto decoded = detail::percentDecodeBytes(text);
    // The check has to follow decoding, because one character may span several escapes, as in
    // "%C3%A9".
    if (!decoded || !detail::isValidUTF8(*decoded))
        return std::nullopt;
    return decoded;
}

} // namespace fnd
