/*
 * Keeps a URL template as a run of pieces, so that the author's text and the filled values can
 * each be encoded by their own rule. Pieces are appended in reading order and assembled joins them
 * in that order. rememberSecureValues walks the same pieces with the same encoding, so the text it
 * reports before a value matches what assembled puts there.
 */
#include "Session/URLTemplateText.h"

#include "foundation/SecretValues.h"

#include <algorithm>

namespace brivant {

URLTemplateText URLTemplateText::literal(std::string_view text) {
    URLTemplateText result;
    result.appendLiteral(text);
    return result;
}

void URLTemplateText::appendLiteral(std::string_view text) {
    // Neighbouring literals merge into one piece: "items/" followed by "7" is held as "items/7".
    if (!pieces_.empty() && !pieces_.back().isValue) {
        pieces_.back().text += text;
    } else if (!text.empty()) {
        pieces_.push_back({std::string(text), false, {}});
    }
}

// An empty value still becomes a piece, so hasValues is true for it although it adds no text.
void URLTemplateText::appendValue(std::string_view text, std::string_view source) {
    pieces_.push_back({std::string(text), true, std::string(source)});
}

bool URLTemplateText::hasValues() const {
    return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& piece) { return piece.isValue; });
}

std::optional<std::string> URLTemplateText::assembled(const std::optional<fnd::URLCharacterSet>& literalAllowed) const {
    std::string text;
    for (const Piece& piece : pieces_) {
        std::optional<std::string> part = piece.isValue    ? encodeValue(piece.text)
                                          : literalAllowed ? fnd::addingPercentEncoding(piece.text, *literalAllowed)
                                                           : std::optional(piece.text);
        if (!part) {
            return std::nullopt;
        }
        text += *part;
    }
    return text;
}

std::string URLTemplateText::skeleton() const {
    std::string text;
    for (const Piece& piece : pieces_) {
        if (!piece.isValue) {
            text += piece.text;
        }
    }
    return text;
}

std::optional<std::string> URLTemplateText::encodeValue(std::string_view value) {
    // A dot is an unreserved character, so the general encoding would leave ".." as a step up the
    // path. Here ".." becomes "%2E%2E", while "a.b" keeps its dot.
    if (!value.empty() && value.find_first_not_of('.') == std::string_view::npos) {
        std::string dots;
        for (std::size_t i = 0; i < value.size(); ++i) {
            dots += "%2E";
        }
        return dots;
    }
    return fnd::addingPercentEncoding(value, fnd::URLCharacterSet::unreserved());
}

void URLTemplateText::rememberSecureValues(std::string_view prefix,
                                           const std::optional<fnd::URLCharacterSet>& literalAllowed) const {
    std::string before(prefix);
    for (const Piece& piece : pieces_) {
        std::optional<std::string> part = piece.isValue    ? encodeValue(piece.text)
                                          : literalAllowed ? fnd::addingPercentEncoding(piece.text, *literalAllowed)
                                                           : std::optional(piece.text);
        // Without this part the text before later values is unknown, so the walk ends; values
        // already reported stay reported.
        if (!part) {
            return;
        }
        if (piece.isValue && !piece.source.empty()) {
            // The session keeps an answer under its item's identifier, the placeholder's last name.
            auto dot = piece.source.rfind('.');
            // For "login.pin" the dot is at 5 and the name is "pin"; a source without a dot is
            // used whole.
            fnd::SecretValues::rememberFilledURL(
                std::string_view(piece.source).substr(dot == std::string::npos ? 0 : dot + 1), piece.text, before);
        }
        before += *part;
    }
}

} // namespace brivant
