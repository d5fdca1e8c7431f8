#pragma once

#include "foundation/Error.h"
#include "foundation/Json.h"
#include "foundation/StringsTable.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fnd {

// A bundle is a directory with an information dictionary ("Info.json"), resources, and localisations as
// "<language>.lproj" folders holding "<Table>.strings" tables.
class Bundle {
public:
    using Path = std::filesystem::path;

    // Nullptr when the path is not a directory.
    static std::shared_ptr<Bundle> create(const Path& directory);
    // The host app's bundle: what the host set, else the directory of the running executable.
    static std::shared_ptr<Bundle> main();
    static void setMain(std::shared_ptr<Bundle> bundle);
    // The framework's own bundle, resources/, at frameworkPath(). Made once, when the error that
    // frameworkBundleError() gives for its folder, if any, is logged.
    static std::shared_ptr<Bundle> framework();
    // The framework bundle's folder, looked up afresh: the one the environment variable BRIVANT_RESOURCES names;
    // else the first that exists of the installed one the program was built against (through the installed
    // package), the installed one beside an installed program ("<prefix>/bin/../share/brivant/resources") and, for a
    // program of the framework's own build, that build's; else the installed one the program was built against, or
    // the build's. An installed library knows no folder of the build that made it.
    static Path frameworkPath();
    // Why the folder cannot serve as the framework bundle: it is missing, or its development region lacks a
    // localisation table the framework reads; nothing when it can.
    static std::optional<Error> frameworkBundleError(const Path& directory);
    // frameworkBundleError() for framework()'s folder.
    static std::optional<Error> frameworkError();

    // The best of the available localisations for the preferences (most preferred first): an exact match, then the
    // preference with its subtags dropped from the end ("en-GB" finds "en"), then one of the same language and
    // script once likely subtags are added ("zh-TW" finds "zh-Hant"); the next preference only when a preference
    // finds nothing. When none matches: the development region if available, else the first localisation.
    static std::optional<std::string> preferredLocalization(const std::vector<std::string>& available,
                                                            const std::vector<std::string>& preferences,
                                                            const std::string& developmentRegion);

    const Path& bundlePath() const { return path_; }
    // A JSON object; empty when "Info.json" is missing or is not a JSON object.
    const Json& infoDictionary() const { return info_; }
    std::optional<Json> objectForInfoDictionaryKey(const std::string& key) const;
    // "CFBundleIdentifier" when it is a text.
    std::optional<std::string> bundleIdentifier() const;
    // "CFBundleDevelopmentRegion" when it is a text, else "en".
    std::string developmentRegion() const;
    // The URL schemes the app registers for its own links: the texts listed under "URLSchemes".
    std::vector<std::string> urlSchemes() const;
    // Whether the scheme is one of them, ignoring case as URL schemes do.
    bool declaresURLScheme(std::string_view scheme) const;

    // The names of the ".lproj" folders, sorted.
    std::vector<std::string> localizations() const;
    // The localisation chosen for the user's preferred languages; empty when the bundle has none.
    std::vector<std::string> preferredLocalizations() const;

    // The resource "<name>.<type>" (just "<name>" when the type is empty) in the optional subdirectory: the
    // unlocalised one first, then the preferred localisation's, then the development region's. A name or
    // subdirectory that would leave the bundle finds nothing.
    std::optional<Path> pathForResource(std::string_view name, std::string_view type,
                                        std::string_view subdirectory = {}) const;

    // The text for the key in the table (default "Localizable"): from the preferred localisation, then the
    // development region, then an unlocalised table. A missing key gives the value, or the key itself when the
    // value is absent or empty.
    std::string localizedString(const std::string& key, const std::optional<std::string>& value = std::nullopt,
                                const std::string& table = {}) const;

    Bundle(Path path, Json info);

private:
    std::vector<std::string> lookupOrder() const;
    const StringsTable* table(const std::string& localization, const std::string& name) const;

    Path path_;
    Json info_;
    mutable std::mutex mutex_;
    mutable std::optional<std::vector<std::string>> localizations_;
    mutable std::map<std::pair<std::string, std::string>, std::optional<StringsTable>> tables_;
};

} // namespace fnd
