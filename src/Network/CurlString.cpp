/*
 * Renders a URL request as the text of a verbose curl command, one option per line. Header values
 * are masked by header name, while the URL passes through maskedURL, which hands its query to
 * maskedQuery. The body appears only when the caller asks for it and its bytes are valid UTF-8. No
 * state is kept between calls.
 */
#include "Network/CurlString.h"

#include "foundation/PercentEncoding.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace brivant {

namespace {

// The backslash before the newline continues the shell command on the next line, which the tab
// indents.
constexpr std::string_view separator = " \\\n\t";
constexpr std::string_view masked = "***";

std::string lowercased(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 can be where char is signed.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Only the name is lowercased, so the words must be given in lower case.
bool containsAny(std::string_view name, std::initializer_list<std::string_view> words) {
    std::string lower = lowercased(name);
    return std::ranges::any_of(words, [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

// Query values are masked unless the item's name is one of these: a value may be anything a user typed.
bool namesHarmlessQueryItem(std::string_view itemName) {
    static constexpr std::string_view harmless[] = {"page",   "per_page", "page_size", "limit", "offset",
                                                    "count",  "sort",     "order",     "lang",  "language",
                                                    "locale", "format",   "version",   "v"};
    // Decoding comes first, so "per%5Fpage" matches "per_page"; a name that does not decode is
    // compared as written.
    std::string name = lowercased(fnd::removingPercentEncoding(itemName).value_or(std::string(itemName)));
    return std::ranges::find(harmless, name) != std::end(harmless);
}

// Matches parts of names, so "Authorization" and "X-Api-Key" both count, and so does an unrelated
// name that contains "key".
bool namesSecretHeader(std::string_view name) {
    return containsAny(name, {"auth", "token", "key", "secret", "cookie"});
}

// The query with every value masked but those of harmless items; items keep their order and their names as written.
std::string maskedQuery(std::string_view query) {
    std::string result;
    std::size_t start = 0;
    while (true) {
        std::size_t end = query.find('&', start);
        std::string_view item =
            query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t equals = item.find('=');
        // "page=2&q=cats" becomes "page=2&q=***"; an item without an equals sign is copied whole.
        if (equals != std::string_view::npos && !namesHarmlessQueryItem(item.substr(0, equals))) {
            result.append(item.substr(0, equals + 1)).append(masked);
        } else {
            result.append(item);
        }
        if (end == std::string_view::npos) {
            return result;
        }
        result += '&';
        start = end + 1;
    }
}

// The URL with the password of its user information, the query values and its fragment masked
// (a fragment often carries a token handed to a page).
std::string maskedURL(std::string_view url) {
    std::string result;
    std::size_t authority = url.find("://");
    std::size_t rest = 0;
    if (authority != std::string_view::npos) {
        authority += 3;
        std::size_t authorityEnd = url.find_first_of("/?#", authority);
        std::string_view hostPart = url.substr(
            authority, authorityEnd == std::string_view::npos ? std::string_view::npos : authorityEnd - authority);
        // The last @ ends the user information, so a password holding an unescaped @ is masked
        // whole: "u:p@ss@host" gives "u:***@host".
        std::size_t at = hostPart.rfind('@');
        std::size_t colon = at == std::string_view::npos ? std::string_view::npos : hostPart.find(':');
        result.append(url.substr(0, authority));
        // A colon after the @ belongs to the port: "user@host:80" has no password and stays as it
        // is.
        if (colon != std::string_view::npos && colon < at) {
            result.append(hostPart.substr(0, colon + 1)).append(masked).append(hostPart.substr(at));
        } else {
            result.append(hostPart);
        }
        rest = authority + hostPart.size();
    }
    // The fragment is cut off before the query is sought, because a question mark after the #
    // belongs to the fragment: "/a#b?c=1" gives "/a#***".
    std::size_t hash = url.find('#', rest);
    std::string_view beforeFragment = url.substr(rest, hash == std::string_view::npos ? hash : hash - rest);
    std::size_t question = beforeFragment.find('?');
    if (question == std::string_view::npos) {
        result.append(beforeFragment);
    } else {
        result.append(beforeFragment.substr(0, question + 1)).append(maskedQuery(beforeFragment.substr(question + 1)));
    }
    if (hash != std::string_view::npos) {
        result.append("#").append(masked);
    }
    return result;
}

} // namespace

std::string curlString(const net::URLRequest& request, bool includesBody) {
    const std::string& url = request.url().absoluteString();
    if (url.empty() || request.httpMethod().empty()) {
        return "$ curl command could not be created";
    }
    std::string text = "$ curl -v";
    text.append(separator).append("-X ").append(request.httpMethod());
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        std::string lower = lowercased(name);
        // The Cookie header is left out entirely; other names containing "cookie", such as
        // Set-Cookie, stay with a masked value.
        if (lower == "cookie") {
            continue;
        }
        text.append(separator).append("-H '").append(name).append(": ");
        text.append(namesSecretHeader(name) ? masked : std::string_view(value)).append("'");
    }
    if (includesBody && request.httpBody()) {
        std::string_view body(reinterpret_cast<const char*>(request.httpBody()->data()), request.httpBody()->size());
        // A body that is not valid UTF-8 is dropped without a note, which keeps the command
        // readable as text.
        if (fnd::detail::isValidUTF8(body)) {
            text.append(separator).append("-d '").append(body).append("'");
        }
    }
    text.append(separator).append("\"").append(maskedURL(url)).append("\"");
    return text;
}

} // namespace brivant
