/*
 * Resolves, edits, compares and codes URLs on top of the splitting and joining done by
 * URLComponents. A URL holds its written text, an optional shared base and the resolved
 * components; its absolute text is fixed at construction. Path edits start from the resolved path,
 * still percent-encoded, and go through withPercentEncodedPath, which drops the base. Equality and
 * hashing look at the written text and the base, not at the absolute form.
 */
#include "foundation/URL.h"

#include "foundation/Coding.h"

#include "foundation/PercentEncoding.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fnd {

namespace {

// RFC 3986 remove_dot_segments; on a relative path the ".." that climb above its start are kept.
std::string removeDotSegments(std::string_view path) {
    bool absolute = path.starts_with('/');
    if (absolute)
        path.remove_prefix(1);
    std::vector<std::string_view> kept;
    bool endsInDirectory = false;
    while (true) {
        auto slash = path.find('/');
        auto segment = path.substr(0, slash);
        bool last = slash == std::string_view::npos;
        endsInDirectory = false;
        if (segment == "." || segment == "..") {
            // A ".." removes the last real segment. With none left it vanishes on an absolute path
            // and is kept on a relative one, so "a/../../b" gives "../b".
            if (segment == ".." && !kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (segment == ".." && !absolute)
                kept.push_back(segment);
            // A path ending in a dot segment names a directory: "/a/b/.." becomes "/a/".
            endsInDirectory = true;
        } else {
            // Empty segments are kept, so the final "/" of "/a/" survives as an empty last
            // segment.
            kept.push_back(segment);
        }
        if (last)
            break;
        path.remove_prefix(slash + 1);
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += '/';
        result += kept[i];
    }
    // Without the check for an empty list, "/.." would come out as "//".
    if (endsInDirectory && !kept.empty())
        result += '/';
    return result;
}

} // namespace

// absolute_ is computed from the members, since the parameters are already moved from. It must
// stay declared after them in the class, because members are initialised in declaration order.
URL::URL(std::string text, std::shared_ptr<const URL> base, URLComponents resolved)
    : text_(std::move(text)), base_(std::move(base)), resolved_(std::move(resolved)),
      absolute_(base_ ? resolved_.composed() : text_) {}

std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    auto components = URLComponents::parse(text);
    if (!components)
        return std::nullopt;
    return URL(std::string(text), nullptr, std::move(*components));
}

std::optional<URL> URL::parse(std::string_view text, const URL& base) {
    if (text.empty())
        return std::nullopt;
    auto reference = URLComponents::parse(text);
    if (!reference)
        return std::nullopt;
    if (reference->scheme_)
        return URL(std::string(text), nullptr, std::move(*reference));

    // RFC 3986 section 5.2.2.
    const URLComponents& from = base.resolved_;
    URLComponents target;
    // User, password, host and port come from one side as a unit, so a reference with its own host
    // never picks up the base's password.
    const URLComponents& authority = reference->hasAuthority() ? *reference : from;
    target.user_ = authority.user_;
    target.password_ = authority.password_;
    target.host_ = authority.host_;
    target.port_ = authority.port_;
    if (reference->hasAuthority() || reference->path_.starts_with('/')) {
        target.path_ = removeDotSegments(reference->path_);
        target.query_ = reference->query_;
    } else if (reference->path_.empty()) {
        // An empty path keeps the base's path: "?q" replaces only the query, while "#f" keeps the
        // base's query too.
        target.path_ = from.path_;
        target.query_ = reference->query_ ? reference->query_ : from.query_;
    } else {
        // The base gives its path up to the last "/": "/a/b" with "../c" merges to "/a/../c" and
        // ends as "/c". When there is no "/", npos + 1 wraps to 0 and the base adds nothing.
        std::string merged =
            from.hasAuthority() && from.path_.empty() ? "/" : from.path_.substr(0, from.path_.rfind('/') + 1);
        target.path_ = removeDotSegments(merged + reference->path_);
        target.query_ = reference->query_;
    }
    target.scheme_ = from.scheme_;
    target.fragment_ = reference->fragment_;
    return URL(std::string(text), std::make_shared<const URL>(base), std::move(target));
}

URL URL::fileURLWithPath(std::string_view path, bool isDirectory) {
    std::string text(path.empty() ? "./" : path);
    if (isDirectory && !text.ends_with('/'))
        text += '/';
    auto encoded = detail::percentEncodeBytes(text, URLCharacterSet::urlPathAllowed());
    if (text.starts_with('/'))
        return *parse("file://" + encoded);
    // A colon in the first segment would read as a scheme.
    auto firstSlash = encoded.find('/');
    // Without any "/" firstSlash is npos, so a colon anywhere in the text counts.
    if (encoded.find(':') < firstSlash)
        encoded = "./" + encoded;
    std::error_code error;
    auto directory = std::filesystem::current_path(error);
    // The directory starts with "/" and so takes the branch above, which ends the recursion after
    // one level.
    return *parse(encoded, fileURLWithPath(error ? "/" : directory.string(), true));
}

URL URL::absoluteURL() const {
    if (!base_)
        return *this;
    return URL(absolute_, nullptr, resolved_);
}

std::string URL::path() const {
    auto path = resolved_.path();
    // Only one slash goes, and the size test spares the root.
    if (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

bool URL::isFileURL() const {
    const auto& scheme = resolved_.scheme();
    // The scheme is stored as typed, so "FILE" has to match too. The length is tested first
    // because std::equal is given no end for "file".
    return scheme && scheme->size() == 4 && std::equal(scheme->begin(), scheme->end(), "file", [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

std::string URL::lastPathComponent() const {
    auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

std::string URL::pathExtension() const {
    auto name = lastPathComponent();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> components;
    std::string_view path = resolved_.percentEncodedPath();
    if (path.starts_with('/'))
        components.emplace_back("/");
    while (!path.empty()) {
        auto slash = std::min(path.find('/'), path.size());
        // Decoding follows the split, so "a%2Fb" stays one component. Repeated and trailing
        // slashes add none: "/a//b/" gives "/", "a", "b".
        if (slash > 0)
            components.push_back(detail::percentDecodeBytes(path.substr(0, slash)).value_or(""));
        path.remove_prefix(std::min(slash + 1, path.size()));
    }
    return components;
}

URL URL::withPercentEncodedPath(std::string path) const {
    URLComponents components = resolved_;
    // Without an authority a path starting "//" would read as one.
    if (!components.hasAuthority() && path.starts_with("//"))
        path = "/." + path;
    components.path_ = std::move(path);
    // Composed in its own statement, as the order in which arguments are initialised is not fixed
    // and the move below could empty the components first.
    auto text = components.composed();
    return URL(std::move(text), nullptr, std::move(components));
}

URL URL::appendingPathComponent(std::string_view component, bool isDirectory) const {
    while (component.starts_with('/'))
        component.remove_prefix(1);
    std::string path = resolved_.percentEncodedPath();
    // After an authority even an empty path needs the "/", or the component would run into the
    // host. An empty relative path stays relative.
    if (path.empty() ? resolved_.hasAuthority() : !path.ends_with('/'))
        path += '/';
    path += detail::percentEncodeBytes(component, URLCharacterSet::urlPathAllowed());
    if (isDirectory && !path.ends_with('/'))
        path += '/';
    return withPercentEncodedPath(std::move(path));
}

URL URL::appendingPathExtension(std::string_view extension) const {
    // The closing slash is set aside and put back after the extension: "/a/b/" with "txt" gives
    // "/a/b.txt/".
    std::string path = resolved_.percentEncodedPath();
    bool directory = path.size() > 1 && path.ends_with('/');
    if (directory)
        path.pop_back();
    if (extension.empty() || path.empty() || path.ends_with('/'))
        return absoluteURL();
    path += "." + detail::percentEncodeBytes(extension, URLCharacterSet::urlPathAllowed());
    if (directory)
        path += '/';
    return withPercentEncodedPath(std::move(path));
}

URL URL::deletingLastPathComponent() const {
    std::string path = resolved_.percentEncodedPath();
    if (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    if (path.empty() || path == "/")
        return withPercentEncodedPath(std::move(path));
    auto slash = path.rfind('/');
    // The slash before the removed name stays, so "/a/b/" gives "/a/"; a lone relative name leaves
    // "./".
    return withPercentEncodedPath(slash == std::string::npos ? "./" : path.substr(0, slash + 1));
}

URL URL::standardized() const {
    return withPercentEncodedPath(removeDotSegments(resolved_.percentEncodedPath()));
}

bool URL::operator==(const URL& other) const {
    if (text_ != other.text_ || !base_ != !other.base_)
        return false;
    return !base_ || *base_ == *other.base_;
}

std::size_t URL::hash() const {
    // Uses the same fields as operator==, so equal URLs hash alike; a change to one must be made
    // in both.
    std::size_t seed = std::hash<std::string>()(text_);
    if (base_)
        seed ^= base_->hash() + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

void encode(Encoder& encoder, const URL& url) {
    // The base is not coded, so a relative URL does not compare equal after a round trip.
    encoder.encode(url.absoluteString());
}

URL decode(Decoder& decoder, std::type_identity<URL>) {
    std::string text = decoder.decode<std::string>();
    if (auto url = URL::parse(text)) {
        return *url;
    }
    decoder.dataCorrupted("Invalid URL string.");
    // A URL has to be returned even after the error is reported, and this text parses.
    return *URL::parse("about:blank");
}

} // namespace fnd
