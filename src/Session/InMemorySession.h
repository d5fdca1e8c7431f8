#pragma once

#include "Session/ContentProvider.h"
#include "Session/EnvironmentProvider.h"
#include "Session/FileInformation.h"
#include "Session/Server.h"
#include "Session/URLFormatter.h"
#include "Session/ValueFormatter.h"
#include "foundation/Coding.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// A stored copy of a session: its JSON object and the files of its binary providers, answering the content questions
// of a queued task from plain JSON values. Lookups walk nested JSON objects only.
class InMemorySession final : public FileKeyResolvingContentProvider, public EnvironmentProvider {
public:
    using Files = std::map<std::string, std::vector<FileInformation>>;

    // A payload that is not a JSON object is taken as an empty one.
    InMemorySession(fnd::Json payload, Files binaryProviders, std::optional<Server> environment,
                    std::optional<std::string> preferredLanguage, ValueFormatter valueFormatter,
                    URLFormatter urlFormatter, std::shared_ptr<fnd::FileManager> fileManager);

    const fnd::Json& payload() const { return payload_; }
    const Files& binaryProviders() const { return binaryProviders_; }
    std::optional<Server> environment() const override { return environment_; }
    std::optional<std::string> preferredLanguage() const override { return preferredLanguage_; }
    const ValueFormatter& valueFormatter() const override { return valueFormatter_; }
    const URLFormatter& urlFormatter() const { return urlFormatter_; }
    std::shared_ptr<fnd::FileManager> fileManager() const override { return fileManager_; }

    // The payload as compact JSON text; nothing when it cannot be written.
    std::optional<std::string> jsonContent() const override;
    // Only the payload's members named by the first component of a path; all of them for an empty list.
    std::optional<std::string> jsonContent(const std::vector<std::string>& filteredBy) const override;
    // In the map's order, each provider's files in their own order.
    std::vector<FileInformation> fetchFiles() const override;
    std::vector<FileInformation> fetchFilesForResult(std::string_view identifier) const override;
    std::optional<fnd::URL> resolveURL(std::string_view text) const override;
    // The JSON value at the path, as the platform JSON reader gives it (numbers, strings, arrays, dictionaries and
    // the null as platform objects); only nested objects are entered.
    fnd::Any fetchValue(std::string_view resource) const override;

    // {"payload": the payload's JSON text as data, "files", "environment" (or null), "preferredLanguage" (or null)}.
    // Decoding takes the default patterns and the shared file manager.
    friend void encode(fnd::Encoder& encoder, const InMemorySession& session);
    friend InMemorySession decode(fnd::Decoder& decoder, std::type_identity<InMemorySession>);

private:
    fnd::Json payload_;
    Files binaryProviders_;
    std::optional<Server> environment_;
    std::optional<std::string> preferredLanguage_;
    ValueFormatter valueFormatter_;
    URLFormatter urlFormatter_;
    std::shared_ptr<fnd::FileManager> fileManager_;
};

} // namespace brivant
