/*
 * Builds an ordered list of language tags, either from an override installed in the process or
 * from the locale environment variables, where the first variable that yields a usable tag decides
 * the whole list. The override is shared state behind a mutex; the environment is read afresh on
 * each call, outside that lock.
 */
#include "foundation/PreferredLanguages.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

namespace fnd {
namespace {
std::mutex overrideMutex;
std::optional<std::vector<std::string>> languagesOverride;

void appendFrom(const char* value, bool colonList, std::vector<std::string>& out) {
    if (value == nullptr || *value == '\0') {
        return;
    }
    std::string text(value);
    std::stringstream stream(text);
    std::string item;
    // A C string holds no NUL, so that delimiter yields the whole text as one item.
    while (std::getline(stream, item, colonList ? ':' : '\0')) {
        if (auto tag = languageTagFromPosixLocale(item); !tag.empty()) {
            out.push_back(tag);
        }
    }
}
} // namespace

std::string languageTagFromPosixLocale(const std::string& posix) {
    std::string name = posix.substr(0, posix.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") {
        return {};
    }
    for (char& c : name) {
        if (c == '_') {
            c = '-';
        }
    }
    return name;
}

void setPreferredLanguagesOverride(std::optional<std::vector<std::string>> languages) {
    std::lock_guard lock(overrideMutex);
    languagesOverride = std::move(languages);
}

std::vector<std::string> preferredLanguages() {
    {
        std::lock_guard lock(overrideMutex);
        // An override holding an empty list still wins and is returned as is, without the "en"
        // fallback.
        if (languagesOverride) {
            return *languagesOverride;
        }
    }
    std::vector<std::string> languages;
    appendFrom(std::getenv("LANGUAGE"), true, languages);
    if (languages.empty()) {
        appendFrom(std::getenv("LC_ALL"), false, languages);
    }
    if (languages.empty()) {
        appendFrom(std::getenv("LANG"), false, languages);
    }
    if (languages.empty()) {
        languages.emplace_back("en");
    }
    return languages;
}

} // namespace fnd
