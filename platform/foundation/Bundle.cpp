/*
 * Finds the program's and the framework's resource folders and looks up info values, files and
 * localised texts in them. A Bundle is a folder plus its parsed info file; the folder's
 * localisations and strings tables are read on first use and then cached under the bundle's mutex.
 * Lookups go through lookupOrder(), which matches the available localisations against the user's
 * languages and adds the development region as a fallback. The framework bundle is located once
 * per process, while the main bundle is made on demand and can be replaced.
 */
#include "foundation/Bundle.h"

#include "foundation/DiagnosticsLog.h"
#include "foundation/PreferredLanguages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <unicode/uloc.h>

namespace fnd {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view infoFileName = "Info.json";
constexpr std::string_view localizationExtension = ".lproj";

// Guards mainBundle, which main() fills on first use and setMain() replaces from any thread.
std::mutex mainMutex;
std::shared_ptr<Bundle> mainBundle;

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A file that cannot be opened is absent, whereas an empty file gives an empty text;
        // table() and readInfo() rely on telling the two apart from a throw.
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Json readInfo(const fs::path& directory) {
    auto text = readFile(directory / infoFileName);
    // Parsing runs with exceptions off, so malformed text gives a discarded value. That, a missing
    // file and a top-level value that is no object all end as an empty object, and key lookups
    // then simply find nothing.
    Json info = text ? Json::parse(*text, nullptr, false) : Json();
    return info.is_object() ? info : Json::object();
}

std::string dashed(std::string tag) {
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

// Folder names and language settings differ in separator and case, so "pt_BR" and "pt-br" count as
// the same tag.
bool sameTag(const std::string& a, const std::string& b) {
    return strcasecmp(dashed(a).c_str(), dashed(b).c_str()) == 0;
}

struct Subtags {
    std::string language, script, region;
};

// The tag with ICU's likely subtags added ("zh-TW" -> zh, Hant, TW); nothing for what is not a language tag.
std::optional<Subtags> likelySubtags(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    char id[ULOC_FULLNAME_CAPACITY] = {};
    int32_t parsed = 0;
    std::string bcp47 = dashed(tag);
    uloc_forLanguageTag(bcp47.c_str(), id, sizeof id, &parsed, &status);
    // ICU stops at the first part it cannot read and may still report success, so a tag counts
    // only when its whole length was parsed.
    if (U_FAILURE(status) || parsed != static_cast<int32_t>(bcp47.size())) {
        return std::nullopt;
    }
    char maximal[ULOC_FULLNAME_CAPACITY] = {};
    // ICU calls do nothing once status holds a failure, so the single check after the last call
    // covers them all.
    uloc_addLikelySubtags(id, maximal, sizeof maximal, &status);
    char language[ULOC_LANG_CAPACITY] = {};
    char script[ULOC_SCRIPT_CAPACITY] = {};
    char region[ULOC_COUNTRY_CAPACITY] = {};
    uloc_getLanguage(maximal, language, sizeof language, &status);
    uloc_getScript(maximal, script, sizeof script, &status);
    uloc_getCountry(maximal, region, sizeof region, &status);
    if (U_FAILURE(status) || language[0] == '\0') {
        return std::nullopt;
    }
    return Subtags{language, script, region};
}

// A resource name or subdirectory must stay inside the bundle.
bool staysInside(const fs::path& relative) {
    if (relative.is_absolute()) {
        return false;
    }
    // Any ".." part is refused, even in "a/../b", which would end up inside; no path has to be
    // resolved to decide. An empty path passes and means the bundle folder itself.
    return std::none_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
}

// The localisation tables the framework reads from its bundle.
constexpr std::array<std::string_view, 2> frameworkTables{"Localizations", "Pollaris"};
} // namespace
} // namespace fnd

// Defined by the installed package in each program built against it (a static library cannot tell where it was
// installed); absent elsewhere.
extern "C" [[gnu::weak]] const char* brivant_installed_framework_bundle();
// Defined by the build in each program it links, never in an installed library: an installed program must not run on
// the bundle of a checkout that happens to be on the machine.
extern "C" [[gnu::weak]] const char* brivant_build_framework_bundle();

namespace fnd {
namespace {
std::optional<fs::path> packageFrameworkPath() {
    // An undefined weak function has a null address, so this test tells whether the program was
    // linked with a definition; calling it without one would crash.
    if (brivant_installed_framework_bundle == nullptr) {
        return std::nullopt;
    }
    return fs::path(brivant_installed_framework_bundle());
}

std::optional<fs::path> besideProgramFrameworkPath() {
#ifdef BRIVANT_BUNDLE_FROM_PROGRAMS
    std::error_code ec;
    // The link names the running executable, so the result does not depend on the working
    // directory. Normalising works on the text alone and folds ".." parts without touching the
    // disk.
    fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return (executable.parent_path() / BRIVANT_BUNDLE_FROM_PROGRAMS).lexically_normal();
    }
#endif
    return std::nullopt;
}

std::optional<fs::path> buildFrameworkPath() {
    if (brivant_build_framework_bundle == nullptr) {
        return std::nullopt;
    }
    return fs::path(brivant_build_framework_bundle());
}
} // namespace

Bundle::Bundle(Path path, Json info) : path_(std::move(path)), info_(std::move(info)) {}

std::shared_ptr<Bundle> Bundle::create(const Path& directory) {
    // The error_code overload makes an unreadable path yield null like a missing folder, instead
    // of throwing.
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        return nullptr;
    }
    return std::make_shared<Bundle>(directory, readInfo(directory));
}

std::shared_ptr<Bundle> Bundle::main() {
    std::lock_guard lock(mainMutex);
    // After setMain() with null, the next call lands here again and builds the default bundle from
    // the executable's folder, or from the working directory if the executable cannot be read.
    if (!mainBundle) {
        std::error_code ec;
        Path executable = fs::read_symlink("/proc/self/exe", ec);
        Path directory = ec ? fs::current_path() : executable.parent_path();
        mainBundle = std::make_shared<Bundle>(directory, readInfo(directory));
    }
    return mainBundle;
}

void Bundle::setMain(std::shared_ptr<Bundle> bundle) {
    std::lock_guard lock(mainMutex);
    mainBundle = std::move(bundle);
}

std::shared_ptr<Bundle> Bundle::framework() {
    // A missing directory still makes a bundle, whose lookups find nothing: its error is told once, here, and a
    // scene that connects with it fails to connect.
    static const std::shared_ptr<Bundle> bundle = [] {
        Path path = frameworkPath();
        if (auto error = frameworkBundleError(path)) {
            DiagnosticsLog::error("{}", error->localizedDescription());
        }
        return std::make_shared<Bundle>(path, readInfo(path));
    }();
    return bundle;
}

Bundle::Path Bundle::frameworkPath() {
    // A configured folder wins without a check that it exists, so a wrong setting shows up in
    // frameworkBundleError() rather than being passed over for another folder. An empty variable
    // counts as unset.
    if (const char* configured = std::getenv("BRIVANT_RESOURCES"); configured != nullptr && *configured != '\0') {
        return configured;
    }
    auto package = packageFrameworkPath();
    auto build = buildFrameworkPath();
    auto beside = besideProgramFrameworkPath();
    // The first folder that exists wins: the installed package's, then the one beside the program,
    // then the build's. A package path whose folder is gone therefore does not hide a bundle
    // beside the program.
    for (const auto& candidate : {package, beside, build}) {
        std::error_code ec;
        if (candidate && fs::is_directory(*candidate, ec)) {
            return *candidate;
        }
    }
    // None is there: the error names the one the program was built against.
    return package ? *package : build ? *build : beside.value_or("resources");
}

std::optional<Error> Bundle::frameworkBundleError(const Path& directory) {
    constexpr std::string_view domain = "Bundle.FrameworkBundleError";
    const std::string remedy = " Install the framework (its bundle goes to share/brivant/resources) or name the "
                               "bundle's folder in BRIVANT_RESOURCES.";
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        return Error::described(domain, 0,
                                "The framework bundle is missing: no folder " + directory.string() + "." + remedy);
    }
    // This temporary bundle serves only to read the development region, which names the
    // localisation folder to check.
    Bundle bundle(directory, readInfo(directory));
    Path localization = directory / (bundle.developmentRegion() + std::string(localizationExtension));
    // Only the development region is checked, since lookups fall back to it. With region "en" the
    // first file wanted is en.lproj/Localizations.strings. The first one missing ends the check,
    // with code 1 where a missing folder has code 0.
    for (auto table : frameworkTables) {
        Path file = localization / (std::string(table) + ".strings");
        if (!fs::is_regular_file(file, ec)) {
            return Error::described(domain, 1,
                                    "The framework bundle " + directory.string() + " has no localisation table " +
                                        file.string() + "." + remedy);
        }
    }
    return std::nullopt;
}

std::optional<Error> Bundle::frameworkError() {
    return frameworkBundleError(framework()->bundlePath());
}

std::optional<std::string> Bundle::preferredLocalization(const std::vector<std::string>& available,
                                                         const std::vector<std::string>& preferences,
                                                         const std::string& developmentRegion) {
    if (available.empty()) {
        return std::nullopt;
    }
    // A preference goes through both stages below before the next one is tried, so a loose match
    // for the first language beats an exact match for the second.
    for (const auto& preference : preferences) {
        std::string tag = dashed(preference);
        // Drops one subtag at a time from the end: "zh-Hant-HK" is tried as such, then as
        // "zh-Hant", then as "zh". Without a dash left the tag becomes empty, which ends the loop.
        while (!tag.empty()) {
            auto found = std::find_if(available.begin(), available.end(),
                                      [&](const std::string& name) { return sameTag(name, tag); });
            if (found != available.end()) {
                return *found;
            }
            auto cut = tag.rfind('-');
            tag = cut == std::string::npos ? std::string() : tag.substr(0, cut);
        }
        // Reached when no shortened form is available. "zh-TW" finds "zh-Hant" here, because both
        // expand to zh, Hant, TW.
        auto wanted = likelySubtags(preference);
        if (!wanted) {
            continue;
        }
        std::optional<std::string> sameScript;
        for (const auto& name : available) {
            auto offered = likelySubtags(name);
            // The script must match as well as the language, so that a reader of traditional
            // Chinese is not given simplified text as a near match.
            if (!offered || offered->language != wanted->language || offered->script != wanted->script) {
                continue;
            }
            if (offered->region == wanted->region) {
                return name;
            }
            // Keeps the first match that differs only in region, in case no name has the wanted
            // one: "en-AU" offered "en-GB" and "en-US" gets "en-GB". The order of the available
            // names thus decides.
            if (!sameScript) {
                sameScript = name;
            }
        }
        if (sameScript) {
            return sameScript;
        }
    }
    auto development = std::find_if(available.begin(), available.end(),
                                    [&](const std::string& name) { return sameTag(name, developmentRegion); });
    // With no preference matched the development region is used, and failing that the first name,
    // so the result is absent only for an empty list.
    return development != available.end() ? *development : available.front();
}

std::optional<Json> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    auto it = info_.find(key);
    if (it == info_.end()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    // A value of another JSON type is treated as absent, because get() would throw on it.
    auto value = objectForInfoDictionaryKey("CFBundleIdentifier");
    return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

std::string Bundle::developmentRegion() const {
    auto value = objectForInfoDictionaryKey("CFBundleDevelopmentRegion");
    return value && value->is_string() ? value->get<std::string>() : "en";
}

std::vector<std::string> Bundle::urlSchemes() const {
    std::vector<std::string> schemes;
    auto value = objectForInfoDictionaryKey("URLSchemes");
    if (value && value->is_array()) {
        for (const auto& entry : *value) {
            // Entries that are not texts are skipped, and the remaining ones still count.
            if (entry.is_string()) {
                schemes.push_back(entry.get<std::string>());
            }
        }
    }
    return schemes;
}

bool Bundle::declaresURLScheme(std::string_view scheme) const {
    // Schemes are ASCII; the C library's case mapping would follow the process locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    auto equalIgnoringCase = [&](std::string_view a, std::string_view b) {
        return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
    };
    return std::ranges::any_of(urlSchemes(), [&](const std::string& own) { return equalIgnoringCase(own, scheme); });
}

std::vector<std::string> Bundle::localizations() const {
    std::lock_guard lock(mutex_);
    // The folder is scanned once, so localisations added later are not seen by this bundle. A
    // folder that cannot be opened caches an empty list.
    if (!localizations_) {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (it->path().extension() == localizationExtension && it->is_directory(kind)) {
                // The stem is the localisation's name: "fr.lproj" gives "fr".
                names.push_back(it->path().stem().string());
            }
        }
        // Directory order is unspecified; sorting makes the choices in preferredLocalization()
        // that depend on order repeatable.
        std::sort(names.begin(), names.end());
        localizations_ = std::move(names);
    }
    return *localizations_;
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    auto chosen = preferredLocalization(localizations(), preferredLanguages(), developmentRegion());
    return chosen ? std::vector<std::string>{*chosen} : std::vector<std::string>{};
}

std::vector<std::string> Bundle::lookupOrder() const {
    auto order = preferredLocalizations();
    auto available = localizations();
    auto development = std::find_if(available.begin(), available.end(),
                                    [&](const std::string& name) { return sameTag(name, developmentRegion()); });
    // Skips the development region when it is already the preferred one, so that no folder is
    // searched twice.
    if (development != available.end() && std::find(order.begin(), order.end(), *development) == order.end()) {
        order.push_back(*development);
    }
    return order;
}

std::optional<Bundle::Path> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                    std::string_view subdirectory) const {
    std::string fileName(name);
    if (!type.empty()) {
        fileName += "." + std::string(type);
    }
    Path file(fileName);
    Path inner(subdirectory);
    // The name has to be a single file name, checked after the type is appended so that a slash in
    // the type is caught too. Folders belong in the subdirectory, which may not climb out of the
    // bundle.
    if (name.empty() || file.has_parent_path() || file == "." || file == ".." || !staysInside(inner)) {
        return std::nullopt;
    }
    // The unlocalised folder comes first here, unlike in localizedString(), so a file there hides
    // localised files of the same name. The subdirectory applies inside each localisation folder
    // as well.
    std::vector<Path> directories{path_ / inner};
    for (const auto& localization : lookupOrder()) {
        directories.push_back(path_ / (localization + std::string(localizationExtension)) / inner);
    }
    for (const auto& directory : directories) {
        std::error_code ec;
        if (fs::exists(directory / file, ec)) {
            return directory / file;
        }
    }
    return std::nullopt;
}

const StringsTable* Bundle::table(const std::string& localization, const std::string& name) const {
    // Held through the read and parse, so threads asking for the same table load it once. Callers
    // must have finished with lookupOrder() by then, since localizations() takes the same mutex.
    std::lock_guard lock(mutex_);
    auto key = std::make_pair(localization, name);
    auto cached = tables_.find(key);
    if (cached == tables_.end()) {
        Path file = localization.empty() ? path_ : path_ / (localization + std::string(localizationExtension));
        file /= name + ".strings";
        std::optional<StringsTable> parsed;
        if (auto text = readFile(file)) {
            if (auto table = parseStringsTable(*text)) {
                parsed = std::move(*table);
            } else {
                std::fprintf(stderr, "Ignoring the strings table %s: %s\n", file.c_str(),
                             table.error().localizedDescription().c_str());
            }
        }
        // A missing or malformed table is cached as absent, so it is neither read nor reported
        // again.
        cached = tables_.emplace(std::move(key), std::move(parsed)).first;
    }
    // The pointer leads into the cache and is used after the mutex is released, so entries must
    // stay in place and unchanged once added.
    return cached->second ? &*cached->second : nullptr;
}

std::string Bundle::localizedString(const std::string& key, const std::optional<std::string>& value,
                                    const std::string& table) const {
    const std::string name = table.empty() ? "Localizable" : table;
    if (name.find('/') == std::string::npos) { // a table name never reaches outside its folder
        auto order = lookupOrder();
        order.emplace_back(); // the unlocalised table
        // With "fr" preferred and "en" as development region, a key is looked for in fr.lproj,
        // then en.lproj, then the bundle folder. A table that lacks the key does not end the
        // search, so a partly translated table is filled in from the next one.
        for (const auto& localization : order) {
            if (const StringsTable* strings = this->table(localization, name)) {
                if (auto it = strings->find(key); it != strings->end()) {
                    return it->second;
                }
            }
        }
    }
    // An empty default counts as none, so a missing text shows its key instead of a blank. An
    // empty text found in a table is returned as it is.
    return value && !value->empty() ? *value : key;
}

} // namespace fnd
