// The example host: reads an app definition (the one bundled beside the executable, or the file named by the
// first argument), loads it as the app shell does, and prints a short summary. A definition that cannot be loaded
// prints its error and ends the program with a non-zero status.

#include "Configuration/AppData.h"
#include "Network/ImageLoadingService.h"
#include "foundation/Bundle.h"
#include "foundation/Json.h"
#include "foundation/PreferredLanguages.h"
#include "reactive/Fail.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The example bundles no step images, so every image is reported as not found.
class NoImages : public brivant::ImageLoadingService {
public:
    std::shared_ptr<ui::Image> syncLoad(const std::string&, const std::shared_ptr<brivant::Session>&) override {
        return nullptr;
    }
    std::optional<rx::AnyCancellable> asyncLoad(const std::string&, const std::shared_ptr<brivant::Session>&,
                                                Completion) override {
        return std::nullopt;
    }
    rx::AnyPublisher<std::shared_ptr<ui::Image>, fnd::Error>
    loadPublisher(const std::string&, const std::shared_ptr<brivant::Session>&) override {
        return rx::Fail<std::shared_ptr<ui::Image>, fnd::Error>(fnd::Error("NoImages", 0)).eraseToAnyPublisher();
    }
};

std::optional<std::string> readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return file.bad() ? std::nullopt : std::optional(text.str());
}

const char* styleText(brivant::AppNavigationStyle style) {
    switch (style) {
    case brivant::AppNavigationStyle::list:
        return "list";
    case brivant::AppNavigationStyle::tabBar:
        return "tab bar";
    case brivant::AppNavigationStyle::primaryWorkflow:
        return "primary workflow";
    }
    return "?";
}

std::string joined(const std::vector<std::string>& texts) {
    std::string result;
    for (const auto& text : texts) {
        result += (result.empty() ? "" : ", ") + text;
    }
    return result;
}

void printSummary(const brivant::AppData& app) {
    std::printf("app: %s (id %lld)\n", app.name.c_str(), static_cast<long long>(app.id));
    std::printf("navigation style: %s", styleText(app.navigationStyle));
    if (app.tabIds) {
        std::printf(" (tabs: %s)", joined(*app.tabIds).c_str());
    }
    if (app.primaryWorkflowId) {
        std::printf(" (workflow %s)", app.primaryWorkflowId->c_str());
    }
    std::printf("\nworkflows: %zu\n", app.tasks.size());
    for (const auto& workflow : app.tasks) {
        std::printf("  %-4s %-20s %zu step%s\n", workflow.id.c_str(),
                    workflow.name.value_or(workflow.identifier).c_str(), workflow.steps.size(),
                    workflow.steps.size() == 1 ? "" : "s");
    }
    std::vector<std::string> locales;
    for (const auto& locale : app.translationLocales.value_or(std::vector<brivant::TranslationLocale>{})) {
        locales.push_back(locale.languageId);
    }
    std::printf("locales: %s\n", locales.empty() ? "none" : joined(locales).c_str());
    auto [language, translations] = app.languageAndTranslations(fnd::preferredLanguages());
    std::printf("language: %s (%zu translations)\n", language.c_str(), translations.size());
}

} // namespace

int main(int argc, char** argv) {
    std::string path;
    if (argc > 1) {
        path = argv[1];
    } else if (auto bundled = fnd::Bundle::main()->pathForResource("app", "json")) {
        path = bundled->string();
    } else {
        std::fprintf(stderr, "no app definition bundled beside the example host\n");
        return 1;
    }

    auto text = readText(path);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    auto json = fnd::jsonRead(*text);
    if (!json) {
        std::fprintf(stderr, "%s is not JSON: %s\n", path.c_str(), json.error().localizedDescription().c_str());
        return 1;
    }
    NoImages images;
    auto app = brivant::AppData::parse(*json, std::nullopt, images, nullptr);
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().description().c_str());
        return 1;
    }
    printSummary(*app);
    return 0;
}
