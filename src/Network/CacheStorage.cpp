/*
 * Maps keys to files and moves sealed bytes in and out of them, beneath the JSON coding done by
 * the header's templates. Reading, writing and removing all pass through fileFor, so the check on
 * key names holds for each. The symmetric key is requested from the cryptor for each seal or open
 * and is not kept here.
 */
#include "Network/CacheStorage.h"

#include "security/ChaChaPoly.h"
#include "security/CryptoError.h"

namespace brivant {

CacheStorage::CacheStorage(std::filesystem::path path, std::shared_ptr<fnd::FileManager> fileManager,
                           CryptoManager cryptor)
    : path_(std::move(path)), fileManager_(std::move(fileManager)), cryptor_(std::move(cryptor)) {}

std::expected<std::filesystem::path, fnd::Error> CacheStorage::fileFor(const std::string& key) const {
    std::filesystem::path name(key);
    // A key such as a/b or /x has a parent path and is refused; joining an absolute name would
    // even discard path_ altogether.
    if (key.empty() || name.has_parent_path() || name == "." || name == "..") {
        return std::unexpected(fnd::Error(std::string(fnd::FileError::domain), fnd::FileError::writeUnknown,
                                          {{std::string(fnd::FileError::filePathKey), key}}));
    }
    return path_ / name;
}

std::optional<fnd::Data> CacheStorage::openFile(const std::string& key) const {
    auto file = fileFor(key);
    bool isDirectory = false;
    if (!file || !fileManager_->fileExists(*file, &isDirectory) || isDirectory) {
        return std::nullopt;
    }
    // A read or key-store failure says nothing about the file, which may well be intact: it stays.
    auto sealed = fileManager_->contents(*file);
    if (!sealed) {
        return std::nullopt;
    }
    auto symmetricKey = cryptor_.symmetricKey();
    if (!symmetricKey) {
        return std::nullopt;
    }
    auto plaintext = sec::ChaChaPoly::open(*sealed, *symmetricKey);
    if (!plaintext) {
        long code = plaintext.error().code();
        // Only these two codes blame the file. A tag also fails to match under a different key, so
        // files sealed with a replaced key are deleted when next loaded.
        if (code == sec::CryptoError::incorrectParameterSize || code == sec::CryptoError::authenticationFailure) {
            discard(key);
        }
        return std::nullopt;
    }
    return std::move(*plaintext);
}

// Serves both openFile, for bytes that do not open, and load, for plaintext that does not decode.
void CacheStorage::discard(const std::string& key) const {
    (void)remove(key); // a file that cannot be deleted now is met, and tried again, by the next load
}

std::expected<void, fnd::Error> CacheStorage::sealAndWrite(const std::filesystem::path& file,
                                                           const fnd::Data& plaintext) const {
    // Key and sealing come before the write, so a failure in either leaves the file untouched.
    auto symmetricKey = cryptor_.symmetricKey();
    if (!symmetricKey) {
        return std::unexpected(std::move(symmetricKey.error()));
    }
    auto sealed = sec::ChaChaPoly::seal(plaintext, *symmetricKey);
    if (!sealed) {
        return std::unexpected(std::move(sealed.error()));
    }
    return fileManager_->createFile(file, *sealed, fnd::FileProtection::complete);
}

std::expected<void, fnd::Error> CacheStorage::remove(const std::string& key) const {
    auto file = fileFor(key);
    if (!file) {
        return std::unexpected(std::move(file.error()));
    }
    if (!fileManager_->fileExists(*file)) {
        return {};
    }
    return fileManager_->removeItem(*file);
}

} // namespace brivant
