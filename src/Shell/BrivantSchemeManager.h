#pragma once

#include "Shell/URLSchemeManager.h"

#include <optional>
#include <string>

namespace brivant {

// Turns an app-loading link ("app_id", "authorization" and optionally "server_id" query items, on any scheme) into
// the download of that app's definition from the link's host: "<path>/api/<version>/apps/<app id>.json" with the
// authorization as the only query item. Links to the development host go over plain HTTP.
class BrivantSchemeManager : public URLSchemeManager {
public:
    BrivantSchemeManager(std::string version, std::string debugHost, int defaultPort)
        : defaultPort_(defaultPort), debugHost_(std::move(debugHost)), version_(std::move(version)) {}

    // The development host's port when the link names none.
    int defaultPort() const { return defaultPort_; }
    const std::string& debugHost() const { return debugHost_; }
    // The API version in the definition's path.
    const std::string& version() const { return version_; }

    // Nothing for a link without a host, an app id or an authorization value.
    std::optional<AppConfigurationContext> parse(const fnd::URL& url) const override;

private:
    int defaultPort_;
    std::string debugHost_;
    std::string version_;
};

} // namespace brivant
