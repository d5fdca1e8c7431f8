/*
 * Turns a link into a download address in two steps: it first reads the host, the app id and the
 * authorization, giving up with nothing at the first one lacking, and then builds a fresh URL from
 * them. A malformed "server_id" does not reject the link; it only leaves the server id absent. The
 * manager's own fields are read and never changed, so one link leaves nothing behind for the next.
 */
#include "Shell/BrivantSchemeManager.h"

#include "foundation/URLComponents.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace brivant {

namespace {

// The first item of that name that has a value; an empty value counts.
std::optional<std::string> schemeQueryValue(const std::vector<fnd::URLQueryItem>& items, std::string_view name) {
    for (const auto& item : items) {
        if (item.name == name) {
            return item.value;
        }
    }
    return std::nullopt;
}

// An optional sign and base-10 digits only, within range.
std::optional<std::int64_t> schemeServerId(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    std::string_view digits = *text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // With the sign gone, a lone "-" leaves no digits and "+-5" still holds a sign, so both are
    // refused here.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // std::from_chars accepts a leading minus but no plus, so "+42" is parsed as "42" and "-42" as
    // "-42".
    std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    auto [end, failure] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // A number too large for 64 bits, such as "9223372036854775808", fails here and counts as no
    // id.
    if (failure != std::errc() || end != signedDigits.data() + signedDigits.size()) {
        return std::nullopt;
    }
    return value;
}

// An app identifier becomes one file name in the apps folder of the path; one that could leave it is no app's.
bool isOnePathSegment(std::string_view appId) {
    // The explicit length of 3 keeps the NUL in the set; without it the literal would end after
    // the backslash.
    return appId != "." && appId != ".." && appId.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

} // namespace

std::optional<AppConfigurationContext> BrivantSchemeManager::parse(const fnd::URL& url) const {
    auto link = fnd::URLComponents::fromURL(url, false);
    auto host = link.host();
    if (!host) {
        return std::nullopt;
    }
    auto items = link.queryItems();
    if (!items) {
        return std::nullopt;
    }
    auto appId = schemeQueryValue(*items, "app_id");
    if (!appId || !isOnePathSegment(*appId)) {
        return std::nullopt;
    }
    auto authorization = schemeQueryValue(*items, "authorization");
    if (!authorization) {
        return std::nullopt;
    }

    fnd::URLComponents download;
    // Only the development host gets a default port; for other hosts an absent port stays absent.
    if (*host == debugHost_) {
        download.setScheme("http");
        download.setHost(debugHost_);
        download.setPort(link.port().value_or(defaultPort_));
    } else {
        download.setScheme("https");
        download.setHost(*host);
        download.setPort(link.port());
    }
    std::string base = link.path();
    // Trailing slashes go so that the join makes no double slash: "/v1/" becomes "/v1", and a bare
    // "/" becomes empty.
    while (base.ends_with('/')) {
        base.pop_back();
    }
    download.setPath(base + "/api/" + version_ + "/apps/" + *appId + ".json");
    download.setQueryItems(std::vector<fnd::URLQueryItem>{{"authorization", *authorization}});
    auto made = download.url();
    if (!made) {
        return std::nullopt;
    }
    return AppConfigurationContext{AppConfigurationContext::Remote{
        made->absoluteString(), schemeServerId(schemeQueryValue(*items, "server_id")), std::nullopt}};
}

} // namespace brivant
