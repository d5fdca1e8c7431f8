/*
 * Turns a composed message into the text of a standard mail file, and holds two helpers for
 * display: HTML as plain text and byte counts as sizes. messageText appends to one string through
 * two lambdas, so the order of its calls is the order in the file: headers, an empty line, the
 * body part, a part per attachment, the closing boundary. Texts of the message are stripped of
 * control characters or checked before they enter a header, while body and attachment bytes travel
 * as base 64. plainTextOfHTML is a single forward scan that builds no tree of elements.
 */
#include "mail/MailMessage.h"

#include "foundation/UnicodeText.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <utility>

namespace mail {

namespace {

constexpr std::string_view crlf = "\r\n";

// Bytes of 0x80 and above fail whether char is signed (negative, so below 0x20) or not (above
// 0x7f). Empty text passes.
bool isPrintableAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Line breaks and tabs go too: "a\r\nBcc: x" becomes "aBcc: x" and stays on one header line. The
// cast keeps the bytes of UTF-8 characters, which a signed char would show as negative.
std::string withoutControlCharacters(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            kept += c;
        }
    }
    return kept;
}

// Base 64 in lines of 76 characters.
std::string base64Lines(const fnd::Data& data) {
    const std::string encoded = fnd::base64EncodedString(data);
    std::string lines;
    // 100 bytes encode to 136 characters, so a line of 76 and one of 60. The last line gets its
    // line end as well, which puts the next boundary at the start of a line; empty data gives no
    // line at all.
    for (std::size_t i = 0; i < encoded.size(); i += 76) {
        lines += encoded.substr(i, 76);
        lines += crlf;
    }
    return lines;
}

// Printable ASCII stays as it is; anything else becomes encoded words of whole UTF-8 characters, one per folded line.
// Ill-formed UTF-8 is read as U+FFFD first, so that every word starts on a character.
std::string headerText(std::string_view given) {
    // A mail line may hold at most 998 characters, and the header's name needs room as well, so
    // long ASCII text also takes the encoded form, which can be folded.
    if (isPrintableAscii(given) && given.size() <= 900) {
        return std::string(given);
    }
    const std::string valid = fnd::stringFromScalars(fnd::unicodeScalars(given));
    const std::string_view text = valid;
    std::string words;
    std::size_t start = 0;
    while (start < text.size()) {
        // 45 bytes make 60 characters of base 64; with the 12 of "=?UTF-8?B?" and "?=" a word has
        // 72, within the 75 that an encoded word may have.
        std::size_t end = std::min(start + 45, text.size());
        // A continuation byte at the cut means a character would be split, so the cut moves back
        // to its first byte. An "a" followed by 15 three-byte characters has 46 bytes: the cut
        // goes from 45 to 43, and the last character starts the next word.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        // Mail readers drop the white space between neighbouring encoded words, so the fold adds
        // no space to the text.
        if (!words.empty()) {
            words += "\r\n ";
        }
        words += "=?UTF-8?B?" + fnd::base64EncodedString(fnd::dataFromString(text.substr(start, end - start))) + "?=";
        start = end;
    }
    return words;
}

// A parameter of a header: a quoted string, or the RFC 2231 form for names outside printable ASCII.
std::string parameter(std::string_view name, std::string_view value) {
    const std::string clean = withoutControlCharacters(value);
    if (isPrintableAscii(clean)) {
        std::string quoted;
        // Without the backslash, a quote in a file name would end the value early: a"b.txt is
        // written as "a\"b.txt".
        for (char c : clean) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        return fmt::format("{}=\"{}\"", name, quoted);
    }
    std::string encoded;
    // Works byte by byte, so a character of two bytes gives two escapes: "é.txt" becomes
    // %C3%A9.txt. Spaces and quotes are escaped here as well, since this form has no quotes around
    // it.
    for (unsigned char c : clean) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            encoded += static_cast<char>(c);
        } else {
            encoded += fmt::format("%{:02X}", c);
        }
    }
    return fmt::format("{}*=UTF-8''{}", name, encoded);
}

// The split is at the first slash, and a token admits no slash, space or semicolon. So "a/b/c" and
// "text/plain; charset=utf-8" both fall back to the default, as does an empty type.
std::string mimeTypeOrDefault(const std::string& mimeType) {
    auto isToken = [](std::string_view part) {
        return !part.empty() && std::ranges::all_of(part, [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) ||
                   std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
        });
    };
    const auto slash = mimeType.find('/');
    const bool valid = slash != std::string::npos && isToken(std::string_view(mimeType).substr(0, slash)) &&
                       isToken(std::string_view(mimeType).substr(slash + 1));
    return valid ? mimeType : "application/octet-stream";
}

// "Tue, 15 Dec 2026 07:48:38 +0000"
std::string dateText(fnd::Date date) {
    using namespace std::chrono;
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Rounding down, not towards zero, keeps times before 1970 right: -0.5 becomes -1, which is
    // 23:59:59 on the day before.
    const sys_seconds time{seconds(static_cast<long long>(std::floor(date.timeIntervalSince1970())))};
    const auto day = floor<std::chrono::days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss clock{time - day};
    // weekday counts from Sunday as 0, as the table does, but months count from 1. Both tables are
    // fixed English, as mail dates require in any locale, and the time is UTC, hence "+0000".
    return fmt::format("{}, {} {} {} {:02}:{:02}:{:02} +0000", days[weekday(day).c_encoding()],
                       static_cast<unsigned>(ymd.day()), months[static_cast<unsigned>(ymd.month()) - 1],
                       static_cast<int>(ymd.year()), clock.hours().count(), clock.minutes().count(),
                       clock.seconds().count());
}

} // namespace

std::string messageText(const MailMessage& message, fnd::Date date, const std::string& identifier) {
    // Lines of base 64 hold no hyphen, so none can be taken for a "--" boundary line. The "=" in
    // it is why the Content-Type header has to quote the boundary.
    const std::string boundary = "=_part_" + identifier;
    std::string text;
    // Writes the value as it is: callers must have cleaned or encoded it. The parts below use it
    // for their own headers too.
    auto header = [&](std::string_view name, std::string_view value) {
        text += fmt::format("{}: {}{}", name, value, crlf);
    };
    header("Date", dateText(date));
    header("From", headerText(withoutControlCharacters(message.from)));
    std::string recipients;
    // Recipients go one per folded line, and those left empty by the cleaning are skipped without
    // a stray comma: "a@x", "\n", "b@y" give "a@x,\r\n b@y". With none left there is no To header.
    for (const auto& recipient : message.toRecipients) {
        const std::string clean = withoutControlCharacters(recipient);
        if (!clean.empty()) {
            recipients += (recipients.empty() ? "" : ",\r\n ") + clean;
        }
    }
    if (!recipients.empty()) {
        header("To", recipients);
    }
    header("Subject", headerText(withoutControlCharacters(message.subject)));
    header("Message-ID", fmt::format("<{}@localhost>", identifier));
    header("MIME-Version", "1.0");
    header("Content-Type", fmt::format("multipart/mixed; boundary=\"{}\"", boundary));
    // The empty line ends the headers; without it the first boundary would be read as one of them.
    text += crlf;

    // An empty disposition leaves that header out, as for the body, which is shown and not offered
    // as a file.
    auto part = [&](const std::string& contentType, const std::string& disposition, const fnd::Data& data) {
        text += fmt::format("--{}{}", boundary, crlf);
        header("Content-Type", contentType);
        if (!disposition.empty()) {
            header("Content-Disposition", disposition);
        }
        header("Content-Transfer-Encoding", "base64");
        text += crlf;
        text += base64Lines(data);
    };
    part(message.isBodyHTML ? "text/html; charset=utf-8" : "text/plain; charset=utf-8", "",
         fnd::dataFromString(message.body));
    for (const auto& attachment : message.attachments) {
        part(mimeTypeOrDefault(attachment.mimeType) + "; " + parameter("name", attachment.fileName),
             "attachment; " + parameter("filename", attachment.fileName), attachment.data);
    }
    // The trailing "--" marks the end of the last part; a message without attachments still needs
    // it, as it is multipart too.
    text += fmt::format("--{}--{}", boundary, crlf);
    return text;
}

namespace {

bool isHTMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The tag's name, lower case, without the "/" of an end tag.
std::string tagName(std::string_view tag) {
    // Stops at the first character that is no letter or digit: "BR/" gives "br", "/p" gives "p",
    // and a comment's "!--" gives an empty name.
    std::size_t at = tag.starts_with('/') ? 1 : 0;
    std::string name;
    while (at < tag.size() && std::isalnum(static_cast<unsigned char>(tag[at]))) {
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[at++])));
    }
    return name;
}

// The character a reference names ("amp", "#233", "#x20AC"); none for what it does not know.
std::optional<std::string> characterReference(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\u00a0"}};
    for (const auto& [key, text] : named) {
        if (name == key) {
            return std::string(text);
        }
    }
    if (name.size() < 2 || name[0] != '#') {
        return std::nullopt;
    }
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits(name.substr(hex ? 2 : 1));
    // These checks keep std::stoul from throwing: it gets at least one digit, digits of its base
    // only, and no more than six, so no overflow.
    if (digits.empty() || digits.size() > 6 || !std::ranges::all_of(digits, [hex](char c) {
            return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                       : std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    const auto scalar = static_cast<char32_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
    // Zero, surrogates and values past the end of Unicode are well formed but name no character,
    // so they become U+FFFD instead of staying as written: "#x20AC" gives the euro sign, "#xD800"
    // the replacement.
    const bool valid = scalar != 0 && scalar <= 0x10FFFF && (scalar < 0xD800 || scalar > 0xDFFF);
    return fnd::stringFromScalars(std::u32string(1, valid ? scalar : U'\uFFFD'));
}

} // namespace

// White space only sets pendingSpace; the space is written once visible text follows on the same
// line. So " Hi <b> you </b><p>x" gives "Hi you\nx", with no space at either end of a line.
std::string plainTextOfHTML(std::string_view html) {
    // Blocks start on a line of their own.
    static const std::string_view blocks[] = {"p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6"};
    std::string text;
    bool pendingSpace = false;
    std::size_t at = 0;
    while (at < html.size()) {
        const char c = html[at];
        if (c == '<') {
            const std::size_t close = html.find('>', at);
            // A tag that never closes ends the text: "a <b" gives "a".
            if (close == std::string_view::npos) {
                break;
            }
            const std::string_view tag = html.substr(at + 1, close - at - 1);
            const std::string name = tagName(tag);
            at = close + 1;
            if (!tag.starts_with('/') && (name == "script" || name == "style" || name == "head" || name == "title")) {
                // Their text is no part of what the reader sees.
                std::size_t found = at;
                // Only an end tag of the same name stops the search, so "</b>" inside a script is
                // passed over. Without one, the rest of the input is dropped.
                while (found < html.size()) {
                    found = html.find("</", found);
                    if (found == std::string_view::npos || tagName(html.substr(found + 1)) == name) {
                        break;
                    }
                    found += 2;
                }
                const std::size_t after =
                    found == std::string_view::npos ? std::string_view::npos : html.find('>', found);
                at = after == std::string_view::npos ? html.size() : after + 1;
                continue;
            }
            // Each br adds a break, but a block adds one only when the line has text. End tags
            // count as well, as the name leaves out the slash: "<p>a</p><p>b</p>" has one break
            // between a and b.
            if (name == "br") {
                pendingSpace = false;
                text += '\n';
            } else if (std::ranges::find(blocks, name) != std::end(blocks) && !text.empty() && !text.ends_with('\n')) {
                pendingSpace = false;
                text += '\n';
            }
            continue;
        }
        if (isHTMLSpace(c)) {
            pendingSpace = !text.empty() && !text.ends_with('\n');
            ++at;
            continue;
        }
        std::string piece(1, c);
        if (c == '&') {
            // Ten is enough for the longest reference known here, "#x10FFFF;". An unknown one
            // keeps its "&" and is then read on as ordinary text. What is decoded is not scanned
            // again, so "&lt;b&gt;" shows as "<b>" and is not taken for a tag.
            const std::size_t semicolon = html.find(';', at);
            if (semicolon != std::string_view::npos && semicolon - at <= 10) {
                if (auto decoded = characterReference(html.substr(at + 1, semicolon - at - 1))) {
                    piece = *decoded;
                    at = semicolon;
                }
            }
        }
        if (pendingSpace) {
            text += ' ';
            pendingSpace = false;
        }
        text += piece;
        ++at;
    }
    while (text.ends_with('\n')) {
        text.pop_back();
    }
    return text;
}

std::string fileSizeText(std::size_t bytes) {
    if (bytes < 1000) {
        return fmt::format("{} {}", bytes, bytes == 1 ? "byte" : "bytes");
    }
    if (bytes < 1000 * 1000) {
        // Adding 500 rounds to the nearest kilobyte: 14499 gives "14 KB", 14500 gives "15 KB".
        return fmt::format("{} KB", (bytes + 500) / 1000);
    }
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6);
}

} // namespace mail
