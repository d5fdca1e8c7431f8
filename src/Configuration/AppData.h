#pragma once

#include "Configuration/LocationUploadServiceConfiguration.h"
#include "Configuration/ParseError.h"
#include "Configuration/ThemeConfiguration.h"
#include "Configuration/Translation.h"
#include "Configuration/WorkflowData.h"
#include "Network/ImageLoadingService.h"
#include "Network/ServiceConfiguration.h"
#include "Session/Server.h"
#include "foundation/Coding.h"
#include "foundation/Json.h"
#include "foundation/URL.h"
#include "ui/Color.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivant {

// How the root screen presents the workflows; archived as its raw value.
enum class AppNavigationStyle : std::int64_t { list = 0, tabBar = 1, primaryWorkflow = 2 };

std::int64_t rawValue(AppNavigationStyle style);
// Only 0, 1 and 2.
std::optional<AppNavigationStyle> fromRawValue(std::type_identity<AppNavigationStyle>, std::int64_t raw);

struct AppConfiguration;
struct AppConfigurationBuildDependencies;

// Base-language text to translated text.
using TranslationTable = std::unordered_map<std::string, std::string>;

// The whole app definition, as read: identity, the chosen server, workflows, navigation, tint and theme,
// analytics, translations and services.
struct AppData {
    std::int64_t id = 0;
    std::string name;
    std::optional<Server> activeServer;
    std::vector<WorkflowData> tasks;
    AppNavigationStyle navigationStyle = AppNavigationStyle::list;
    // Only for the primary-workflow style.
    std::optional<std::string> primaryWorkflowId;
    // Only for the tab-bar style, where it is present even when empty.
    std::optional<std::vector<std::string>> tabIds;
    std::optional<std::string> appleSystemTintColor;
    std::optional<std::string> appleHexTintColor;
    bool shouldGatherAnalytics = false;
    std::optional<std::string> analyticsApiKey;
    std::optional<fnd::URL> analyticsURL;
    std::optional<std::vector<TranslationLocale>> translationLocales;
    std::optional<std::string> authenticationWorkflowId;
    std::optional<std::string> onboardingWorkflowId;
    std::optional<ServiceConfiguration> networkService;
    std::optional<LocationUploadServiceConfiguration> locationUploadService;
    std::optional<ThemeConfiguration> themeConfiguration;

    // Reads the definition's top-level object; the first error met ends the read. The servers are read only when
    // a server id is given. The service and the session go unchanged to the step reader.
    static std::expected<AppData, ParseError> parse(const fnd::Json& json, std::optional<std::int64_t> serverId,
                                                    ImageLoadingService& imageLoadingService,
                                                    const std::shared_ptr<Session>& session);

    // Everything the definition's steps will use, with every workflow built once as a check: the first error met
    // (a plugin's, or a workflow's as a ParseError) ends the build. Shared objects are changed only by the result's
    // commit. Defined with AppConfiguration, in the shell that composes the app.
    std::expected<AppConfiguration, fnd::Error>
    makeAppConfiguration(const std::shared_ptr<Session>& session,
                         const AppConfigurationBuildDependencies& dependencies) const;
    // The same, with the workflow factories sharing the definition's workflows rather than copying them.
    static std::expected<AppConfiguration, fnd::Error>
    makeAppConfiguration(const std::shared_ptr<const AppData>& appData, const std::shared_ptr<Session>& session,
                         const AppConfigurationBuildDependencies& dependencies);

    // The tint named by appleSystemTintColor (any letter case); "other" takes appleHexTintColor, with a dark form
    // that contrasts with black. System blue when nothing usable is named.
    ui::Color tintColor() const;

    // The first preferred tag matching a locale (exactly, then by its first two characters) with that locale's
    // table; a locale "en" without translations is assumed when none is English. "en" and no table otherwise.
    std::pair<std::string, TranslationTable>
    languageAndTranslations(const std::vector<std::string>& preferredLanguages) const;

    // The archive form: the field names, absent optionals left out, the style as its raw value.
    static constexpr auto codingKeys() {
        using T = AppData;
        return std::tuple{fnd::field("id", &T::id),
                          fnd::field("name", &T::name),
                          fnd::field("activeServer", &T::activeServer),
                          fnd::field("tasks", &T::tasks),
                          fnd::field("navigationStyle", &T::navigationStyle),
                          fnd::field("primaryWorkflowId", &T::primaryWorkflowId),
                          fnd::field("tabIds", &T::tabIds),
                          fnd::field("appleSystemTintColor", &T::appleSystemTintColor),
                          fnd::field("appleHexTintColor", &T::appleHexTintColor),
                          fnd::field("shouldGatherAnalytics", &T::shouldGatherAnalytics),
                          fnd::field("analyticsApiKey", &T::analyticsApiKey),
                          fnd::field("analyticsURL", &T::analyticsURL),
                          fnd::field("translationLocales", &T::translationLocales),
                          fnd::field("authenticationWorkflowId", &T::authenticationWorkflowId),
                          fnd::field("onboardingWorkflowId", &T::onboardingWorkflowId),
                          fnd::field("networkService", &T::networkService),
                          fnd::field("locationUploadService", &T::locationUploadService),
                          fnd::field("themeConfiguration", &T::themeConfiguration)};
    }
};

} // namespace brivant
