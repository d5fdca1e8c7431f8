/*
 * Splits URL text into percent-encoded components, changes them and joins them again. Parsing
 * checks the escapes, cuts fragment and query off the end, takes scheme and authority off the
 * front and leaves the path. The getters here decode and the setters encode, so the fields stay in
 * encoded form. composed() joins the fields without checks; string() accepts the result only if
 * parsing it gives the same components, and url() relies on that.
 */
#include "foundation/URLComponents.h"

#include "foundation/PercentEncoding.h"
#include "foundation/URL.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace fnd {

namespace {

// Escapes are checked once over the whole text, so "%" may stand in every component's set.
constexpr URLCharacterSet unreservedOrEscape = URLCharacterSet::unreserved() | URLCharacterSet("%");
constexpr URLCharacterSet subDelims("!$&'()*+,;=");
constexpr URLCharacterSet regNameChars = unreservedOrEscape | subDelims;
constexpr URLCharacterSet userInfoChars = regNameChars | URLCharacterSet(":");
// Has no "%", so an escape between the brackets of an IP literal is refused.
constexpr URLCharacterSet ipLiteralChars = URLCharacterSet::unreserved() | subDelims | URLCharacterSet(":");
constexpr URLCharacterSet pathChars = regNameChars | URLCharacterSet(":@/");
// Brackets are taken in queries and fragments because links carry nested keys such as a[b][]=1 unencoded.
constexpr URLCharacterSet queryChars = pathChars | URLCharacterSet("?[]");
constexpr URLCharacterSet schemeChars = URLCharacterSet::alphanumerics() | URLCharacterSet("+-.");

// True for empty text, which is why an empty host, query or fragment is accepted and isValidScheme
// needs its own test for emptiness.
bool allIn(std::string_view text, const URLCharacterSet& set) {
    return std::all_of(text.begin(), text.end(), [&](char c) { return set.contains(c); });
}

bool isValidScheme(std::string_view scheme) {
    constexpr URLCharacterSet letters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return !scheme.empty() && letters.contains(scheme[0]) && allIn(scheme, schemeChars);
}

// Stored components are valid by construction, so decoding only fails on text that never got in.
std::string decoded(std::string_view encoded) {
    return detail::percentDecodeBytes(encoded).value_or(std::string(encoded));
}

std::optional<std::string> decodedIfPresent(const std::optional<std::string>& encoded) {
    if (!encoded)
        return std::nullopt;
    return decoded(*encoded);
}

std::optional<std::string> encodedIfPresent(const std::optional<std::string>& text, const URLCharacterSet& allowed) {
    if (!text)
        return std::nullopt;
    return detail::percentEncodeBytes(*text, allowed);
}

} // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    // Only the success of decoding matters here. Checking before the split is enough: the
    // separators are not hex digits, so no cut can fall inside a valid escape.
    if (!detail::percentDecodeBytes(text))
        return std::nullopt;
    URLComponents components;
    std::string_view rest = text;
    // Query and fragment share one character set; each is cut off the end at its separator.
    auto cutTail = [&rest](char separator, std::optional<std::string>& into) {
        auto at = rest.find(separator);
        // A missing separator leaves the component absent, while a separator at the very end
        // stores an empty one: "a?" has an empty query, "a" has none.
        if (at == std::string_view::npos)
            return true;
        auto tail = rest.substr(at + 1);
        into = std::string(tail);
        rest = rest.substr(0, at);
        return allIn(tail, queryChars);
    };
    // The fragment must go first, since it may contain "?": "a#b?c" has the fragment "b?c" and no
    // query. A second "#" is refused because queryChars lacks it.
    if (!cutTail('#', components.fragment_) || !cutTail('?', components.query_))
        return std::nullopt;
    auto colon = rest.find(':');
    // Only a colon before the first "/" counts, so "./a:b" is a path and the port colon in
    // "//h:80" is not taken for a scheme.
    if (colon != std::string_view::npos && colon < rest.find('/')) {
        // A colon in the first segment is a scheme or the text is no URL reference at all.
        auto scheme = rest.substr(0, colon);
        if (!isValidScheme(scheme))
            return std::nullopt;
        components.scheme_ = std::string(scheme);
        rest = rest.substr(colon + 1);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // Without a "/" the whole rest is the authority and the path is empty; otherwise the path
        // keeps its leading "/".
        auto end = std::min(rest.find('/'), rest.size());
        if (!components.parseAuthority(rest.substr(0, end)))
            return std::nullopt;
        rest = rest.substr(end);
    }
    if (!allIn(rest, pathChars))
        return std::nullopt;
    components.path_ = std::string(rest);
    return components;
}

bool URLComponents::parseAuthority(std::string_view authority) {
    // Splits at the last "@"; an earlier one lands in the user info and is refused there.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        auto userInfo = authority.substr(0, at);
        if (!allIn(userInfo, userInfoChars))
            return false;
        // The first colon ends the user, so "u:p:q" has the password "p:q". "u:@h" has an empty
        // password, "u@h" none.
        auto colon = userInfo.find(':');
        user_ = std::string(userInfo.substr(0, colon));
        if (colon != std::string_view::npos)
            password_ = std::string(userInfo.substr(colon + 1));
        authority = authority.substr(at + 1);
    }
    std::string_view portText;
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        // A closing bracket at index 1 means "[]", an empty literal.
        if (close == std::string_view::npos || close == 1 || !allIn(authority.substr(1, close - 1), ipLiteralChars))
            return false;
        // The brackets stay in the stored host so that composed() can write it back unchanged;
        // host() takes them off.
        host_ = std::string(authority.substr(0, close + 1));
        portText = authority.substr(close + 1);
        if (!portText.empty() && portText[0] != ':')
            return false;
    } else {
        auto colon = std::min(authority.find(':'), authority.size());
        if (!allIn(authority.substr(0, colon), regNameChars))
            return false;
        host_ = std::string(authority.substr(0, colon));
        portText = authority.substr(colon);
    }
    // A colon with nothing after it leaves the port absent.
    if (portText.size() > 1) {
        auto digits = portText.substr(1);
        int port = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The number must use up the text, so "80a" fails, as does a value too large for int.
        // from_chars accepts a minus sign, hence the explicit test.
        if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '-' || digits[0] == '+')
            return false;
        port_ = port;
    }
    return true;
}

URLComponents URLComponents::fromURL(const URL& url, bool resolvingAgainstBaseURL) {
    if (resolvingAgainstBaseURL)
        return url.resolved_;
    // Parses the written text again, because resolved_ already has the base merged in.
    return parse(url.relativeString()).value_or(URLComponents{});
}

std::optional<std::string> URLComponents::user() const {
    return decodedIfPresent(user_);
}
std::optional<std::string> URLComponents::password() const {
    return decodedIfPresent(password_);
}
std::string URLComponents::path() const {
    return decoded(path_);
}
std::optional<std::string> URLComponents::query() const {
    return decodedIfPresent(query_);
}
std::optional<std::string> URLComponents::fragment() const {
    return decodedIfPresent(fragment_);
}

std::optional<std::string> URLComponents::host() const {
    if (host_ && host_->starts_with('[') && host_->ends_with(']'))
        return decoded(std::string_view(*host_).substr(1, host_->size() - 2));
    return decodedIfPresent(host_);
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    if (!query_)
        return std::nullopt;
    std::vector<URLQueryItem> items;
    std::string_view rest = *query_;
    while (!rest.empty()) {
        auto end = std::min(rest.find('&'), rest.size());
        auto piece = rest.substr(0, end);
        auto equals = piece.find('=');
        // Pieces are cut before decoding, so "%26" or "%3D" inside a value does not split it. Only
        // the first "=" separates: "a=b=c" has the value "b=c". In "a=1&b&c=" the item b has no
        // value and c an empty one.
        URLQueryItem item{decoded(piece.substr(0, equals)), std::nullopt};
        if (equals != std::string_view::npos)
            item.value = decoded(piece.substr(equals + 1));
        items.push_back(std::move(item));
        // A trailing "&" ends the loop without another item, but "a&&b" gives an item with an
        // empty name in the middle.
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
    }
    return items;
}

void URLComponents::setUser(const std::optional<std::string>& user) {
    user_ = encodedIfPresent(user, URLCharacterSet::urlUserAllowed());
}

void URLComponents::setPassword(const std::optional<std::string>& password) {
    password_ = encodedIfPresent(password, URLCharacterSet::urlPasswordAllowed());
}

void URLComponents::setHost(const std::optional<std::string>& host) {
    host_ = encodedIfPresent(host, URLCharacterSet::urlHostAllowed());
    // A colon that survives encoding would read as the start of a port, so such a host is
    // bracketed, as "::1" to "[::1]". One that already starts with "[" is not wrapped twice.
    if (host_ && host_->find(':') != std::string::npos && !host_->starts_with('['))
        host_ = "[" + *host_ + "]";
}

void URLComponents::setPath(std::string_view path) {
    path_ = detail::percentEncodeBytes(path, URLCharacterSet::urlPathAllowed());
}

void URLComponents::setQuery(const std::optional<std::string>& query) {
    query_ = encodedIfPresent(query, URLCharacterSet::urlQueryAllowed());
}

void URLComponents::setFragment(const std::optional<std::string>& fragment) {
    fragment_ = encodedIfPresent(fragment, URLCharacterSet::urlFragmentAllowed());
}

void URLComponents::setQueryItems(const std::optional<std::vector<URLQueryItem>>& items) {
    // No list removes the query; an empty list leaves an empty query, which is still written as
    // "?".
    if (!items) {
        query_.reset();
        return;
    }
    constexpr auto strict = URLCharacterSet::unreserved();
    std::string query;
    for (bool first = true; const auto& item : *items) {
        // The exchange yields true only in the first round, so "&" stands between items and not
        // before them.
        if (!std::exchange(first, false))
            query += '&';
        query += detail::percentEncodeBytes(item.name, strict);
        // An item without a value gets no "=", which queryItems() reads back as no value.
        if (item.value)
            query += "=" + detail::percentEncodeBytes(*item.value, strict);
    }
    query_ = std::move(query);
}

std::string URLComponents::composed() const {
    std::string text;
    if (scheme_)
        text += *scheme_ + ":";
    if (hasAuthority()) {
        text += "//";
        // A password without a user is written as ":p@", which parses back with an empty user
        // rather than none.
        if (user_ || password_) {
            text += user_.value_or("");
            if (password_)
                text += ":" + *password_;
            text += "@";
        }
        text += host_.value_or("");
        if (port_)
            text += ":" + std::to_string(*port_);
    }
    text += path_;
    if (query_)
        text += "?" + *query_;
    if (fragment_)
        text += "#" + *fragment_;
    return text;
}

std::optional<std::string> URLComponents::string() const {
    // Text that reads back as other components (a path swallowed by the host, a scheme that is none) is no URL.
    auto text = composed();
    auto reread = parse(text);
    // With host "h" and path "b" the text is "//hb", which reads back as host "hb" and is refused.
    // A user or port set without a host is refused too, since parsing stores an empty host where
    // this has none.
    if (!reread || *reread != *this)
        return std::nullopt;
    return text;
}

std::optional<URL> URLComponents::url() const {
    auto text = string();
    if (!text)
        return std::nullopt;
    // Empty components give an empty string() but no URL, as URL::parse refuses empty text.
    return URL::parse(*text);
}

} // namespace fnd
