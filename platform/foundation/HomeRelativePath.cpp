/*
 * Turns file URLs into paths relative to a base directory and back. Writing compares the
 * standardised paths as text, while reading joins the path to the base. The optional overloads use
 * the home directory as base and ask the file manager whether a directory exists there.
 */
#include "foundation/HomeRelativePath.h"

#include "foundation/FileManager.h"

#include <filesystem>

namespace fnd {

std::string pathRelativeToURL(const URL& url, const URL& base) {
    URL standardURL = url.standardized();
    URL standardBase = base.standardized();
    if (standardURL.isFileURL() && standardBase.isFileURL()) {
        std::string path = standardURL.path();
        std::string basePath = standardBase.path();
        // The root already ends in the separator, so the test below would look for another at
        // index 1 and miss "/etc".
        if (basePath == "/" && path.starts_with('/')) {
            return path.substr(1);
        }
        // The prefix must end at a separator: base "/a/b" takes "/a/b/c" as "c" but not "/a/bc".
        if (path.starts_with(basePath) && (path.size() == basePath.size() || path[basePath.size()] == '/')) {
            std::string rest = path.substr(basePath.size());
            return rest.starts_with('/') ? rest.substr(1) : rest;
        }
    }
    return standardURL.absoluteString();
}

URL urlForRelativePath(std::string_view path, const URL& base, bool isDirectory) {
    std::filesystem::path full = std::filesystem::path(base.path()) / std::filesystem::path(path);
    return URL::fileURLWithPath(full.string(), isDirectory);
}

URL homeDirectoryURL() {
    return URL::fileURLWithPath(FileManager::shared()->homeDirectory().string(), true);
}

std::optional<std::string> relativePathForURL(const std::optional<URL>& url) {
    return url ? std::optional<std::string>(pathRelativeToURL(*url, homeDirectoryURL())) : std::nullopt;
}

std::optional<URL> urlForRelativePath(const std::optional<std::string>& path) {
    if (!path) {
        return std::nullopt;
    }
    auto manager = FileManager::shared();
    bool isDirectory = false;
    bool exists = manager->fileExists(manager->homeDirectory() / *path, &isDirectory);
    return urlForRelativePath(*path, homeDirectoryURL(), exists && isDirectory);
}

} // namespace fnd
