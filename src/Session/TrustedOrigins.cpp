/*
 * Reduces URLs to scheme, host and port and keeps them in a set that contains() looks up.
 * Inserting a URL and looking one up both go through Origin::of, so letter case and an unwritten
 * default port make no difference. insertLiteralOrigins walks a JSON value down to its texts and
 * feeds the literal origins it finds to insert().
 */
#include "Session/TrustedOrigins.h"

#include <algorithm>
#include <cctype>

namespace brivant {

namespace {

std::string lowercased(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int defaultPort(const std::string& scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    return -1;
}

bool startsWithHttpScheme(const std::string& text) {
    auto head = lowercased(text.substr(0, 8));
    return head.starts_with("http://") || head.starts_with("https://");
}

} // namespace

std::optional<Origin> Origin::of(const fnd::URL& url) {
    const auto& scheme = url.scheme();
    auto host = url.host();
    if (!scheme || scheme->empty() || !host || host->empty()) {
        return std::nullopt;
    }
    Origin origin{lowercased(*scheme), lowercased(*host), -1};
    // The port comes last because defaultPort compares lower-case schemes; an unknown scheme
    // without a port keeps -1.
    origin.port = url.port().value_or(defaultPort(origin.scheme));
    return origin;
}

void TrustedOrigins::insert(const fnd::URL& url) {
    if (auto origin = Origin::of(url)) {
        origins_.insert(std::move(*origin));
    }
}

void TrustedOrigins::insertLiteralOrigins(const fnd::Json& value) {
    if (value.is_structured()) {
        for (const auto& element : value) {
            insertLiteralOrigins(element);
        }
        return;
    }
    if (!value.is_string()) {
        return;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (!startsWithHttpScheme(text)) {
        return;
    }
    // Only the authority counts: a template's path may hold anything.
    auto authorityStart = text.find("://") + 3;
    // The search starts past "://", whose slashes would otherwise end the authority at once. With
    // no delimiter the end is npos and substr takes the whole text.
    auto authorityEnd = text.find_first_of("/?#", authorityStart);
    auto prefix = text.substr(0, authorityEnd);
    if (prefix.find_first_of("{}|") != std::string::npos) {
        return;
    }
    if (auto url = fnd::URL::parse(prefix)) {
        insert(*url);
    }
}

bool TrustedOrigins::contains(const fnd::URL& url) const {
    auto origin = Origin::of(url);
    return origin && origins_.contains(*origin);
}

} // namespace brivant
