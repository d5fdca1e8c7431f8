/*
 * Stores each keychain item as a JSON record in its own file, whose name is derived from the
 * item's identity. Changes take an exclusive lock on the directory, then check whether the item
 * exists and act on the answer before letting go. Reads take no lock and check that the record
 * names the requested item. Failures come back as status codes.
 */
#include "security/FileKeychain.h"

#include "foundation/Json.h"
#include "security/Digest.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sec {
namespace {
const char* classTag(KeychainItemClass itemClass) {
    return itemClass == KeychainItemClass::genericPassword ? "genp" : "keys";
}

// The record names its item, so a file cannot answer for another one.
std::optional<fnd::Data> encodeItem(const KeychainItemID& id, const fnd::Data& value) {
    // The value is arbitrary bytes, which JSON text cannot hold, hence base64.
    fnd::Json record{{"class", classTag(id.itemClass)},
                     {"service", id.service},
                     {"account", id.account},
                     {"data", fnd::base64EncodedString(value)}};
    // Serialising throws on invalid UTF-8; write turns the empty result into the param status.
    try {
        return fnd::dataFromString(record.dump());
    } catch (const fnd::Json::exception&) {
        return std::nullopt; // a name that is not UTF-8 text
    }
}

std::expected<fnd::Data, OSStatus> decodeItem(const KeychainItemID& id, const fnd::Data& bytes) {
    // With exceptions off, malformed text gives a discarded value that is not an object, so every
    // lookup below comes back empty.
    fnd::Json record = fnd::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!record.is_object() || !record.contains(key) || !record[key].is_string()) {
            return std::nullopt;
        }
        return record[key].get<std::string>();
    };
    // An empty optional differs from any string, so a missing or non-text field is refused just
    // like a wrong one.
    if (text("class") != classTag(id.itemClass) || text("service") != id.service || text("account") != id.account) {
        return std::unexpected(KeychainStatus::decode);
    }
    auto data = text("data");
    auto value = data ? fnd::dataFromBase64(*data) : std::nullopt;
    if (!value) {
        return std::unexpected(KeychainStatus::decode);
    }
    return *value;
}
} // namespace

// Serialises changes among all store objects, and processes, over one directory.
class FileKeychain::DirectoryLock {
public:
    // Each open has its own file description and flock belongs to that, so two stores in one
    // process exclude each other too. The call waits until the lock is free.
    explicit DirectoryLock(const std::filesystem::path& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            // Marks the lock as not held, and keeps the destructor from closing the descriptor
            // again.
            fd_ = -1;
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) {
            ::close(fd_); // releases the lock
        }
    }
    // A copy would close the same descriptor twice.
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

FileKeychain::FileKeychain(std::filesystem::path directory, std::shared_ptr<fnd::FileManager> fileManager)
    : directory_(std::move(directory)), fileManager_(std::move(fileManager)) {}

std::shared_ptr<FileKeychain> FileKeychain::inContainer(std::shared_ptr<fnd::FileManager> fileManager) {
    // Worked out in its own statement, while fileManager has not yet been moved from.
    auto directory = fileManager->libraryDirectory() / "Keychain";
    return std::make_shared<FileKeychain>(std::move(directory), std::move(fileManager));
}

// Service "ab" with account "c" gives "2:abc", while "a" with "bc" gives "1:abc", so the two hash
// differently. The class tag stays outside the hash as a prefix.
std::filesystem::path FileKeychain::fileFor(const KeychainItemID& id) const {
    // Hashed, so that any service or account text makes one plain file name; the length keeps the two apart.
    std::string name = std::to_string(id.service.size()) + ":" + id.service + id.account;
    return directory_ / (std::string(classTag(id.itemClass)) + "-" + lowercaseHex(sha256(fnd::dataFromString(name))));
}

OSStatus FileKeychain::add(const KeychainItemID& id, const fnd::Data& value) {
    return write(id, value, Presence::mustBeAbsent);
}

OSStatus FileKeychain::update(const KeychainItemID& id, const fnd::Data& value) {
    return write(id, value, Presence::mustExist);
}

OSStatus FileKeychain::write(const KeychainItemID& id, const fnd::Data& value, Presence presence) {
    auto record = encodeItem(id, value);
    if (!record) {
        return KeychainStatus::param;
    }
    // Must come before the lock, which opens this directory and fails if it is absent.
    if (!fileManager_->createDirectory(directory_, true, fnd::FileProtection::complete)) {
        return KeychainStatus::io;
    }
    DirectoryLock lock(directory_);
    if (!lock.held()) {
        return KeychainStatus::io;
    }
    // Looked up under the lock, so two concurrent adds of one item cannot both find it absent.
    bool exists = fileManager_->fileExists(fileFor(id));
    if (presence == Presence::mustBeAbsent && exists) {
        return KeychainStatus::duplicateItem;
    }
    if (presence == Presence::mustExist && !exists) {
        return KeychainStatus::itemNotFound;
    }
    auto written = fileManager_->createFile(fileFor(id), *record, fnd::FileProtection::complete);
    return written ? KeychainStatus::success : KeychainStatus::io;
}

std::expected<fnd::Data, OSStatus> FileKeychain::copy(const KeychainItemID& id) const {
    auto path = fileFor(id);
    // Items are replaced by renaming, so a read sees a whole old or a whole new item without the lock.
    auto bytes = fileManager_->contents(path);
    if (!bytes) {
        // A file that exists but could not be read is an I/O failure, not a missing item.
        return std::unexpected(fileManager_->fileExists(path) ? KeychainStatus::io : KeychainStatus::itemNotFound);
    }
    return decodeItem(id, *bytes);
}

OSStatus FileKeychain::remove(const KeychainItemID& id) {
    auto path = fileFor(id);
    // Without this check a store never written to would fail to lock and report io instead of
    // itemNotFound.
    if (!fileManager_->fileExists(directory_)) {
        return KeychainStatus::itemNotFound;
    }
    DirectoryLock lock(directory_);
    if (!lock.held()) {
        return KeychainStatus::io;
    }
    // Another store may have removed the item while this one waited for the lock.
    if (!fileManager_->fileExists(path)) {
        return KeychainStatus::itemNotFound;
    }
    return fileManager_->removeItem(path) ? KeychainStatus::success : KeychainStatus::io;
}

} // namespace sec
