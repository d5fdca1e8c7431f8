// The example host: reads an app definition (the one bundled beside the executable, or the file named by the
// first argument), prints a short summary of it, then runs the app headlessly as a phone would: the framework's
// scene delegate builds it in a window scene, a script of user actions drives it, and every screen is announced
// (and drawn, when asked). A definition that cannot be loaded ends the program with status 2, a script step that
// finds nothing to act on with status 1.

#include "Configuration/AppData.h"
#include "ContainerLock.h"
#include "DocumentAppsService.h"
#include "ExampleSceneDelegate.h"
#include "HeadlessRunner.h"
#include "HostBundle.h"
#include "Network/ImageLoadingService.h"
#include "PlacesGeocoder.h"
#include "Shell/BVSceneDelegate.h"
#include "WebPagePlugin.h"
#include "foundation/Bundle.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "foundation/PreferredLanguages.h"
#include "reactive/Fail.h"
#include "server/ExampleServer.h"
#include "web/LeakSuppressions.h"
#include "web/RaceSuppressions.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

// The summary needs no step images, so every image is reported as not found.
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

constexpr std::uintmax_t maximumDefinitionSize = 64u << 20;

// The file's text; a message instead for what is no regular file, too large, or unreadable.
std::optional<std::string> readText(const std::string& path, std::string& problem) {
    struct stat info {};
    // Looked at before opening: opening a FIFO would wait for a writer.
    if (::stat(path.c_str(), &info) != 0) {
        problem = "cannot read " + path;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = path + " is not a regular file";
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maximumDefinitionSize) {
        problem = path + " is larger than 64 MB";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        problem = "cannot read " + path;
        return std::nullopt;
    }
    return text.str();
}

// The host's images into its bundle, where a step's image of that name is found; false when one cannot be copied.
bool copyAssets(const std::filesystem::path& assets, const example::HostBundle& bundle) {
    std::error_code failed;
    for (std::filesystem::directory_iterator entry(assets, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        if (!entry->is_regular_file()) {
            continue;
        }
        std::string problem;
        auto contents = readText(entry->path().string(), problem);
        if (!contents || !bundle.write(entry->path().filename().string(), *contents)) {
            return false;
        }
    }
    return true;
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
    std::printf("app: %s (id %lld)\n", example::escapeControls(app.name).c_str(), static_cast<long long>(app.id));
    std::printf("navigation style: %s", styleText(app.navigationStyle));
    if (app.tabIds) {
        std::printf(" (tabs: %s)", example::escapeControls(joined(*app.tabIds)).c_str());
    }
    if (app.primaryWorkflowId) {
        std::printf(" (workflow %s)", example::escapeControls(*app.primaryWorkflowId).c_str());
    }
    std::printf("\nworkflows: %zu\n", app.tasks.size());
    for (const auto& workflow : app.tasks) {
        std::printf("  %-4s %-20s %zu step%s\n", example::escapeControls(workflow.id).c_str(),
                    example::escapeControls(workflow.name.value_or(workflow.identifier)).c_str(), workflow.steps.size(),
                    workflow.steps.size() == 1 ? "" : "s");
    }
    std::vector<std::string> locales;
    for (const auto& locale : app.translationLocales.value_or(std::vector<brivant::TranslationLocale>{})) {
        locales.push_back(locale.languageId);
    }
    std::printf("locales: %s\n", locales.empty() ? "none" : example::escapeControls(joined(locales)).c_str());
    auto [language, translations] = app.languageAndTranslations(fnd::preferredLanguages());
    std::printf("language: %s (%zu translations)\n", language.c_str(), translations.size());
}

struct HostArguments {
    std::optional<std::string> definition;
    example::RunOptions run;
    std::optional<std::filesystem::path> home;
    bool fresh = false;
    bool exampleServer = false;
    std::optional<std::string> language;
};

std::optional<HostArguments> parseArguments(int argc, char** argv, std::string& problem) {
    HostArguments arguments;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        auto value = [&]() -> std::optional<std::string> {
            if (index + 1 >= argc) {
                problem = argument + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++index]);
        };
        if (argument == "--screens") {
            auto given = value();
            if (!given) {
                return std::nullopt;
            }
            arguments.run.screensDirectory = *given;
        } else if (argument == "--script") {
            auto given = value();
            if (!given) {
                return std::nullopt;
            }
            arguments.run.script = *given;
        } else if (argument == "--size") {
            auto given = value();
            double width = 0;
            double height = 0;
            if (!given || std::sscanf(given->c_str(), "%lfx%lf", &width, &height) != 2 || width < 1 || height < 1) {
                problem = "--size takes WIDTHxHEIGHT";
                return std::nullopt;
            }
            arguments.run.width = width;
            arguments.run.height = height;
        } else if (argument == "--device") {
            auto given = value();
            if (!given || (*given != "phone" && *given != "tablet")) {
                problem = "--device takes phone or tablet";
                return std::nullopt;
            }
            arguments.run.tablet = *given == "tablet";
        } else if (argument == "--dark") {
            arguments.run.dark = true;
        } else if (argument == "--language") {
            auto given = value();
            if (!given) {
                return std::nullopt;
            }
            arguments.language = *given;
        } else if (argument == "--home") {
            auto given = value();
            if (!given) {
                return std::nullopt;
            }
            arguments.home = *given;
        } else if (argument == "--fresh") {
            arguments.fresh = true;
        } else if (argument == "--example-server") {
            arguments.exampleServer = true;
        } else if (argument == "--link") {
            auto given = value();
            if (!given) {
                return std::nullopt;
            }
            arguments.run.launchLink = fnd::URL::parse(*given);
            if (!arguments.run.launchLink) {
                problem = "--link takes a URL";
                return std::nullopt;
            }
        } else if (argument.starts_with("--")) {
            problem = "unknown option " + argument;
            return std::nullopt;
        } else if (!arguments.definition) {
            arguments.definition = argument;
        } else {
            problem = "more than one definition given";
            return std::nullopt;
        }
    }
    return arguments;
}

std::filesystem::path defaultHome(std::int64_t appId) {
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "brivant" / std::to_string(appId);
}

// Whether the folder may be the app's container: missing, empty, or holding only what the host puts at a
// container's top. Any other folder (a home directory, /tmp) is refused, since the host would make it private and
// --fresh would empty it.
bool mayBeContainer(const std::filesystem::path& home, std::string& problem) {
    std::error_code failed;
    auto status = std::filesystem::symlink_status(home, failed);
    if (status.type() == std::filesystem::file_type::not_found) {
        return true;
    }
    if (status.type() != std::filesystem::file_type::directory) {
        problem = home.string() + " is not a folder";
        return false;
    }
    static const std::set<std::string> containerTop{"Documents", "Library", "tmp", "Files", "example-server"};
    for (std::filesystem::directory_iterator entry(home, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        if (!containerTop.contains(entry->path().filename().string()) || !entry->is_directory(failed) ||
            entry->is_symlink(failed)) {
            problem = home.string() + " is neither empty nor an app container (it holds " +
                      entry->path().filename().string() + ")";
            return false;
        }
    }
    if (failed) {
        problem = "cannot read " + home.string() + ": " + failed.message();
        return false;
    }
    return true;
}

// Folders 0700 and files 0600 throughout: a container made by an earlier version kept its keychain key, its
// settings and its documents readable by others inside a closed top folder.
void makePrivate(const std::filesystem::path& home) {
    std::error_code failed;
    std::filesystem::permissions(home, std::filesystem::perms::owner_all, failed);
    for (std::filesystem::recursive_directory_iterator entry(home, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        auto type = entry->symlink_status(failed).type();
        if (type == std::filesystem::file_type::directory) {
            std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all, failed);
        } else if (type != std::filesystem::file_type::symlink) {
            std::filesystem::permissions(
                entry->path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, failed);
        }
        failed.clear();
    }
}

// The app links the host declares: a scanned or opened link of this scheme comes back to the app's scene.
constexpr const char* appLinkScheme = "harbourside";
// The API version of the definitions app links download.
constexpr const char* definitionsVersion = "v1";

// The port the example server had in this container, if it kept one.
int keptPort(const std::filesystem::path& file) {
    std::string problem;
    auto text = readText(file.string(), problem);
    int port = 0;
    return text && std::sscanf(text->c_str(), "%d", &port) == 1 ? port : 0;
}

std::optional<std::vector<std::string>> readLines(const std::filesystem::path& path) {
    std::string problem;
    auto text = readText(path.string(), problem);
    if (!text) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::istringstream stream(*text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    // As a phone's app container is, whatever the run writes (defaults, keychain, queue, recordings and what the
    // example server keeps) is readable by the user alone.
    ::umask(077);
    std::string problem;
    auto arguments = parseArguments(argc, argv, problem);
    if (!arguments) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    if (arguments->language) {
        fnd::setPreferredLanguagesOverride(std::vector<std::string>{*arguments->language});
    }
    std::string path;
    if (arguments->definition) {
        path = *arguments->definition;
    } else if (auto bundled = fnd::Bundle::main()->pathForResource("app", "json")) {
        path = bundled->string();
    } else {
        std::fprintf(stderr, "no app definition bundled beside the example host\n");
        return 2;
    }

    auto text = readText(path, problem);
    if (!text) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    auto json = fnd::jsonRead(*text);
    if (!json) {
        std::fprintf(stderr, "%s is not JSON: %s\n", path.c_str(), json.error().localizedDescription().c_str());
        return 2;
    }
    NoImages images;
    auto app = brivant::AppData::parse(*json, std::nullopt, images, nullptr);
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().description().c_str());
        return 2;
    }
    printSummary(*app);
    std::fflush(stdout);

    std::optional<std::vector<std::string>> script;
    if (arguments->run.script) {
        script = readLines(*arguments->run.script);
        if (!script) {
            std::fprintf(stderr, "cannot read the script %s\n", arguments->run.script->c_str());
            return 2;
        }
    }

    // The app's container: its defaults, keychain, definition cache and upload queue survive the run.
    auto home = arguments->home.value_or(defaultHome(app->id));
    if (!mayBeContainer(home, problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    // Held to the end of the process: the server, the uploads and the queue below all live in the container.
    auto containerLock = example::ContainerLock::acquire(home, problem);
    if (!containerLock) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    if (arguments->fresh && !containerLock->empty(problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    std::error_code failed;
    makePrivate(home);
    fnd::FileManager::setContainerRoot(home);
    // The server's files lie beside the host program, as its definition does. It keeps its port for the next run over
    // this container, where the cached definition still names it.
    const auto hostDirectory = std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
    std::unique_ptr<example::ExampleServer> server;
    if (arguments->exampleServer) {
        auto files = hostDirectory / "server-files";
        auto portFile = home / "example-server" / "port";
        server =
            std::make_unique<example::ExampleServer>(files, home / "example-server" / "uploads", keptPort(portFile));
        std::filesystem::create_directories(portFile.parent_path(), failed);
        std::ofstream(portFile) << server->port() << "\n";
        std::fprintf(stderr, "example server: %s\n", server->origin().c_str());
    }
    // The host's bundle holds the definition as its "app.json", pointed at the example server when there is one, and
    // declares the scheme of the app's links.
    auto temporary = std::filesystem::temp_directory_path(failed);
    if (failed) {
        std::fprintf(stderr, "no temporary directory: %s\n", failed.message().c_str());
        return 2;
    }
    auto bundle = example::HostBundle::create(temporary, problem);
    if (!bundle) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    if (server) {
        server->redirect(*json);
    }
    fnd::Json info = fnd::Json::object();
    info["URLSchemes"] = fnd::Json::array({appLinkScheme});
    if (!bundle->write("app.json", server ? json->dump(4) : *text) || !bundle->write("Info.json", info.dump(4)) ||
        !copyAssets(hostDirectory / "assets", *bundle)) {
        std::fprintf(stderr, "cannot write the host's bundle in %s\n", bundle->path().c_str());
        return 2;
    }
    fnd::Bundle::setMain(fnd::Bundle::create(bundle->path()));

    // The phone's map service names positions and finds addresses.
    geo::GeocodingService::setShared(std::make_shared<example::PlacesGeocoder>());

    int status = 0;
    bool ended = true;
    {
        example::HeadlessRunner runner(arguments->run, stdout);
        // The framework's diagnostics go to the error stream; the analytics lines also tell the transcript when a
        // workflow ends.
        auto previous = fnd::DiagnosticsLog::setSink([&runner](fnd::LogLevel, std::string_view message) {
            std::string line(message);
            runner.noteDiagnostic(line);
            std::fprintf(stderr, "%s\n", line.c_str());
        });
        auto delegate = std::make_shared<example::ExampleSceneDelegate>(
            example::firstServerId(*json),
            [&runner](const std::string& source) { runner.noteDefinitionSource(source); });
        delegate->setCanShakeToClearApp(true);
        delegate->dependencies().plugins.push_back(std::make_shared<example::WebPagePlugin>());
        // A PDF may also be opened in the phone's Files app.
        auto& services = delegate->dependencies().asyncServices;
        services.insert(services.begin(),
                        std::make_shared<example::DocumentAppsService>(
                            home / "Files", [&runner](const std::string& line) { runner.noteLine(line); }));
        // App links to the example server (the development host) download their definition from it.
        delegate->useSchemeManager(
            brivant::BrivantSchemeManager(definitionsVersion, "127.0.0.1", server ? server->port() : 80));
        auto failure = runner.start(delegate);
        const auto& notStarted = runner.connectionError();
        auto unloadable = failure || notStarted ? std::nullopt : runner.shownLoadError();
        if (notStarted) {
            // No app runs: nothing to show, and no session to print.
            std::fprintf(stderr, "The app cannot start: %s\n", notStarted->localizedDescription().c_str());
            status = 2;
        } else if (failure) {
            std::fprintf(stderr, "at start: %s\n", failure->c_str());
            status = 1;
        } else if (unloadable) {
            // The definition parsed, yet the app could not be built from it (a step it cannot make): the app shows
            // its error screen, and the run ends there as for any definition that cannot be loaded.
            std::fprintf(stderr, "%s\n", example::escapeControls(*unloadable).c_str());
            status = 2;
        } else if (script) {
            if (auto scripted = runner.runScript(*script)) {
                std::fprintf(stderr, "line %zu: %s\n", scripted->line, scripted->message.c_str());
                status = 1;
                failure = scripted->message;
            }
        }
        if (failure) {
            std::fprintf(stderr, "shown:\n");
            for (const auto& shown : runner.visibleTexts()) {
                std::fprintf(stderr, "  %s\n", example::escapeControls(shown).c_str());
            }
        }
        if (!unloadable && !notStarted) {
            std::printf("session: %s\n", runner.sessionJSON().c_str());
        }
        std::fflush(stdout);
        fnd::DiagnosticsLog::setSink(std::move(previous));
        delegate.reset();
        if (auto busy = runner.end()) {
            std::fprintf(stderr, "at exit: %s\n", busy->c_str());
            status = 1;
            ended = false;
        }
    }
    if (!ended) {
        // The work left running uses statics that the process's exit would destroy under it: the host ends without
        // running their destructors.
        server.reset();
        bundle.reset();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

// The system libraries' memory kept for the life of the process: the leak-checking builds of this host would report it
// on every run.
extern "C" const char* __lsan_default_suppressions() {
    return web::processLifetimeLeakSuppressions;
}

// The system libraries whose own threads the thread-checking build of this host cannot follow.
extern "C" const char* __tsan_default_suppressions() {
    return web::textStackRaceSuppressions;
}

extern "C" const char* __tsan_default_options() {
    return web::webEngineThreadCheckerOptions;
}
