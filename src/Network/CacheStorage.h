#pragma once

#include "Network/CryptoManager.h"
#include "foundation/Coding.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace brivant {

// One value per key, each in a file named by the key in the directory `path`: the value's JSON text sealed with
// ChaCha20-Poly1305 in the combined form (nonce ‖ ciphertext ‖ tag) under the cryptor's key. A plain value: copies
// use the same files, and each caller serialises its own use.
class CacheStorage {
public:
    CacheStorage(std::filesystem::path path, std::shared_ptr<fnd::FileManager> fileManager, CryptoManager cryptor);

    const std::filesystem::path& path() const { return path_; }
    const std::shared_ptr<fnd::FileManager>& fileManager() const { return fileManager_; }
    const CryptoManager& cryptor() const { return cryptor_; }

    // Nothing for a missing file, without asking the keychain. A file that is itself bad (too short, a wrong tag,
    // not the requested type) is deleted; when the key or the file cannot be read, the file stays for a later load.
    template <class T> std::optional<T> load(const std::string& key, const fnd::JSONDecoder& decoder = {}) const {
        auto plaintext = openFile(key);
        if (!plaintext) {
            return std::nullopt;
        }
        auto value = decoder.decode<T>(*plaintext);
        if (!value) {
            discard(key);
            return std::nullopt;
        }
        return std::move(*value);
    }

    // With overwrite false an existing file is kept and nothing is reported. Any failure leaves the earlier file
    // as it was: the new one replaces it only once fully written.
    template <class T>
    std::expected<void, fnd::Error> storeCachedValue(const T& value, const std::string& key, bool overwrite,
                                                     const fnd::JSONEncoder& encoder = {}) const {
        auto file = fileFor(key);
        if (!file) {
            return std::unexpected(std::move(file.error()));
        }
        if (!overwrite && fileManager_->fileExists(*file)) {
            return {};
        }
        auto encoded = encoder.encode(value);
        if (!encoded) {
            return std::unexpected(encoded.error().toError());
        }
        return sealAndWrite(*file, *encoded);
    }

    // Nothing to do when there is no file.
    std::expected<void, fnd::Error> remove(const std::string& key) const;

    // The file of a key. Keys are plain file names: one that would name another directory is refused.
    std::expected<std::filesystem::path, fnd::Error> fileFor(const std::string& key) const;

private:
    // The opened plaintext; nothing when there is no readable value, after deleting a damaged file.
    std::optional<fnd::Data> openFile(const std::string& key) const;
    void discard(const std::string& key) const;
    std::expected<void, fnd::Error> sealAndWrite(const std::filesystem::path& file, const fnd::Data& plaintext) const;

    std::filesystem::path path_;
    std::shared_ptr<fnd::FileManager> fileManager_;
    CryptoManager cryptor_;
};

} // namespace brivant
