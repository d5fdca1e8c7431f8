/*
 * Fills placeholders in URL templates and admits the result only under rules on its origin.
 * resolveURLTemplate first lets the value formatter fill the text, then either parses it as a
 * whole URL or passes it to URLFormatter::parse with the base. parse fills placeholders still left
 * in the literal pieces, joins the text to the base and falls back to the text as given when that
 * yields no URL. Literal text and inserted values stay apart in URLTemplateText throughout,
 * because sameOrigin needs the literal text alone for its comparison.
 */
#include "Session/URLFormatter.h"

#include "Session/ContentProvider.h"
#include "Session/PlaceholderPattern.h"
#include "Session/StringConvertableValue.h"
#include "Session/ValueFormatter.h"

#include <vector>

namespace brivant {

namespace {

std::optional<fnd::URL> remoteHTTPURL(std::optional<fnd::URL> url) {
    return url && URLFormatter::isRemoteHTTPURL(*url) ? url : std::nullopt;
}

std::optional<fnd::URL> join(const fnd::URL& baseURL, std::string_view complement) {
    // Plain concatenation, with no slash added: a base ending in "v1" and the complement "items"
    // give "v1items".
    return remoteHTTPURL(fnd::URL::parse(baseURL.absoluteString() + std::string(complement)));
}

// A URL built with values in it is kept only when it has the scheme, host and port that the template's literal
// text gives on its own (an empty literal text has none of them).
std::optional<fnd::URL> sameOrigin(std::optional<fnd::URL> url, std::string_view literalText) {
    if (!url) {
        return std::nullopt;
    }
    if (literalText.empty()) {
        return !url->scheme() && !url->host() && !url->port() ? url : std::nullopt;
    }
    auto literal = fnd::URL::parse(literalText);
    // Parts absent on both sides count as equal, but a port on one side only, say 81 against none,
    // refuses the URL.
    if (!literal || url->scheme() != literal->scheme() || url->host() != literal->host() ||
        url->port() != literal->port()) {
        return std::nullopt;
    }
    return url;
}

// A template without URL placeholders: taken as a URL when its literal text is a remote one, refused when that
// names another scheme, else put under the base.
std::optional<fnd::URL> parseWithoutPlaceholders(const fnd::URL& baseURL, const URLTemplateText& complement) {
    auto text = complement.assembled();
    if (!text) {
        return std::nullopt;
    }
    std::string skeleton = complement.skeleton();
    auto literal = fnd::URL::parse(skeleton);
    if (!complement.hasValues()) {
        if (remoteHTTPURL(literal)) {
            return literal;
        }
        return literal && literal->scheme() ? std::nullopt : join(baseURL, *text);
    }
    if (remoteHTTPURL(literal)) {
        auto url = sameOrigin(remoteHTTPURL(fnd::URL::parse(*text)), skeleton);
        if (url) {
            // Called only for an accepted URL, with the text that stands before the template in
            // it: nothing here, the base's text further down.
            complement.rememberSecureValues("");
        }
        return url;
    }
    if (literal && literal->scheme()) {
        return std::nullopt;
    }
    auto url = sameOrigin(join(baseURL, *text), baseURL.absoluteString() + skeleton);
    if (url) {
        complement.rememberSecureValues(baseURL.absoluteString());
    }
    return url;
}

} // namespace

// compiled_ is built from the member because the parameter has been moved from by then, so regex_
// must be declared before compiled_.
URLFormatter::URLFormatter(std::string regex)
    : regex_(std::move(regex)), compiled_(compilePlaceholderPattern(regex_)) {}

bool URLFormatter::isRemoteHTTPURL(const fnd::URL& url) {
    auto components = fnd::URLComponents::fromURL(url, false);
    if (!components.scheme() || !components.scheme()->starts_with("http")) {
        return false;
    }
    auto host = components.host();
    return host && !host->empty();
}

std::optional<fnd::URL> URLFormatter::parse(const fnd::URL& baseURL, std::string_view complement,
                                            const ContentProvider* provider) const {
    return parse(baseURL, URLTemplateText::literal(complement), provider);
}

std::optional<fnd::URL> URLFormatter::parse(const fnd::URL& baseURL, const URLTemplateText& complement,
                                            const ContentProvider* provider) const {
    if (!compiled_) {
        return std::nullopt;
    }
    const auto& pieces = complement.pieces();
    std::vector<std::vector<PlaceholderMatch>> matches;
    bool hasPlaceholder = false;
    for (const auto& piece : pieces) {
        // One entry per piece, so matches[i] belongs to pieces[i]. A value gets an empty list, so
        // braces inside it are not read as placeholders.
        matches.push_back(piece.isValue ? std::vector<PlaceholderMatch>{} : findPlaceholders(*compiled_, piece.text));
        hasPlaceholder = hasPlaceholder || !matches.back().empty();
    }
    if (!hasPlaceholder) {
        return parseWithoutPlaceholders(baseURL, complement);
    }
    auto given = complement.assembled();
    auto asGiven = [&]() -> std::optional<fnd::URL> {
        return given ? sameOrigin(join(baseURL, *given), baseURL.absoluteString() + complement.skeleton())
                     : std::nullopt;
    };
    if (!provider) {
        return asGiven();
    }

    // Fill one placeholder after another; the first without a text value stops the filling.
    URLTemplateText filled;
    bool stopped = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& piece = pieces[i];
        if (piece.isValue) {
            filled.appendValue(piece.text, piece.source);
            continue;
        }
        std::size_t written = 0;
        for (const auto& match : matches[i]) {
            if (stopped) {
                break;
            }
            auto text = brivant::stringValue(provider->fetchValue(match.body(piece.text)));
            if (!text) {
                // Later placeholders then stay as literal text, in later pieces too, while values
                // already held as pieces are still added.
                stopped = true;
                break;
            }
            // For "/u/{id}/x" with {id} matched and its value 7, the match runs from 3 to 7: "/u/"
            // goes in as literal text, "7" as a value, and written = 7 leaves "/x" for the append
            // after the loop.
            filled.appendLiteral(std::string_view(piece.text).substr(written, match.begin - written));
            filled.appendValue(*text, match.body(piece.text));
            written = match.end;
        }
        filled.appendLiteral(std::string_view(piece.text).substr(written));
    }

    const auto allowed = fnd::URLCharacterSet::urlPathAllowed() | fnd::URLCharacterSet::urlQueryAllowed();
    auto encoded = filled.assembled(allowed);
    // The skeleton is encoded with the same set as the filled text, so that the origin check
    // compares like with like.
    auto skeleton = fnd::addingPercentEncoding(filled.skeleton(), allowed);
    if (!encoded || !skeleton) {
        return asGiven();
    }
    auto url = join(baseURL, *encoded);
    if (url && filled.hasValues()) {
        url = sameOrigin(url, baseURL.absoluteString() + *skeleton);
    }
    if (url) {
        filled.rememberSecureValues(baseURL.absoluteString(), allowed);
    }
    return url ? url : asGiven();
}

std::optional<fnd::URL> resolveURLTemplate(std::string_view text, const ContentProvider* provider,
                                           const ValueFormatter& valueFormatter, const URLFormatter& urlFormatter,
                                           const std::optional<fnd::URL>& baseURL) {
    URLTemplateText filled = valueFormatter.fillURLTemplate(text, provider);
    if (baseURL) {
        return urlFormatter.parse(*baseURL, filled, provider);
    }
    auto assembled = filled.assembled();
    if (!assembled) {
        return std::nullopt;
    }
    auto url = fnd::URL::parse(*assembled);
    if (!filled.hasValues()) {
        return url;
    }
    // A template that is nothing but a filled placeholder has an empty skeleton, so a value
    // holding a full URL is refused and only one without scheme, host and port passes.
    url = sameOrigin(url, filled.skeleton());
    if (url) {
        filled.rememberSecureValues("");
    }
    return url;
}

} // namespace brivant
