#include "mail/MailMessage.h"

#include "foundation/UnicodeText.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fmt/format.h>

namespace mail {

namespace {

constexpr std::string_view crlf = "\r\n";

bool isPrintableAscii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f; });
}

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
    for (std::size_t i = 0; i < encoded.size(); i += 76) {
        lines += encoded.substr(i, 76);
        lines += crlf;
    }
    return lines;
}

// Printable ASCII stays as it is; anything else becomes encoded words of whole UTF-8 characters, one per folded line.
// Ill-formed UTF-8 is read as U+FFFD first, so that every word starts on a character.
std::string headerText(std::string_view given) {
    if (isPrintableAscii(given) && given.size() <= 900) {
        return std::string(given);
    }
    const std::string valid = fnd::stringFromScalars(fnd::unicodeScalars(given));
    const std::string_view text = valid;
    std::string words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(start + 45, text.size());
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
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
        for (char c : clean) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        return fmt::format("{}=\"{}\"", name, quoted);
    }
    std::string encoded;
    for (unsigned char c : clean) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            encoded += static_cast<char>(c);
        } else {
            encoded += fmt::format("%{:02X}", c);
        }
    }
    return fmt::format("{}*=UTF-8''{}", name, encoded);
}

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
    const sys_seconds time{seconds(static_cast<long long>(std::floor(date.timeIntervalSince1970())))};
    const auto day = floor<std::chrono::days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss clock{time - day};
    return fmt::format("{}, {} {} {} {:02}:{:02}:{:02} +0000", days[weekday(day).c_encoding()],
                       static_cast<unsigned>(ymd.day()), months[static_cast<unsigned>(ymd.month()) - 1],
                       static_cast<int>(ymd.year()), clock.hours().count(), clock.minutes().count(),
                       clock.seconds().count());
}

} // namespace

std::string messageText(const MailMessage& message, fnd::Date date, const std::string& identifier) {
    const std::string boundary = "=_part_" + identifier;
    std::string text;
    auto header = [&](std::string_view name, std::string_view value) {
        text += fmt::format("{}: {}{}", name, value, crlf);
    };
    header("Date", dateText(date));
    header("From", headerText(withoutControlCharacters(message.from)));
    std::string recipients;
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
    text += crlf;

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
    text += fmt::format("--{}--{}", boundary, crlf);
    return text;
}

} // namespace mail
