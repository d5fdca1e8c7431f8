#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class URL;

// One "name=value" pair of a query. An item written without "=" has no value, which differs from an empty one.
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const URLQueryItem&) const = default;
};

// A URL split into its RFC 3986 components. Each component is kept percent-encoded; the plain getters decode,
// the plain setters encode with the component's own character set.
class URLComponents {
public:
    URLComponents() = default;

    // Nothing when the text is not a URL reference (see URL::parse); the empty text gives empty components.
    static std::optional<URLComponents> parse(std::string_view text);
    // Without resolving, the components of the URL's own text; with it, those of its absolute form.
    static URLComponents fromURL(const URL& url, bool resolvingAgainstBaseURL);

    const std::optional<std::string>& scheme() const { return scheme_; }
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    // An IP literal comes without its brackets.
    std::optional<std::string> host() const;
    std::optional<int> port() const { return port_; }
    std::string path() const;
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;
    // In query order, names and values percent-decoded ("+" stays "+"); nothing when there is no query.
    std::optional<std::vector<URLQueryItem>> queryItems() const;

    const std::optional<std::string>& percentEncodedUser() const { return user_; }
    const std::optional<std::string>& percentEncodedPassword() const { return password_; }
    const std::optional<std::string>& percentEncodedHost() const { return host_; }
    const std::string& percentEncodedPath() const { return path_; }
    const std::optional<std::string>& percentEncodedQuery() const { return query_; }
    const std::optional<std::string>& percentEncodedFragment() const { return fragment_; }

    void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
    void setUser(const std::optional<std::string>& user);
    void setPassword(const std::optional<std::string>& password);
    void setHost(const std::optional<std::string>& host);
    void setPort(std::optional<int> port) { port_ = port; }
    void setPath(std::string_view path);
    // The whole query text: "&" and "=" stay as they are.
    void setQuery(const std::optional<std::string>& query);
    void setFragment(const std::optional<std::string>& fragment);
    // Names and values keep only RFC 3986 unreserved characters, so typed text can never add an item or
    // turn "+" into a blank on the receiving side.
    void setQueryItems(const std::optional<std::vector<URLQueryItem>>& items);

    // Nothing when the components do not form a URL reference: an invalid scheme or port, or a path that does not
    // begin with "/" after an authority, or that begins with "//" without one.
    std::optional<std::string> string() const;
    std::optional<URL> url() const;

    bool operator==(const URLComponents&) const = default;

private:
    friend class URL;

    bool hasAuthority() const { return user_ || password_ || host_ || port_; }
    bool parseAuthority(std::string_view authority);
    std::string composed() const;

    std::optional<std::string> scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

} // namespace fnd
