#pragma once

#include "foundation/PercentEncoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

// A URL template as its own literal text and the values filled into it. Only the literal text gives the URL its
// structure: a value is always percent-encoded as one component, so it cannot add a scheme, a host, a path segment
// or a query item, and it is encoded once, never again with the literal text.
class URLTemplateText {
public:
    struct Piece {
        std::string text;
        bool isValue = false;
        // For a value, the placeholder it was read from ("login.pin"); empty when it is not known.
        std::string source;
    };

    URLTemplateText() = default;
    static URLTemplateText literal(std::string_view text);

    void appendLiteral(std::string_view text);
    void appendValue(std::string_view text, std::string_view source = {});

    const std::vector<Piece>& pieces() const { return pieces_; }
    bool hasValues() const;

    // The text with every value encoded as a component, and the literal text as it is or, given a set, encoded with
    // it. Nothing when a piece is not valid UTF-8.
    std::optional<std::string> assembled(const std::optional<fnd::URLCharacterSet>& literalAllowed = {}) const;
    // The literal text alone, every value left out: the shape the template's author wrote. A value stands for
    // nothing here, so that one which would extend a host or a port ("https://a.de{x}" with "v") shows as a change.
    std::string skeleton() const;

    // What a value may keep unencoded: letters, digits and "-._~" (a value made only of dots is encoded whole,
    // so it cannot step up a path).
    static std::optional<std::string> encodeValue(std::string_view value);

    // Tells the secure values which URL text each value filled follows, the URL beginning with `prefix` and the
    // literal text encoded as `assembled` encodes it: a log line then masks a secure answer in the segment a
    // template put it in, and only there.
    void rememberSecureValues(std::string_view prefix,
                              const std::optional<fnd::URLCharacterSet>& literalAllowed = {}) const;

private:
    std::vector<Piece> pieces_;
};

} // namespace brivant
