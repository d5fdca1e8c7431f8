/*
 * Lets template tests resolve values and URLs without building a session. A test fills the public
 * tables, the base URL and the formatters, then calls the lookups. fetchValue picks a provider by
 * the first path component and leaves the rest to walkProviderPath, while resolveURL hands this
 * object on as the source of values. The members are read anew on each call, so a change to them
 * applies to the next lookup.
 */
#pragma once

#include "Session/ContentProvider.h"
#include "Session/URLFormatter.h"
#include "Session/ValueFormatter.h"
#include "Session/ValueProviders.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A content provider over a table of value providers and file lists, looked up by dotted paths the way a session
// walks its own table.
class TableContentProvider : public brivant::FileKeyResolvingContentProvider {
public:
    std::map<std::string, std::shared_ptr<brivant::ValueProvider>> providers;
    std::map<std::string, std::vector<brivant::FileInformation>> files;
    std::optional<fnd::URL> baseURL;
    brivant::ValueFormatter formatter;
    brivant::URLFormatter urlFormatter;

    // Replaces an earlier provider of the same key. The key must be a single component: fetchValue
    // splits at dots, so a key containing one would not be found.
    void store(const std::string& key, fnd::Any value) { providers[key] = brivant::asValueProvider(value); }

    fnd::Any fetchValue(std::string_view resource) const override {
        std::vector<std::string> components;
        for (std::size_t start = 0;;) {
            std::size_t dot = resource.find('.', start);
            // Without a further dot the count is larger than what remains and substr stops at the
            // end, which yields the last component. Empty text gives one empty component, so
            // front() below is valid.
            components.emplace_back(resource.substr(start, dot - start));
            if (dot == std::string_view::npos) {
                break;
            }
            start = dot + 1;
        }
        auto found = providers.find(components.front());
        if (found == providers.end() || !found->second) {
            return {};
        }
        // A path of one component asks for the provider's whole value, so there is nothing to
        // walk.
        if (components.size() == 1) {
            return found->second->value();
        }
        return brivant::walkProviderPath(std::vector<std::string>(components.begin() + 1, components.end()),
                                         *found->second);
    }
    std::optional<fnd::URL> resolveURL(std::string_view text) const override {
        return brivant::resolveURLTemplate(text, this, formatter, urlFormatter, baseURL);
    }
    std::vector<brivant::FileInformation> fetchFilesForResult(std::string_view identifier) const override {
        auto found = files.find(std::string(identifier));
        return found == files.end() ? std::vector<brivant::FileInformation>{} : found->second;
    }
    const brivant::ValueFormatter& valueFormatter() const override { return formatter; }

    // Not used by the templates.
    std::optional<std::string> jsonContent() const override { return std::nullopt; }
    std::optional<std::string> preferredLanguage() const override { return std::nullopt; }
    std::shared_ptr<fnd::FileManager> fileManager() const override { return nullptr; }
    std::optional<std::string> jsonContent(const std::vector<std::string>&) const override { return std::nullopt; }
    std::vector<brivant::FileInformation> fetchFiles() const override { return {}; }
};

} // namespace testsupport
