#pragma once

#include "Session/BinaryResource.h"
#include "Session/ContentProvider.h"
#include "Session/EnvironmentProvider.h"
#include "Session/Server.h"
#include "Session/StepResult.h"
#include "Session/TrustedOrigins.h"
#include "Session/URLFormatter.h"
#include "Session/ValueFormatter.h"
#include "Session/ValueProvider.h"
#include "Session/VideoConverter.h"
#include "foundation/ClassBuilder.h"
#include "foundation/FileManager.h"

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

class InMemorySession;

// The value store of a running app: every finished step's result under the step's identifier, read back by dotted
// paths (profile.address.city) and templates. Registered as "BVSession". Not locked: used on one thread at a time.
class Session : public fnd::Subclass<Session, fnd::Object>,
                public FileKeyResolvingContentProvider,
                public EnvironmentProvider {
public:
    // Iterated in key order.
    using ProviderTable = std::map<std::string, std::shared_ptr<SessionProvider>, std::less<>>;
    using ConversionCompletion = std::function<void(std::optional<fnd::Error>)>;

    // Without a video converter, a video waiting for conversion fails checkAndConvertBinaries.
    Session(ProviderTable valueProviders, std::shared_ptr<fnd::FileManager> fileManager, ValueFormatter valueFormatter,
            URLFormatter urlFormatter, std::optional<Server> environment, std::optional<std::string> preferredLanguage,
            std::shared_ptr<VideoConverter> videoConverter = nullptr);

    static void describe(fnd::ClassBuilder<Session>& builder) { builder.name("BVSession"); }

    std::shared_ptr<fnd::FileManager> fileManager() const override { return fileManager_; }
    const ValueFormatter& valueFormatter() const override { return valueFormatter_; }
    virtual const URLFormatter& urlFormatter() const { return urlFormatter_; }
    std::optional<Server> environment() const override { return environment_; }
    virtual void setEnvironment(std::optional<Server> environment) { environment_ = std::move(environment); }
    std::optional<std::string> preferredLanguage() const override { return preferredLanguage_; }
    virtual void setPreferredLanguage(std::optional<std::string> language) { preferredLanguage_ = std::move(language); }
    virtual const ProviderTable& valueProviders() const { return valueProviders_; }
    const std::shared_ptr<VideoConverter>& videoConverter() const { return videoConverter_; }
    // The origins written in the app definition; the configuration builder fills them.
    const TrustedOrigins& trustedOrigins() const { return trustedOrigins_; }
    void setTrustedOrigins(TrustedOrigins origins) { trustedOrigins_ = std::move(origins); }
    // Whether a request to the URL may carry the session token: the environment's origin or a trusted one.
    bool trustsOrigin(const fnd::URL& url) const;

    virtual void updateSessionDependencies(std::shared_ptr<fnd::FileManager> fileManager, ValueFormatter valueFormatter,
                                           URLFormatter urlFormatter);

    // Each replaces whatever is stored under the same key.
    virtual void appendProvider(std::shared_ptr<SessionProvider> provider, const std::string& identifier);
    virtual void appendProvider(const std::shared_ptr<StepResult>& result);
    // Texts and maps with text keys (platform dictionaries too) are stored; other values are skipped.
    virtual void appendSessionValues(const fnd::Any::Map& sessionValues);
    // Removes whatever is stored under the result's identifier.
    virtual void removeProvider(const StepResult& result);
    virtual void removeIdentifier(std::string_view identifier);
    virtual std::shared_ptr<SessionProvider> provider(std::string_view identifier) const;
    virtual void clear();

    // A value provider under the first component, walked along the others; one component gives the provider's own
    // value. Nothing for a missing key or a stored value that is no value provider.
    fnd::Any fetchValue(std::string_view resource) const final;
    // The same walk, ending in the value a navigation rule compares (a Boolean answer as its truth value).
    fnd::Any fetchComparableValue(std::string_view resource) const;
    // One step of the walk; by default the walk of value providers.
    virtual fnd::Any walkProviderPath(const std::vector<std::string>& components, const ValueProvider& provider,
                                      ValueReading reading) const;

    // The one-placeholder template's value as T; asked for text, an empty filled text gives nothing.
    template <class T> std::optional<T> resolveValueAs(std::string_view text) const;
    // Values are substituted as single encoded components; relative templates go under the environment's URL.
    std::optional<fnd::URL> resolveURL(std::string_view text) const override;

    // {"key": <provider JSON>,...} of the JSON-representable providers whose key is the first component of a path
    // of the filter (all for an empty filter), keys written by the JSON writer. Always present.
    std::optional<std::string> jsonContent(const std::vector<std::string>& filteredBy) const final;
    std::optional<std::string> jsonContent() const final { return jsonContent(std::vector<std::string>{}); }

    std::vector<FileInformation> fetchFiles() const final;
    std::vector<FileInformation> fetchFilesForResult(std::string_view identifier) const final;

    // The file a placeholder such as {photo.jpg} names, with its bytes.
    virtual std::optional<BinaryResource> loadBinary(std::string_view valueString) const;
    // Every readable file of every binary provider, named by table key and file identifier.
    virtual std::vector<BinaryResource> loadBinaries() const;
    // Converts the "video/mp4" files in place on a global queue; the completion runs there with the first error, or
    // with none. When the session is gone before the work starts, nothing happens.
    virtual void checkAndConvertBinaries(ConversionCompletion completion);

    // A session with its own copy of the table (the same providers), the same file manager, converter, environment,
    // language and trusted origins, and copies of the formatters. Also what work on other threads reads, so that
    // the session's own thread may go on changing the session.
    virtual std::shared_ptr<Session> copyForChild() const;

    // The session's JSON object and the files of its binary providers, as a value that can be stored.
    std::expected<InMemorySession, fnd::Error> makeInMemorySnapshot() const;

private:
    fnd::Any fetchValue(std::string_view resource, ValueReading reading) const;
    void convertBinaries(const ConversionCompletion& completion);

    std::shared_ptr<fnd::FileManager> fileManager_;
    ValueFormatter valueFormatter_;
    URLFormatter urlFormatter_;
    std::optional<Server> environment_;
    std::optional<std::string> preferredLanguage_;
    ProviderTable valueProviders_;
    std::shared_ptr<VideoConverter> videoConverter_;
    TrustedOrigins trustedOrigins_;
};

template <class T> std::optional<T> Session::resolveValueAs(std::string_view text) const {
    if constexpr (std::same_as<T, std::string>) {
        std::string resolved = resolveValue(text);
        return resolved.empty() ? std::nullopt : std::optional<T>(std::move(resolved));
    } else {
        return valueFormatter().template parseResponse<T>(valueFormatter().fetchFirst(text, this), text);
    }
}

} // namespace brivant
