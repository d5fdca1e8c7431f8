#include "Network/CurlString.h"

#include "foundation/PercentEncoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace brivant {

namespace {

constexpr std::string_view separator = " \\\n\t";
constexpr std::string_view masked = "***";

std::string lowercased(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool namesSecret(std::string_view itemName) {
    static constexpr std::array<std::string_view, 4> words{"authorization", "token", "key", "password"};
    std::string name = lowercased(fnd::removingPercentEncoding(itemName).value_or(std::string(itemName)));
    return std::ranges::any_of(words, [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

// The query with the values of secret items masked; items keep their order and their names as written.
std::string maskedQuery(std::string_view query) {
    std::string result;
    std::size_t start = 0;
    while (true) {
        std::size_t end = query.find('&', start);
        std::string_view item =
            query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t equals = item.find('=');
        if (equals != std::string_view::npos && namesSecret(item.substr(0, equals))) {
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

std::string maskedURL(std::string_view url) {
    std::size_t question = url.find('?');
    if (question == std::string_view::npos) {
        return std::string(url);
    }
    std::size_t hash = url.find('#', question);
    std::string_view query = url.substr(question + 1, hash == std::string_view::npos ? hash : hash - question - 1);
    std::string result(url.substr(0, question + 1));
    result += maskedQuery(query);
    if (hash != std::string_view::npos) {
        result.append(url.substr(hash));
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
        if (lower == "cookie") {
            continue;
        }
        text.append(separator).append("-H '").append(name).append(": ");
        text.append(lower == "authorization" ? masked : std::string_view(value)).append("'");
    }
    if (includesBody && request.httpBody()) {
        std::string_view body(reinterpret_cast<const char*>(request.httpBody()->data()), request.httpBody()->size());
        if (fnd::detail::isValidUTF8(body)) {
            text.append(separator).append("-d '").append(body).append("'");
        }
    }
    text.append(separator).append("\"").append(maskedURL(url)).append("\"");
    return text;
}

} // namespace brivant
