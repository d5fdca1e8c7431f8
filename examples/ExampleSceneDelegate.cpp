#include "ExampleSceneDelegate.h"

#include "foundation/Json.h"

#include <variant>

namespace example {

std::vector<brivant::AppConfigurationContext>
ExampleSceneDelegate::preferredConfigurations(const ui::OpenURLContexts& urls) {
    auto contexts = BVSceneDelegate::preferredConfigurations(urls);
    for (auto& context : contexts) {
        if (auto* file = std::get_if<brivant::AppConfigurationContext::File>(&context.source)) {
            file->serverId = file->serverId ? file->serverId : serverId_;
        }
    }
    return contexts;
}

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
