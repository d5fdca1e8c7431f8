/*
 * Parses strings table text, entries such as "key" = "value"; with blanks and comments between
 * them, into a StringsTable. One position moves through the text: parse() skips blanks, reads a
 * key, takes a separator and, after "=", reads a value and its ";". The first error ends the
 * parse, and the entries read so far are not returned. An error's line number is counted from the
 * position, so the position must stand at the place to report when fail() is called.
 */
#include "foundation/StringsTable.h"

#include "foundation/PercentEncoding.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>

namespace fnd {
namespace {
constexpr long propertyListReadCorruptError = 3840;

// Writes one code point as one to four bytes, six bits in each byte after the first: U+00E9
// becomes 0xC3 0xA9. It does not check for surrogates; readString() joins a pair or puts U+FFFD in
// its place before calling.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// With "/" among these, a "//" inside an unquoted word belongs to the word: a//b is one key. It
// starts a comment only where blanks are being skipped.
bool isUnquotedCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_$+/:.-").find(c) != std::string_view::npos;
}

class StringsParser {
public:
    explicit StringsParser(std::string_view text) : text_(text) {
        // A UTF-8 byte order mark is neither a blank nor an unquoted character, so left in place
        // it would fail the parse at the first key.
        if (text_.starts_with("\xEF\xBB\xBF")) {
            text_.remove_prefix(3);
        }
    }

    std::expected<StringsTable, Error> parse() {
        StringsTable table;
        while (true) {
            if (auto skipped = skipBlanks(); !skipped) {
                return std::unexpected(skipped.error());
            }
            if (atEnd()) {
                return table;
            }
            auto key = readString();
            if (!key) {
                return std::unexpected(key.error());
            }
            auto separator = take("=;", "expected \"=\" or \";\" after a key");
            if (!separator) {
                return std::unexpected(separator.error());
            }
            // A key followed by ";" alone is its own value. This is a copy because the key itself
            // is moved into the table below.
            std::string value = *key;
            if (*separator == '=') {
                if (auto skipped = skipBlanks(); !skipped) {
                    return std::unexpected(skipped.error());
                }
                auto read = readString();
                if (!read) {
                    return std::unexpected(read.error());
                }
                value = std::move(*read);
                if (auto end = take(";", "expected \";\" after a value"); !end) {
                    return std::unexpected(end.error());
                }
            }
            // A key that appears again replaces the earlier value.
            table.insert_or_assign(std::move(*key), std::move(value));
        }
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }

    Error fail(std::string_view what) const {
        auto line =
            1 + std::count(text_.begin(), text_.begin() + static_cast<long>(std::min(pos_, text_.size())), '\n');
        return Error("NSCocoaErrorDomain", propertyListReadCorruptError,
                     {{std::string(Error::localizedDescriptionKey),
                       fmt::format("The strings table is malformed: {} on line {}.", what, line)}});
    }

    std::expected<void, Error> skipBlanks() {
        while (!atEnd()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (text_.substr(pos_).starts_with("//")) {
                // Stops on the newline, which the next pass skips as a blank; a comment on the
                // last line may end with the text instead.
                pos_ = std::min(text_.find('\n', pos_), text_.size());
            } else if (text_.substr(pos_).starts_with("/*")) {
                auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) {
                    return std::unexpected(fail("unterminated comment"));
                }
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return {};
    }

    // Skips blanks and comments, then consumes one of the allowed characters.
    std::expected<char, Error> take(std::string_view allowed, std::string_view what) {
        if (auto skipped = skipBlanks(); !skipped) {
            return std::unexpected(skipped.error());
        }
        if (atEnd() || allowed.find(text_[pos_]) == std::string_view::npos) {
            return std::unexpected(fail(what));
        }
        return text_[pos_++];
    }

    std::expected<std::string, Error> readString() {
        if (atEnd()) {
            return std::unexpected(fail("unexpected end of the table"));
        }
        if (text_[pos_] != '"') {
            auto start = pos_;
            while (!atEnd() && isUnquotedCharacter(text_[pos_])) {
                ++pos_;
            }
            if (start == pos_) {
                return std::unexpected(fail(fmt::format("unexpected character \"{}\"", text_[pos_])));
            }
            return std::string(text_.substr(start, pos_ - start));
        }
        auto opening = pos_++;
        std::string out;
        // A high surrogate from a "\U" escape, held until the next step shows whether its low half
        // follows; 0 when none is held. Everything else that comes next, even the closing quote,
        // first flushes it as U+FFFD.
        char16_t pendingHigh = 0;
        auto flushHigh = [&] {
            if (pendingHigh != 0) {
                appendUtf8(out, 0xFFFD);
                pendingHigh = 0;
            }
        };
        while (!atEnd()) {
            char c = text_[pos_++];
            if (c == '"') {
                flushHigh();
                return out;
            }
            if (c != '\\') {
                flushHigh();
                out += c;
                continue;
            }
            if (atEnd()) {
                break;
            }
            char e = text_[pos_++];
            if (e == 'U' || e == 'u') {
                char32_t unit = 0;
                // Takes up to four hex digits and stops early at any other character, so "\U41"
                // before a space gives "A".
                for (int digits = 0; digits < 4 && !atEnd() && hexDigitValue(text_[pos_]) >= 0; ++digits) {
                    unit = unit * 16 + static_cast<char32_t>(hexDigitValue(text_[pos_++]));
                }
                if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh != 0) {
                    // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200
                    // = 0x1F600.
                    appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                    pendingHigh = 0;
                } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // Two high halves in a row: the first has no partner and is written as U+FFFD
                    // before the second is held.
                    flushHigh();
                    pendingHigh = static_cast<char16_t>(unit);
                } else {
                    flushHigh();
                    appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
                }
                continue;
            }
            flushHigh();
            if (e >= '0' && e <= '7') {
                char32_t value = static_cast<char32_t>(e - '0');
                // One to three octal digits make a code point, not a raw byte: "\101" is 65, "A",
                // and "\351" is 233, written as two UTF-8 bytes.
                for (int digits = 1; digits < 3 && !atEnd() && text_[pos_] >= '0' && text_[pos_] <= '7'; ++digits) {
                    value = value * 8 + static_cast<char32_t>(text_[pos_++] - '0');
                }
                appendUtf8(out, value);
                continue;
            }
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            default:
                out += e;
                break; // \" \\ \' and any other character stand for themselves
            }
        }
        // Goes back to the opening quote, so that the error names the line where the text began
        // and not the last line of the table.
        pos_ = opening;
        return std::unexpected(fail("unterminated quoted text"));
    }

    // A view of the caller's text, which must stay alive while the parser runs; keys and values
    // are copied out of it as strings.
    std::string_view text_;
    std::size_t pos_ = 0;
};
} // namespace

std::expected<StringsTable, Error> parseStringsTable(std::string_view text) {
    return StringsParser(text).parse();
}

} // namespace fnd
