#pragma once

#include "Configuration/WorkflowInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace brivant {

// Where an app definition is loaded from, with the workflow that a link asked for.
struct AppConfigurationContext {
    // Downloaded from an address.
    struct Remote {
        std::string url;
        std::optional<std::int64_t> serverId;
        std::optional<WorkflowInfo> modalWorkflowInfo;

        bool operator==(const Remote&) const = default;
    };
    // Restored from the cache of the last successful load.
    struct Cached {
        std::optional<WorkflowInfo> modalWorkflowInfo;

        bool operator==(const Cached&) const = default;
    };
    // Read from a definition file; initialWorkflowInfo's values go into the root session before the file is read.
    struct File {
        std::string path;
        std::optional<std::int64_t> serverId;
        std::optional<WorkflowInfo> initialWorkflowInfo;
        std::optional<WorkflowInfo> modalWorkflowInfo;

        bool operator==(const File&) const = default;
    };

    std::variant<Remote, Cached, File> source;

    const std::optional<WorkflowInfo>& modalWorkflowInfo() const;

    // The same case and fields with this modal workflow info, an absent one included.
    AppConfigurationContext updating(std::optional<WorkflowInfo> modalWorkflowInfo) const;
    // updating() with what the convertible gives, even when it gives nothing.
    AppConfigurationContext complementing(const WorkflowInfoConvertible& convertible) const;

    bool operator==(const AppConfigurationContext&) const = default;
};

} // namespace brivant
