#pragma once

#include "foundation/URLComponents.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace fnd {

class Encoder;
class Decoder;

// An RFC 3986 URL reference, possibly relative to a base URL. Immutable; the getters read the absolute form.
class URL {
public:
    // Nothing for the empty text, a malformed "%" escape, or any character a URL cannot hold unencoded:
    // blanks, braces, "|", "\", quotes, "<", ">", "^", "`", controls and every non-ASCII character.
    // Relative references parse. "[" and "]" are taken around an IP literal host and in the query and fragment.
    static std::optional<URL> parse(std::string_view text);
    // Resolves `text` against `base` (RFC 3986 section 5); a text with a scheme ignores the base.
    static std::optional<URL> parse(std::string_view text, const URL& base);
    // A relative path is taken relative to the current directory; a directory URL ends in "/".
    // The file system is not asked whether the path is a directory.
    static URL fileURLWithPath(std::string_view path, bool isDirectory = false);

    const std::string& relativeString() const { return text_; }
    const std::string& absoluteString() const { return absolute_; }
    const URL* baseURL() const { return base_.get(); }
    URL absoluteURL() const;

    const std::optional<std::string>& scheme() const { return resolved_.scheme(); }
    std::optional<std::string> user() const { return resolved_.user(); }
    std::optional<std::string> password() const { return resolved_.password(); }
    std::optional<std::string> host() const { return resolved_.host(); }
    std::optional<int> port() const { return resolved_.port(); }
    // Percent-decoded, without a trailing "/" (except the root "/"), as the platform gives file paths.
    std::string path() const;
    // As written, still percent-encoded; URLComponents decodes.
    const std::optional<std::string>& query() const { return resolved_.percentEncodedQuery(); }
    const std::optional<std::string>& fragment() const { return resolved_.percentEncodedFragment(); }

    bool isFileURL() const;
    // The last of pathComponents(), so an encoded "/" stays inside it; empty for an empty path.
    std::string lastPathComponent() const;
    // After the last "." of the last component; empty when there is none or it leads the name (".profile").
    std::string pathExtension() const;
    // "/a/b" gives "/", "a", "b".
    std::vector<std::string> pathComponents() const;

    // The path operations work on the absolute form and give a URL without a base.
    // The component is percent-encoded for a path; a "/" in it adds segments.
    URL appendingPathComponent(std::string_view component, bool isDirectory = false) const;
    URL appendingPathExtension(std::string_view extension) const;
    URL deletingLastPathComponent() const;
    // Removes "." and ".." segments; a relative path keeps the ".." that lead out of it.
    URL standardized() const;

    // The platform's rule: the same text against an equal base (a relative URL never equals its absolute form).
    bool operator==(const URL& other) const;
    std::size_t hash() const;

private:
    URL(std::string text, std::shared_ptr<const URL> base, URLComponents resolved);
    URL withPercentEncodedPath(std::string path) const;

    friend class URLComponents;

    std::string text_;
    std::shared_ptr<const URL> base_;
    URLComponents resolved_;
    std::string absolute_;
};

// Coded as its absolute text.
void encode(Encoder& encoder, const URL& url);
URL decode(Decoder& decoder, std::type_identity<URL>);

} // namespace fnd

template <> struct std::hash<fnd::URL> {
    std::size_t operator()(const fnd::URL& url) const noexcept { return url.hash(); }
};
