/*
 * Answers content questions from a JSON object and a map of files, both handed over at
 * construction. Dotted paths drive the lookups: the filtered jsonContent keeps whole top-level
 * members, while fetchValue walks down one object per component. For templates the session passes
 * itself on as the source of values, so placeholders are filled from the same payload. The encode
 * and decode functions store the data but not the formatters or the file manager, which decode
 * supplies anew.
 */
#include "Session/InMemorySession.h"

#include "Session/DottedPath.h"
#include "Session/JSONRepresentable.h"
#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Dictionary.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/PlatformObject.h"

namespace brivant {

// Replacing a non-object here keeps payload_ an object for good, so the member loops and lookups
// below need no check of their own at the top level.
InMemorySession::InMemorySession(fnd::Json payload, Files binaryProviders, std::optional<Server> environment,
                                 std::optional<std::string> preferredLanguage, ValueFormatter valueFormatter,
                                 URLFormatter urlFormatter, std::shared_ptr<fnd::FileManager> fileManager)
    : payload_(payload.is_object() ? std::move(payload) : fnd::Json::object()),
      binaryProviders_(std::move(binaryProviders)), environment_(std::move(environment)),
      preferredLanguage_(std::move(preferredLanguage)), valueFormatter_(std::move(valueFormatter)),
      urlFormatter_(std::move(urlFormatter)), fileManager_(std::move(fileManager)) {}

std::optional<std::string> InMemorySession::jsonContent() const {
    return jsonText(payload_);
}

std::optional<std::string> InMemorySession::jsonContent(const std::vector<std::string>& filteredBy) const {
    if (filteredBy.empty()) {
        return jsonContent();
    }
    // Filtering works on whole top-level members: the path "user.name" keeps all of "user", not
    // just its name. A path whose first component is not in the payload adds nothing, so the
    // outcome may be an empty object.
    const auto selected = firstComponents(filteredBy);
    fnd::Json kept = fnd::Json::object();
    for (const auto& [key, value] : payload_.items()) {
        if (selected.contains(key)) {
            kept[key] = value;
        }
    }
    return jsonText(kept);
}

std::vector<FileInformation> InMemorySession::fetchFiles() const {
    std::vector<FileInformation> files;
    for (const auto& [identifier, own] : binaryProviders_) {
        // The result identifiers are dropped here, so two results that each hold a file "jpg" give
        // two entries with the same identifier.
        files.insert(files.end(), own.begin(), own.end());
    }
    return files;
}

std::vector<FileInformation> InMemorySession::fetchFilesForResult(std::string_view identifier) const {
    // The map has no lookup by string view, hence the copy. An unknown result gives an empty list,
    // which fetchFilesWithKey turns into no file.
    auto found = binaryProviders_.find(std::string(identifier));
    return found == binaryProviders_.end() ? std::vector<FileInformation>{} : found->second;
}

std::optional<fnd::URL> InMemorySession::resolveURL(std::string_view text) const {
    std::optional<fnd::URL> base;
    if (environment_) {
        // Without an environment the base stays empty and the template is resolved without a
        // server URL.
        base = environment_->url;
    }
    return resolveURLTemplate(text, this, valueFormatter_, urlFormatter_, base);
}

fnd::Any InMemorySession::fetchValue(std::string_view resource) const {
    const fnd::Json* current = &payload_;
    // With the payload {"user": {"name": "Ann"}}, "user.name" ends at "Ann", while
    // "user.name.first" stops at the text and gives an empty value. An empty path has one empty
    // component, so it looks for a member named "" and does not return the whole payload.
    for (const auto& component : pathComponents(resource)) {
        if (!current->is_object()) {
            return {};
        }
        auto found = current->find(component);
        if (found == current->end()) {
            return {};
        }
        // Points into payload_ rather than copying, so just the final value is converted.
        current = &*found;
    }
    return fnd::Any(fnd::platformObject(*current));
}

void encode(fnd::Encoder& encoder, const InMemorySession& session) {
    // The payload is written to data before the container is opened, so a payload that cannot be
    // written leaves no half-encoded session behind.
    auto payload = fnd::jsonWriteData(session.payload_);
    if (!payload) {
        encoder.invalidValue("payload", payload.error().localizedDescription());
        return;
    }
    auto container = encoder.container();
    container.encode("payload", *payload);
    container.encode("files", session.binaryProviders_);
    container.encode("environment", session.environment_);
    container.encode("preferredLanguage", session.preferredLanguage_);
}

InMemorySession decode(fnd::Decoder& decoder, std::type_identity<InMemorySession>) {
    auto container = decoder.container();
    auto data = container.decode<fnd::Data>("payload");
    fnd::Json payload = fnd::Json::object();
    // If the data itself could not be decoded, parsing it would only raise a second, misleading
    // error; the payload then stays an empty object.
    if (!decoder.failed()) {
        auto parsed = fnd::jsonRead(data);
        if (parsed) {
            payload = std::move(*parsed);
        } else {
            fnd::CodingPath path = container.codingPath();
            // Adding the key makes the error point at "payload" and not at the session around it.
            path.push_back({"payload", std::nullopt});
            decoder.fail(fnd::DecodingError::dataCorrupted(std::move(path), "The given data was not valid JSON.",
                                                           parsed.error()));
        }
    }
    auto files = container.decode<InMemorySession::Files>("files");
    auto environment = container.decodeIfPresent<Server>("environment");
    auto language = container.decodeIfPresent<std::string>("preferredLanguage");
    // A session is returned even after a failure, so its contents count only while the decoder has
    // not failed.
    return InMemorySession(std::move(payload), std::move(files), std::move(environment), std::move(language),
                           ValueFormatter(), URLFormatter(), fnd::FileManager::shared());
}

} // namespace brivant
