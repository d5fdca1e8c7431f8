#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/Json.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace fnd {

class FileManager;

// Typed settings kept across runs. Values are Booleans (never the same as the text "true" or the number 1), 64-bit
// integers, doubles, texts, data (a JSON binary value), arrays and dictionaries of these. Each change is written at
// once, atomically, as a JSON file with mode 0600.
class UserDefaults {
public:
    using Path = std::filesystem::path;

    // Library/Preferences/standard.json in the current app container.
    static std::shared_ptr<UserDefaults> standard();
    // Library/Preferences/<suiteName>.json; nullptr when the name is empty or not a plain file name.
    static std::shared_ptr<UserDefaults> create(const std::string& suiteName);
    // Defaults kept in the given file. While one is alive, every request for the same file gets that one.
    static std::shared_ptr<UserDefaults> createAtPath(const Path& file);

    std::optional<Json> objectForKey(const std::string& key) const;
    // Each is absent unless the stored value is of its kind; a double also reads an integer.
    std::optional<bool> boolForKey(const std::string& key) const;
    std::optional<std::int64_t> integerForKey(const std::string& key) const;
    std::optional<double> doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<Data> dataForKey(const std::string& key) const;
    std::optional<Json> arrayForKey(const std::string& key) const;
    std::optional<Json> dictionaryForKey(const std::string& key) const;

    // A null value removes the key.
    void set(const std::string& key, Json value);
    void set(const std::string& key, const Data& data);
    void removeObjectForKey(const std::string& key);
    Json dictionaryRepresentation() const;

    // Writes what a failed write left unsaved; the error when it still cannot be written.
    std::expected<void, Error> synchronize();
    const Path& filePath() const { return file_; }

    UserDefaults(Path file, std::shared_ptr<FileManager> files);

private:
    std::expected<void, Error> persistLocked();

    Path file_;
    std::shared_ptr<FileManager> files_;
    mutable std::mutex mutex_;
    Json values_ = Json::object();
    bool unsaved_ = false;
};

} // namespace fnd
