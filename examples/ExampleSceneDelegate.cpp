/*
 * Orders the places an app definition can come from and reports which one is used. Two wrappers do
 * the reporting: a file manager that recognises the cache and bundle paths as they are read, and a
 * scheme manager that looks at what a link parsed to. The constructor installs the first and
 * useSchemeManager the second, both with the same note. preferredConfigurations adds the server id
 * and the cache to the base class's list.
 */
#include "ExampleSceneDelegate.h"

#include "Shell/AppConfigurationManager.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"

#include <variant>

namespace example {

namespace {

// The container's file manager, telling when a definition is read: the bundle's file or the definition cache.
class SourceNotingFileManager : public fnd::FileManager {
public:
    // documentsDirectory() may be called here because the base class is built before the members.
    SourceNotingFileManager(Path root, Path bundledFile, ExampleSceneDelegate::SourceNote note)
        : FileManager(std::move(root)), bundledFile_(std::move(bundledFile)),
          cacheFile_(documentsDirectory() / std::string(brivant::AppConfigurationManager::cacheKey)),
          note_(std::move(note)) {}

    // The note is given before the read, so it tells of an attempt, even when the file turns out
    // to be missing. Paths are compared as written, without resolving links or dots.
    std::optional<fnd::Data> contents(const Path& path) const override {
        if (note_ && path == cacheFile_) {
            note_("cache");
        } else if (note_ && !bundledFile_.empty() && path == bundledFile_) {
            note_("file");
        }
        return FileManager::contents(path);
    }

private:
    Path bundledFile_;
    Path cacheFile_;
    ExampleSceneDelegate::SourceNote note_;
};

// The framework's manager, telling which definition a link downloads (by its path: the query holds the
// authorization).
class SourceNotingSchemeManager : public brivant::URLSchemeManager {
public:
    SourceNotingSchemeManager(brivant::BrivantSchemeManager manager, ExampleSceneDelegate::SourceNote note)
        : manager_(std::move(manager)), note_(std::move(note)) {}

    std::optional<brivant::AppConfigurationContext> parse(const fnd::URL& url) const override {
        auto context = manager_.parse(url);
        // Null when the link was not understood or names a source other than a download. Nothing
        // is noted then, and the context is passed on unchanged either way.
        const auto* remote =
            context ? std::get_if<brivant::AppConfigurationContext::Remote>(&context->source) : nullptr;
        auto download = remote ? fnd::URL::parse(remote->url) : std::nullopt;
        if (note_ && download) {
            note_("download " + download->path());
        }
        return context;
    }

private:
    brivant::BrivantSchemeManager manager_;
    ExampleSceneDelegate::SourceNote note_;
};

bool hasCachedDefinition(const brivant::AppConfigurationManager& manager) {
    const auto& cache = manager.cacheStorage();
    return cache.fileManager()->fileExists(cache.path() / std::string(brivant::AppConfigurationManager::cacheKey));
}

} // namespace

ExampleSceneDelegate::ExampleSceneDelegate(std::optional<std::int64_t> serverId, SourceNote note)
    : serverId_(serverId), note_(std::move(note)) {
    // The note is copied, because useSchemeManager needs it again later. Without a bundled file
    // the path is empty, which switches the "file" note off.
    dependencies().fileManager = std::make_shared<SourceNotingFileManager>(fnd::FileManager::containerRoot(),
                                                                           bundleJSONPath().value_or(""), note_);
}

void ExampleSceneDelegate::useSchemeManager(brivant::BrivantSchemeManager manager) {
    setUrlSchemeManagers({std::make_shared<SourceNotingSchemeManager>(std::move(manager), note_)});
}

std::vector<brivant::AppConfigurationContext>
ExampleSceneDelegate::preferredConfigurations(const ui::OpenURLContexts& urls) {
    auto contexts = BVSceneDelegate::preferredConfigurations(urls);
    for (auto& context : contexts) {
        if (auto* file = std::get_if<brivant::AppConfigurationContext::File>(&context.source)) {
            // Fills in only a missing server id; one the file context already has is kept.
            file->serverId = file->serverId ? file->serverId : serverId_;
        }
    }
    // At connection the coordinator passes over a cache that is not there.
    auto coordinator = rootCoordinator();
    // Without a coordinator the app is still connecting and the cache is listed unchecked. Later
    // it is listed only when its file exists. Inserting at the front puts it ahead of the base
    // class's choices.
    if (!coordinator || hasCachedDefinition(*coordinator->manager())) {
        contexts.insert(contexts.begin(), brivant::AppConfigurationContext{brivant::AppConfigurationContext::Cached{}});
    }
    return contexts;
}

// Only the first server counts: ids 7 and 8 in that order give 7. An id written as the string "7",
// an empty list or a definition that is no object gives nothing, even if a later server has a
// usable id.
std::optional<std::int64_t> firstServerId(const fnd::Json& definition) {
    if (!definition.is_object()) {
        return std::nullopt;
    }
    auto servers = definition.find("servers");
    if (servers == definition.end() || !servers->is_array() || servers->empty()) {
        return std::nullopt;
    }
    const auto& first = servers->front();
    if (first.is_object() && first.contains("id") && first["id"].is_number_integer()) {
        return first["id"].get<std::int64_t>();
    }
    return std::nullopt;
}

} // namespace example
