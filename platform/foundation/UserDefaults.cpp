/*
 * Keeps settings in memory as one JSON object and mirrors it to a file. createAtPath hands out one
 * shared object for each file; its constructor reads the file through decodeFromFile, and each
 * effective change goes back through encodeForFile in persistLocked. The getters copy a value out
 * and check its kind. Each object's mutex guards its values and its unsaved flag, while a separate
 * registry mutex guards the table of live objects and the current standard one.
 */
#include "foundation/UserDefaults.h"

#include "foundation/FileManager.h"

#include <cmath>
#include <limits>
#include <map>

namespace fnd {
namespace fs = std::filesystem;

namespace {
// JSON has no bytes and no non-finite numbers, so the file tags them as one-key objects. Every stored dictionary
// key that starts with "$" gains another "$", so a tag can never be mistaken for a stored dictionary.
constexpr std::string_view dataTag = "$data";
constexpr std::string_view realTag = "$real";

// Rebuilds the value recursively into plain JSON that decodeFromFile can turn back. Anything that
// needs no tag or key escape is copied as it is.
Json encodeForFile(const Json& value) {
    if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        return Json{{std::string(dataTag), base64EncodedString(Data(bytes.begin(), bytes.end()))}};
    }
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        double number = value.get<double>();
        return Json{{std::string(realTag), std::isnan(number) ? "nan" : (number > 0 ? "inf" : "-inf")}};
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value) {
            out.push_back(encodeForFile(element));
        }
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, element] : value.items()) {
            // The added "$" marks a key as data: a dictionary {"$real": "inf"} is written as
            // {"$$real": "inf"} and so does not read back as infinity.
            out[key.starts_with('$') ? "$" + key : key] = encodeForFile(element);
        }
        return out;
    }
    return value;
}

std::optional<Json> decodeTag(const Json& value) {
    // The size test comes first because an empty object has no first member to look at. Escaping
    // leaves no stored dictionary with a bare tag as its key.
    if (value.size() != 1 || !value.begin().value().is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.begin().value().get_ref<const std::string&>();
    if (value.begin().key() == dataTag) {
        if (auto bytes = dataFromBase64(text)) {
            return Json::binary(Json::binary_t(std::move(*bytes)));
        }
    }
    if (value.begin().key() == realTag) {
        static const std::map<std::string, double> reals{{"nan", std::numeric_limits<double>::quiet_NaN()},
                                                         {"inf", std::numeric_limits<double>::infinity()},
                                                         {"-inf", -std::numeric_limits<double>::infinity()}};
        if (auto it = reals.find(text); it != reals.end()) {
            return Json(it->second);
        }
    }
    return std::nullopt;
}

Json decodeFromFile(const Json& value) {
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value) {
            out.push_back(decodeFromFile(element));
        }
        return out;
    }
    if (!value.is_object()) {
        return value;
    }
    // Tags must be recognised before keys are unescaped, since removing the "$" first would make
    // an escaped "$$data" look like a tag. A tag whose text does not decode is read as an ordinary
    // dictionary.
    if (auto tagged = decodeTag(value)) {
        return *tagged;
    }
    Json out = Json::object();
    for (const auto& [key, element] : value.items()) {
        out[key.starts_with('$') ? key.substr(1) : key] = decodeFromFile(element);
    }
    return out;
}

// Keeps a suite name to a single path component, so the file stays directly inside the preferences
// directory. A null character is refused because system calls would end the path there.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

fs::path preferencesDirectory() {
    return FileManager::defaultManager()->libraryDirectory() / "Preferences";
}

// The kind is tested before get, which would otherwise throw on a mismatch or convert silently
// between numbers, for example 1.5 to the integer 1.
template <class T> std::optional<T> readAs(const std::optional<Json>& value, bool (Json::*isKind)() const noexcept) {
    return value && ((*value).*isKind)() ? std::optional<T>(value->get<T>()) : std::nullopt;
}

std::mutex registryMutex;
// Weak entries let an object go when its last user does; only currentStandard keeps one alive from
// here.
std::map<fs::path, std::weak_ptr<UserDefaults>> registry;
std::shared_ptr<UserDefaults> currentStandard;
} // namespace

UserDefaults::UserDefaults(Path file, std::shared_ptr<FileManager> files)
    : file_(std::move(file)), files_(std::move(files)) {
    if (auto contents = files_->contents(file_)) {
        // An unreadable file (corrupt, or nested too deeply to decode safely) starts the defaults empty.
        auto stored = jsonRead(*contents);
        // Without a top-level object, values_ keeps its initial empty object, which the key
        // lookups and assignments rely on.
        if (stored && stored->is_object()) {
            values_ = decodeFromFile(*stored);
        }
    }
}

std::shared_ptr<UserDefaults> UserDefaults::createAtPath(const Path& file) {
    std::error_code ec;
    // Different spellings of one path must give one key, or two objects would overwrite each
    // other's file. The weak form also accepts a file that does not exist yet.
    Path key = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec) {
        key = file.lexically_normal();
    }
    std::lock_guard lock(registryMutex);
    if (auto existing = registry[key].lock()) {
        return existing;
    }
    // The lookup above may have inserted an empty entry for this key; it is swept out with the
    // expired ones and set again below. The lock stays held while the file is read, so two callers
    // cannot both create an object for it.
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    auto defaults = std::make_shared<UserDefaults>(file, FileManager::defaultManager());
    registry[key] = defaults;
    return defaults;
}

std::shared_ptr<UserDefaults> UserDefaults::create(const std::string& suiteName) {
    if (!isPlainFileName(suiteName)) {
        return nullptr;
    }
    return createAtPath(preferencesDirectory() / (suiteName + ".json"));
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    Path file = preferencesDirectory() / "standard.json";
    {
        // The lock ends with this block because createAtPath takes the same mutex, which is not
        // recursive. Threads that get past here together still receive one object from the
        // registry.
        std::lock_guard lock(registryMutex);
        if (currentStandard && currentStandard->filePath() == file) {
            return currentStandard;
        }
    }
    // The container root changed (or this is the first use): the standard defaults follow it.
    auto defaults = createAtPath(file);
    std::lock_guard lock(registryMutex);
    currentStandard = defaults;
    return defaults;
}

std::optional<Json> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // The value is returned as a copy, so it stays valid after the lock is released and a later
    // set changes the store.
    return it == values_.end() ? std::nullopt : std::optional<Json>(*it);
}

std::optional<bool> UserDefaults::boolForKey(const std::string& key) const {
    return readAs<bool>(objectForKey(key), &Json::is_boolean);
}

std::optional<std::int64_t> UserDefaults::integerForKey(const std::string& key) const {
    // A stored 2.0 is absent here although its value is whole; doubleForKey reads both 2 and 2.0.
    return readAs<std::int64_t>(objectForKey(key), &Json::is_number_integer);
}

std::optional<double> UserDefaults::doubleForKey(const std::string& key) const {
    return readAs<double>(objectForKey(key), &Json::is_number);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    return readAs<std::string>(objectForKey(key), &Json::is_string);
}

std::optional<Data> UserDefaults::dataForKey(const std::string& key) const {
    auto bytes = readAs<Json::binary_t>(objectForKey(key), &Json::is_binary);
    return bytes ? std::optional<Data>(Data(bytes->begin(), bytes->end())) : std::nullopt;
}

std::optional<Json> UserDefaults::arrayForKey(const std::string& key) const {
    return readAs<Json>(objectForKey(key), &Json::is_array);
}

std::optional<Json> UserDefaults::dictionaryForKey(const std::string& key) const {
    return readAs<Json>(objectForKey(key), &Json::is_object);
}

namespace {

// A primitive of the same kind and value: the file already says so. (Equal numbers of another kind, or structures,
// whose numbers compare across kinds, are written again.)
bool storesSame(const Json& stored, const Json& value) {
    // 1 and 1.0 compare equal as Json, so the types are compared too. NaN does not equal itself
    // and is therefore written on each set.
    return stored.type() == value.type() && value.is_primitive() && stored == value;
}

} // namespace

void UserDefaults::set(const std::string& key, Json value) {
    std::lock_guard lock(mutex_);
    auto stored = values_.find(key);
    // Removing a key that is not there also counts as unchanged.
    bool unchanged = stored == values_.end() ? value.is_null() : storesSame(*stored, value);
    // Nothing to write (start-up sets the same flags on every launch); an earlier failed write is still retried.
    if (unchanged && !unsaved_) {
        return;
    }
    if (value.is_null()) {
        values_.erase(key);
    } else {
        values_[key] = std::move(value);
    }
    // Set before writing, since persistLocked returns at once when nothing is marked unsaved.
    unsaved_ = true;
    (void)persistLocked(); // a failure stays unsaved until synchronize() or the next change
}

// Stored as the binary kind, which keeps data apart from text and is what dataForKey looks for.
void UserDefaults::set(const std::string& key, const Data& data) {
    set(key, Json::binary(Json::binary_t(data)));
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    set(key, Json());
}

Json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::expected<void, Error> UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return persistLocked();
}

// The caller must hold mutex_; it is not taken again here. The whole dictionary is written each
// time, after its directory has been made.
std::expected<void, Error> UserDefaults::persistLocked() {
    if (!unsaved_) {
        return {};
    }
    if (auto made = files_->createDirectory(file_.parent_path(), true, FileProtection::complete); !made) {
        return made;
    }
    // Text that is not valid UTF-8 is written with replacement characters rather than failing the whole file.
    auto text = encodeForFile(values_).dump(-1, ' ', false, Json::error_handler_t::replace);
    auto written = files_->createFile(file_, Data(text.begin(), text.end()), FileProtection::complete);
    // The flag is cleared only after a successful write, so that a failed one is tried again by
    // the next set or synchronize.
    if (written) {
        unsaved_ = false;
    }
    return written;
}

} // namespace fnd
