/*
 * Renders values as the platform's debug printing shows them. debugDescription tests an Any for
 * one kind after another and calls itself for the contents of lists and maps, while texts and map
 * keys pass through debugQuoted. debugPrint sends quoted text to the diagnostics log, so it
 * appears only while that is enabled.
 */
#include "foundation/DebugPrinting.h"

#include "foundation/Date.h"
#include "foundation/DiagnosticsLog.h"

#include <fmt/format.h>

namespace fnd {

std::string debugQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\0':
            quoted += "\\0";
            break;
        default:
            // The cast matters where char is signed: bytes of multi-byte UTF-8 would be negative,
            // hence below 0x20, and be escaped instead of copied.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                quoted += fmt::format("\\u{{{:X}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
            } else {
                quoted += c;
            }
        }
    }
    quoted += '"';
    return quoted;
}

namespace {
// "2024-03-01T12:30:05Z" as the platform describes dates: "2024-03-01 12:30:05 +0000".
std::string debugDateText(Date date) {
    std::string text = iso8601String(date);
    if (auto t = text.find('T'); t != std::string::npos) {
        text[t] = ' ';
    }
    if (!text.empty() && text.back() == 'Z') {
        text.pop_back();
        text += " +0000";
    }
    return text;
}
} // namespace

std::string debugDescription(const Any& value) {
    if (!value.hasValue()) {
        return "nil";
    }
    if (auto* text = value.getIf<std::string>()) {
        return debugQuoted(*text);
    }
    if (auto* date = value.getIf<Date>()) {
        return debugDateText(*date);
    }
    if (auto* list = value.getIf<Any::List>()) {
        std::string text = "[";
        for (std::size_t i = 0; i < list->size(); ++i) {
            text += (i ? ", " : "") + debugDescription((*list)[i]);
        }
        return text + "]";
    }
    if (auto* map = value.getIf<Any::Map>()) {
        return debugDescription(*map);
    }
    if (auto* object = value.object()) {
        // An object that converts to text is shown quoted like a plain text; others give their own
        // description.
        if (auto text = value.as<std::string>()) {
            return debugQuoted(*text);
        }
        return (*object)->description();
    }
    // What is left, such as numbers and truth values, reads as its plain text, or as the empty
    // text if it has none.
    return value.stringValue().value_or("");
}

std::string debugDescription(const Any::Map& map) {
    if (map.empty()) {
        return "[:]";
    }
    // std::map keeps its keys sorted.
    std::string text = "[";
    bool first = true;
    for (const auto& [key, value] : map) {
        text += (first ? "" : ", ") + debugQuoted(key) + ": " + debugDescription(value);
        first = false;
    }
    return text + "]";
}

void debugPrint(std::string_view text) {
    DiagnosticsLog::write(LogLevel::info, debugQuoted(text));
}

} // namespace fnd
