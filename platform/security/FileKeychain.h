#pragma once

#include "foundation/FileManager.h"
#include "security/Keychain.h"

#include <filesystem>
#include <memory>

namespace sec {

// The default keychain: one file per item in a directory of its own (mode 0700), each written atomically with
// mode 0600, so an interrupted write leaves the old item or none. Store objects over the same directory, in this
// process or another, see the same items; changes are serialised by a lock on the directory.
class FileKeychain : public Keychain {
public:
    explicit FileKeychain(std::filesystem::path directory,
                          std::shared_ptr<fnd::FileManager> fileManager = fnd::FileManager::defaultManager());
    // "Library/Keychain" in the manager's app container, apart from the documents it protects.
    static std::shared_ptr<FileKeychain> inContainer(std::shared_ptr<fnd::FileManager> fileManager);

    const std::filesystem::path& directory() const { return directory_; }

    OSStatus add(const KeychainItemID& id, const fnd::Data& value) override;
    std::expected<fnd::Data, OSStatus> copy(const KeychainItemID& id) const override;
    OSStatus update(const KeychainItemID& id, const fnd::Data& value) override;
    OSStatus remove(const KeychainItemID& id) override;

private:
    class DirectoryLock;
    enum class Presence { mustBeAbsent, mustExist };

    std::filesystem::path fileFor(const KeychainItemID& id) const;
    OSStatus write(const KeychainItemID& id, const fnd::Data& value, Presence presence);

    std::filesystem::path directory_;
    std::shared_ptr<fnd::FileManager> fileManager_;
};

} // namespace sec
