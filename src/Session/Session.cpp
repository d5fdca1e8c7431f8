/*
 * Keeps the providers of a running session by identifier and answers questions across all of them:
 * values by dotted path, resolved URLs, combined JSON and files. What a stored provider can do is
 * found by casting it to the interface needed, and those without it are passed over. Results must
 * therefore be appended before anything reads them. Child sessions and in-memory snapshots are
 * built from the same table, and video conversion runs on a global queue.
 */
#include "Session/Session.h"

#include "Session/BinaryProvider.h"
#include "Session/DottedPath.h"
#include "Session/FileLoading.h"
#include "Session/InMemorySession.h"
#include "Session/JSONRepresentable.h"
#include "Session/ValueProviders.h"
#include "dispatch/Queue.h"
#include "foundation/Json.h"

namespace brivant {

namespace {

constexpr long featureUnsupportedCode = 3328;
constexpr std::string_view videoContentType = "video/mp4";

} // namespace

Session::Session(ProviderTable valueProviders, std::shared_ptr<fnd::FileManager> fileManager,
                 ValueFormatter valueFormatter, URLFormatter urlFormatter, std::optional<Server> environment,
                 std::optional<std::string> preferredLanguage, std::shared_ptr<VideoConverter> videoConverter)
    : fileManager_(std::move(fileManager)), valueFormatter_(std::move(valueFormatter)),
      urlFormatter_(std::move(urlFormatter)), environment_(std::move(environment)),
      preferredLanguage_(std::move(preferredLanguage)), valueProviders_(std::move(valueProviders)),
      videoConverter_(std::move(videoConverter)) {}

void Session::updateSessionDependencies(std::shared_ptr<fnd::FileManager> fileManager, ValueFormatter valueFormatter,
                                        URLFormatter urlFormatter) {
    // Stored providers, environment, language and trusted origins stay as they are, so a session
    // can go on with its values after the swap.
    fileManager_ = std::move(fileManager);
    valueFormatter_ = std::move(valueFormatter);
    urlFormatter_ = std::move(urlFormatter);
}

void Session::appendProvider(std::shared_ptr<SessionProvider> provider, const std::string& identifier) {
    // A provider already stored under the identifier is replaced, so repeating a step keeps only
    // its latest result.
    valueProviders_.insert_or_assign(identifier, std::move(provider));
}

void Session::appendProvider(const std::shared_ptr<StepResult>& result) {
    // The identifier is read once, here. Changing it on the result later does not move the entry,
    // and removeProvider would then look under the new name.
    appendProvider(result, result->identifier());
}

void Session::appendSessionValues(const fnd::Any::Map& sessionValues) {
    for (const auto& [key, value] : sessionValues) {
        // Text is tried before a map. A value that reads as neither is skipped, and a provider
        // already stored under its key stays.
        if (auto text = value.as<std::string>()) {
            appendProvider(std::make_shared<TextProvider>(std::move(*text)), key);
        } else if (auto map = value.as<fnd::Any::Map>()) {
            appendProvider(std::make_shared<DictionaryProvider>(std::move(*map)), key);
        }
    }
}

void Session::removeProvider(const StepResult& result) {
    removeIdentifier(result.identifier());
}

void Session::removeIdentifier(std::string_view identifier) {
    if (auto found = valueProviders_.find(identifier); found != valueProviders_.end()) {
        valueProviders_.erase(found);
    }
}

std::shared_ptr<SessionProvider> Session::provider(std::string_view identifier) const {
    auto found = valueProviders_.find(identifier);
    return found == valueProviders_.end() ? nullptr : found->second;
}

void Session::clear() {
    valueProviders_.clear();
}

fnd::Any Session::fetchValue(std::string_view resource) const {
    return fetchValue(resource, ValueReading::shown);
}

fnd::Any Session::fetchComparableValue(std::string_view resource) const {
    return fetchValue(resource, ValueReading::comparable);
}

fnd::Any Session::fetchValue(std::string_view resource, ValueReading reading) const {
    std::vector<std::string> components = pathComponents(resource);
    // The first component names the provider and the rest is a path inside it:
    // "step.selected.name" looks up "step", then walks "selected" and "name". A missing provider
    // and one that holds no values both give an empty value.
    auto stored = std::dynamic_pointer_cast<ValueProvider>(provider(components.front()));
    if (!stored) {
        return {};
    }
    // A path of one component gives the plain value whatever the reading, so shown and comparable
    // reads can differ only on longer paths.
    if (components.size() == 1) {
        return stored->value();
    }
    components.erase(components.begin());
    return walkProviderPath(components, *stored, reading);
}

fnd::Any Session::walkProviderPath(const std::vector<std::string>& components, const ValueProvider& provider,
                                   ValueReading reading) const {
    // The namespace must be written out: the member hides the free function of the same name, and
    // an unqualified call would recurse without end.
    return brivant::walkProviderPath(components, provider, reading);
}

std::optional<fnd::URL> Session::resolveURL(std::string_view text) const {
    std::optional<fnd::URL> base;
    // Without an environment the template is resolved with no base URL.
    if (auto server = environment()) {
        base = server->url;
    }
    return resolveURLTemplate(text, this, valueFormatter(), urlFormatter(), base);
}

std::optional<std::string> Session::jsonContent(const std::vector<std::string>& filteredBy) const {
    // Only the first component of a filter counts, so "step.answer" selects all of "step". An
    // empty filter selects every provider.
    const auto selected = firstComponents(filteredBy);
    std::string items;
    for (const auto& [key, stored] : valueProviders()) {
        if (!filteredBy.empty() && !selected.contains(key)) {
            continue;
        }
        auto representable = std::dynamic_pointer_cast<JSONRepresentable>(stored);
        auto content = representable ? representable->jsonContent() : std::nullopt;
        // A key is escaped by the writer, and a provider's text goes in only when it is exactly one JSON value,
        // so neither can add members to the object.
        auto writtenKey = fnd::jsonWrite(fnd::Json(key));
        if (!content || !writtenKey || !fnd::jsonRead(*content)) {
            continue;
        }
        // Tested only once an item is certain to be added, so skipped providers leave no stray
        // comma. Two items give {"a": 1,"b": "x"}.
        if (!items.empty()) {
            items += ',';
        }
        items += *writtenKey + ": " + *content;
    }
    // There is a text on every path, "{}" at the least; makeInMemorySnapshot dereferences the
    // result without a check.
    return "{" + items + "}";
}

std::vector<FileInformation> Session::fetchFiles() const {
    std::vector<FileInformation> files;
    for (const auto& [key, stored] : valueProviders()) {
        if (auto binary = std::dynamic_pointer_cast<BinaryProvider>(stored)) {
            auto own = binary->files();
            files.insert(files.end(), own.begin(), own.end());
        }
    }
    return files;
}

std::vector<FileInformation> Session::fetchFilesForResult(std::string_view identifier) const {
    // Casting the null of an unknown identifier gives null again, so that case and a provider
    // without files both end in an empty list.
    auto binary = std::dynamic_pointer_cast<BinaryProvider>(provider(identifier));
    return binary ? binary->files() : std::vector<FileInformation>{};
}

std::optional<BinaryResource> Session::loadBinary(std::string_view valueString) const {
    auto body = valueFormatter().parseIdentifier(valueString);
    if (!body) {
        return std::nullopt;
    }
    std::vector<std::string> components = pathComponents(*body);
    // Only the first and last components are used: "photo.x.front" looks for the file "front" in
    // the result "photo". With a single component both are the same, so "photo" looks for a file
    // "photo" in "photo".
    const std::string& result = components.front();
    const std::string& fileIdentifier = components.back();
    for (const auto& file : fetchFilesForResult(result)) {
        if (file.identifier != fileIdentifier) {
            continue;
        }
        auto data = load(*fileManager(), file);
        // The first file with the identifier decides: when it cannot be loaded, a later one of the
        // same name is not tried.
        if (!data) {
            return std::nullopt;
        }
        return BinaryResource{result + "." + file.identifier, file.contentType, std::move(*data)};
    }
    return std::nullopt;
}

std::vector<BinaryResource> Session::loadBinaries() const {
    std::vector<BinaryResource> resources;
    for (const auto& [key, stored] : valueProviders()) {
        auto binary = std::dynamic_pointer_cast<BinaryProvider>(stored);
        if (!binary) {
            continue;
        }
        for (const auto& file : binary->files()) {
            // A file that cannot be loaded is left out and the rest still load, so the list may be
            // shorter than that of fetchFiles.
            if (auto data = load(*fileManager(), file)) {
                resources.push_back(BinaryResource{key + "." + file.identifier, file.contentType, std::move(*data)});
            }
        }
    }
    return resources;
}

void Session::checkAndConvertBinaries(ConversionCompletion completion) {
    // The queued block holds no strong reference, so waiting work does not keep the session alive.
    // If the session is gone when the block runs, the completion is not called; otherwise the lock
    // keeps it alive until the conversion ends.
    std::weak_ptr<Session> weak = std::dynamic_pointer_cast<Session>(self());
    dispatch::Queue::global().async([weak, completion = std::move(completion)] {
        if (auto session = weak.lock()) {
            session->convertBinaries(completion);
        }
    });
}

void Session::convertBinaries(const ConversionCompletion& completion) {
    for (const auto& file : fetchFiles()) {
        if (file.contentType != videoContentType) {
            continue;
        }
        // Tested inside the loop, so a session without matching videos completes without an error
        // even when no converter is set.
        if (!videoConverter_) {
            completion(fnd::Error::described(fnd::CocoaError::domain, featureUnsupportedCode,
                                             "No video converter is set up to convert \u201c" +
                                                 file.fileURL.lastPathComponent() + "\u201d."));
            return;
        }
        // The first failure ends the run and later files are not tried. Each path through this
        // method calls the completion exactly once, on the thread that runs it.
        if (auto converted = videoConverter_->convertVideoToMP4(file, *fileManager()); !converted) {
            completion(std::move(converted.error()));
            return;
        }
    }
    completion(std::nullopt);
}

std::shared_ptr<Session> Session::copyForChild() const {
    // The child gets its own table but shares the provider objects: adding or removing entries in
    // one session leaves the other alone, while a change to a stored result shows in both.
    auto child = std::make_shared<Session>(valueProviders(), fileManager(), valueFormatter(), urlFormatter(),
                                           environment(), preferredLanguage(), videoConverter_);
    // Not a constructor argument, so it is carried over here; without this the child would accept
    // only its server's origin.
    child->trustedOrigins_ = trustedOrigins_;
    return child;
}

bool Session::trustsOrigin(const fnd::URL& url) const {
    if (trustedOrigins_.contains(url)) {
        return true;
    }
    auto server = environment();
    if (!server) {
        return false;
    }
    auto requested = Origin::of(url);
    // The first test matters: two absent origins compare equal, so a URL without an origin would
    // otherwise match a server without one.
    return requested && requested == Origin::of(server->url);
}

std::expected<InMemorySession, fnd::Error> Session::makeInMemorySnapshot() const {
    auto parsed = fnd::jsonRead(*jsonContent());
    if (!parsed) {
        return std::unexpected(std::move(parsed.error()));
    }
    fnd::Json payload = parsed->is_object() ? std::move(*parsed) : fnd::Json::object();
    std::map<std::string, std::vector<FileInformation>> files;
    for (const auto& [key, stored] : valueProviders()) {
        if (auto binary = std::dynamic_pointer_cast<BinaryProvider>(stored)) {
            // Files are keyed by the provider's own identifier, not by its key in the table. If
            // two providers report the same identifier, the later one in table order replaces the
            // earlier.
            files.insert_or_assign(binary->identifier(), binary->files());
        }
    }
    return InMemorySession(std::move(payload), std::move(files), environment(), preferredLanguage(), valueFormatter(),
                           urlFormatter(), fileManager());
}

} // namespace brivant
