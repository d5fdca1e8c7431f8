#pragma once

#include "foundation/Json.h"
#include "foundation/URL.h"

#include <compare>
#include <optional>
#include <set>
#include <string>

namespace brivant {

// Where a request goes, as far as credentials care: scheme and host in lower case, and the port (the scheme's
// default when the URL names none).
struct Origin {
    std::string scheme;
    std::string host;
    int port = -1;

    // Nothing for a URL without scheme or host.
    static std::optional<Origin> of(const fnd::URL& url);

    auto operator<=>(const Origin&) const = default;
};

// The origins that may receive the session token besides the active server's: those written literally in the
// loaded app definition.
class TrustedOrigins {
public:
    TrustedOrigins() = default;

    // A URL without an origin adds nothing.
    void insert(const fnd::URL& url);
    void insert(Origin origin) { origins_.insert(std::move(origin)); }
    // The origin of every text in the value, at any depth, that starts with "http://" or "https://" (any letter
    // case) and names its host literally: a host holding a placeholder or a "||" alternative adds nothing.
    void insertLiteralOrigins(const fnd::Json& value);
    bool contains(const fnd::URL& url) const;
    bool empty() const { return origins_.empty(); }

private:
    std::set<Origin> origins_;
};

} // namespace brivant
