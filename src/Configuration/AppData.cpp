/*
 * Turns the JSON definition of an app into an AppData value, or into the first ParseError met.
 * AppData::parse checks the required members first, then fills one local AppData section by
 * section: server, workflows, navigation, then tint, analytics, translations and services. A
 * failed section returns at once, so a caller never sees a half-filled value. Absent optional
 * members leave the field's default in place, while a present one that its reader rejects can
 * still end the read.
 */
#include "Configuration/AppData.h"

#include "Configuration/StringOrIntegerValue.h"

#include <algorithm>
#include <array>

namespace brivant {

std::int64_t rawValue(AppNavigationStyle style) {
    return static_cast<std::int64_t>(style);
}

// The range check must come before the cast: an enum with a fixed underlying type accepts any
// value of that type, so 3 would become a style with no enumerator. A new style needs the upper
// bound raised too.
std::optional<AppNavigationStyle> fromRawValue(std::type_identity<AppNavigationStyle>, std::int64_t raw) {
    if (raw < 0 || raw > 2) {
        return std::nullopt;
    }
    return static_cast<AppNavigationStyle>(raw);
}

namespace {

// Array order is tab order, and the first key also names the primary workflow.
constexpr std::array<std::string_view, 5> navigationWorkflowKeys = {"navigationWorkflow1Id", "navigationWorkflow2Id",
                                                                    "navigationWorkflow3Id", "navigationWorkflow4Id",
                                                                    "navigationWorkflow5Id"};

// Sets the style and the workflow ids it names; the style text was read in an earlier step.
std::optional<ParseError> readNavigation(const fnd::Json& json, const std::string& style, AppData& app) {
    if (style == "tab_bar") {
        app.navigationStyle = AppNavigationStyle::tabBar;
        app.tabIds.emplace();
        for (std::string_view key : navigationWorkflowKeys) {
            // A missing key is skipped and leaves no gap: with only the first and third keys
            // present, tabIds holds two entries.
            if (auto id = stringOrIntegerValue(key, json)) {
                app.tabIds->push_back(std::move(*id));
            }
        }
        return std::nullopt;
    }
    if (style == "primary_workflow") {
        app.navigationStyle = AppNavigationStyle::primaryWorkflow;
        app.primaryWorkflowId = stringOrIntegerValue(navigationWorkflowKeys.front(), json);
        if (!app.primaryWorkflowId) {
            return ParseError::invalidNavigationStyle("No navigationWorkflow1Id value for primary workflow");
        }
        return std::nullopt;
    }
    if (style == "list") {
        app.navigationStyle = AppNavigationStyle::list;
        return std::nullopt;
    }
    // Style texts match exactly, so "Tab_Bar" ends here too.
    return ParseError::invalidNavigationStyle("Unknown navigation style: " + style);
}

// Absent text and text that is no URL both give nothing, so an unreadable analytics address does
// not fail the read.
std::optional<fnd::URL> urlValue(const fnd::Json& json, std::string_view key) {
    auto text = fnd::jsonString(json, key);
    return text ? fnd::URL::parse(*text) : std::nullopt;
}

} // namespace

std::expected<AppData, ParseError> AppData::parse(const fnd::Json& json, std::optional<std::int64_t> serverId,
                                                  ImageLoadingService& imageLoadingService,
                                                  const std::shared_ptr<Session>& session) {
    auto id = fnd::jsonInteger(json, "id");
    if (!id) {
        return std::unexpected(ParseError::invalidAppData("No id element"));
    }
    auto name = fnd::jsonString(json, "name");
    if (!name) {
        return std::unexpected(ParseError::invalidAppName("No name element"));
    }
    // Required even without a server id, when its entries are not parsed.
    const fnd::Json* servers = fnd::jsonArrayOfObjects(json, "servers");
    if (servers == nullptr) {
        return std::unexpected(ParseError::invalidAppData("No server element"));
    }
    const fnd::Json* workflows = fnd::jsonArrayOfObjects(json, "workflows");
    if (workflows == nullptr) {
        return std::unexpected(ParseError::invalidWorkflowData("No task element"));
    }
    // Only presence is checked here; an unknown style text is reported after the workflows have
    // been read, so a workflow error comes first.
    auto style = fnd::jsonString(json, "navigationStyle");
    if (!style) {
        return std::unexpected(ParseError::invalidNavigationStyle("No navigationStyle value"));
    }

    AppData app;
    app.id = *id;
    app.name = std::move(*name);

    if (serverId) {
        auto parsedServers = parseEach(*servers, &Server::parse);
        if (!parsedServers) {
            return std::unexpected(std::move(parsedServers.error()));
        }
        // An id that matches no server is no error: activeServer stays absent.
        auto active = std::ranges::find(*parsedServers, *serverId, &Server::id);
        if (active != parsedServers->end()) {
            app.activeServer = std::move(*active);
        }
    }

    auto tasks = parseEach(*workflows, [&](const fnd::Json& workflow) {
        return WorkflowData::parse(workflow, imageLoadingService, session);
    });
    if (!tasks) {
        return std::unexpected(std::move(tasks.error()));
    }
    app.tasks = std::move(*tasks);

    if (auto error = readNavigation(json, *style, app)) {
        return std::unexpected(std::move(*error));
    }

    // The definition's keys differ from the archive's in codingKeys(): "systemTintColor" here is
    // "appleSystemTintColor" there, so a rename on one side does not carry over to the other.
    app.appleSystemTintColor = fnd::jsonString(json, "systemTintColor");
    app.appleHexTintColor = fnd::jsonString(json, "hexTintColor");
    app.shouldGatherAnalytics = fnd::jsonBoolean(json, "gatherAnalytics").value_or(false);
    app.analyticsApiKey = fnd::jsonString(json, "analyticsApiKey");
    app.analyticsURL = urlValue(json, "analyticsURL");

    if (const fnd::Json* locales = fnd::jsonArrayOfObjects(json, "locales")) {
        auto parsedLocales = parseEach(*locales, &TranslationLocale::parse);
        if (!parsedLocales) {
            return std::unexpected(std::move(parsedLocales.error()));
        }
        app.translationLocales = std::move(*parsedLocales);
    }

    // These ids, like the navigation ones, are not looked up in tasks here, so parse accepts one
    // that names no workflow.
    app.authenticationWorkflowId = stringOrIntegerValue("authenticationWorkflowId", json);
    app.onboardingWorkflowId = stringOrIntegerValue("onboardingWorkflowId", json);

    // This section has no error branch, unlike location and theme below; the result of parse is
    // stored as it comes.
    if (const fnd::Json* service = fnd::jsonMember(json, "networkService")) {
        app.networkService = ServiceConfiguration::parse(*service);
    }
    if (const fnd::Json* location = fnd::jsonMember(json, "backgroundLocationService")) {
        auto configuration = LocationUploadServiceConfiguration::parse(*location);
        if (!configuration) {
            return std::unexpected(std::move(configuration.error()));
        }
        app.locationUploadService = std::move(*configuration);
    }
    if (const fnd::Json* theme = fnd::jsonObject(json, "theme")) {
        auto configuration = ThemeConfiguration::parse(*theme);
        if (!configuration) {
            return std::unexpected(std::move(configuration.error()));
        }
        app.themeConfiguration = std::move(*configuration);
    }
    return app;
}

} // namespace brivant
