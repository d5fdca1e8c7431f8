#pragma once

#include "Shell/BVSceneDelegate.h"
#include "Shell/BrivantSchemeManager.h"
#include "foundation/JsonFwd.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace example {

// The host's scene delegate, set up as a phone app's is: the cached definition is preferred to the bundled file,
// the definition's first server is the active one (so that the steps' relative addresses reach it), and app links
// go to the framework's scheme manager. Where each definition comes from is told to the note.
class ExampleSceneDelegate : public brivant::BVSceneDelegate {
public:
    // "cache", "file" or "download <path>".
    using SourceNote = std::function<void(const std::string& source)>;

    explicit ExampleSceneDelegate(std::optional<std::int64_t> serverId, SourceNote note = {});

    // App links download their definition through this manager.
    void useSchemeManager(brivant::BrivantSchemeManager manager);

    // The cache of the last definition loaded, then the bundle's file. Once the app runs, the cache only when there
    // is one: a link that names no app reloads from it.
    std::vector<brivant::AppConfigurationContext> preferredConfigurations(const ui::OpenURLContexts& urls) override;

private:
    std::optional<std::int64_t> serverId_;
    SourceNote note_;
};

// The "id" of the definition's first server, if it has one.
std::optional<std::int64_t> firstServerId(const fnd::Json& definition);

} // namespace example
