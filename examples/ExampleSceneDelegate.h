#pragma once

#include "Shell/BVSceneDelegate.h"
#include "foundation/JsonFwd.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace example {

// The host names its server as a phone app does: the definition's first server is the active one, so that the steps'
// relative addresses reach it.
class ExampleSceneDelegate : public brivant::BVSceneDelegate {
public:
    explicit ExampleSceneDelegate(std::optional<std::int64_t> serverId) : serverId_(serverId) {}

    std::vector<brivant::AppConfigurationContext> preferredConfigurations(const ui::OpenURLContexts& urls) override;

private:
    std::optional<std::int64_t> serverId_;
};

// The "id" of the definition's first server, if it has one.
std::optional<std::int64_t> firstServerId(const fnd::Json& definition);

} // namespace example
