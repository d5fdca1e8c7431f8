#pragma once

#include "Session/URLTemplateText.h"
#include "foundation/RegularExpression.h"
#include "foundation/URL.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brivant {

class ContentProvider;
class ValueFormatter;

// Turns URL templates such as "items/{list.id}" into remote http or https URLs under a base URL. Values filled in
// are percent-encoded as one component each; only the template's literal text decides whether the URL is absolute
// and what its origin and structure are.
class URLFormatter {
public:
    static constexpr std::string_view DefaultURLComposerRegex =
        R"(\{([a-zA-Z0-9_]{1,}[\.]{1}){1,}([a-zA-Z0-9_]{1,})\})";

    URLFormatter() : URLFormatter(std::string(DefaultURLComposerRegex)) {}
    explicit URLFormatter(std::string regex);

    const std::string& regex() const { return regex_; }

    // A remote http(s) URL with a host, or nothing. A template without placeholders that is itself such a URL is
    // taken as it is; one with another scheme gives nothing; every other template is appended to the base's
    // absolute text. Filling stops at the first placeholder without a value; the ones left are encoded as written.
    std::optional<fnd::URL> parse(const fnd::URL& baseURL, std::string_view complement,
                                  const ContentProvider* provider) const;
    // The same for a template whose value placeholders were already filled.
    std::optional<fnd::URL> parse(const fnd::URL& baseURL, const URLTemplateText& complement,
                                  const ContentProvider* provider) const;

    static bool isRemoteHTTPURL(const fnd::URL& url);

private:
    std::string regex_;
    std::shared_ptr<const fnd::RegularExpression> compiled_;
};

// What sessions and their snapshots do with a URL template: its value placeholders filled by the value formatter
// (each value one encoded component), then, with a base URL, the rest done by the URL formatter; without one, the
// filled template read as a URL.
std::optional<fnd::URL> resolveURLTemplate(std::string_view text, const ContentProvider* provider,
                                           const ValueFormatter& valueFormatter, const URLFormatter& urlFormatter,
                                           const std::optional<fnd::URL>& baseURL);

} // namespace brivant
