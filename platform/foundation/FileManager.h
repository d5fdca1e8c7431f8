#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fnd {

// Data protection levels. The device has no lock here, so every level other than none means the same thing:
// the file is mode 0600 and its directory 0700.
enum class FileProtection { none, completeUntilFirstUserAuthentication, completeUnlessOpen, complete };

// File errors as the platform reports them: domain "NSCocoaErrorDomain", the POSIX error as the underlying error.
namespace FileError {
inline constexpr std::string_view domain = CocoaError::domain;
inline constexpr std::string_view posixDomain = "NSPOSIXErrorDomain";
inline constexpr std::string_view filePathKey = "NSFilePath";
enum Code : long {
    noSuchFile = 4,
    readUnknown = 256,
    readNoPermission = 257,
    readNoSuchFile = 260,
    writeUnknown = 512,
    writeNoPermission = 513,
    writeFileExists = 516,
    writeOutOfSpace = 640,
    writeVolumeReadOnly = 642,
};
// The error for a failed reading or writing system call on a path, from its errno.
Error fromErrno(int errorNumber, const std::filesystem::path& path, bool writing);
} // namespace FileError

// The platform file manager over an app container: a root directory holding Documents, Library (with Caches)
// and tmp, as a phone app's sandbox does. The host app sets the process's container root; tests use a fresh
// temporary one. Operations are virtual so that a host may put a manager of its own in the shared place.
class FileManager {
public:
    using Path = std::filesystem::path;

    explicit FileManager(Path containerRoot);
    virtual ~FileManager() = default;
    static std::shared_ptr<FileManager> create(Path containerRoot);

    // The process's container root: what the host set, else the standard one.
    static Path containerRoot();
    // "$XDG_DATA_HOME/brivant/<identifier>" (or "~/.local/share/brivant/<identifier>"), the identifier the main
    // bundle's; without one, the folder "brivant" itself.
    static Path standardContainerRoot();
    // Replaces the root; the default manager follows it from then on.
    static void setContainerRoot(Path root);
    // The platform's default manager, over the current container root.
    static std::shared_ptr<FileManager> defaultManager();
    // The settable process-wide manager through which the framework writes files; the default manager until set.
    // Setting nullptr returns it to the default manager.
    static std::shared_ptr<FileManager> shared();
    static void setShared(std::shared_ptr<FileManager> manager);

    // The container's directories, created (mode 0700) when missing.
    const Path& homeDirectory() const { return root_; }
    Path documentsDirectory() const;
    Path libraryDirectory() const;
    Path cachesDirectory() const;
    Path temporaryDirectory() const;

    virtual bool fileExists(const Path& path, bool* isDirectory = nullptr) const;
    virtual std::optional<Data> contents(const Path& path) const;
    // Writes atomically: a temporary file beside the target is filled and renamed over it, so a failure leaves the
    // old file whole and a reader sees the old file or the new one. On return the content and the name are on the
    // device. A protected file gets mode 0600, and its directory 0700 when it lies in the container.
    virtual std::expected<void, Error> createFile(const Path& path, const Data& contents,
                                                  FileProtection protection = FileProtection::none);
    virtual std::expected<void, Error> createDirectory(const Path& path, bool withIntermediateDirectories,
                                                       FileProtection protection = FileProtection::none);
    // Removes a file, or a directory with everything in it.
    virtual std::expected<void, Error> removeItem(const Path& path);
    // Both fail with writeFileExists when the destination exists.
    virtual std::expected<void, Error> moveItem(const Path& from, const Path& to);
    virtual std::expected<void, Error> copyItem(const Path& from, const Path& to);
    // Puts the file at `replacement` in the place of `original` in one step, once its content is on the device:
    // readers see the old file or the new one, never a part. The replacement's name is gone afterwards. Both lie on
    // one file system (the replacement is made beside the original); a missing original is no error.
    virtual std::expected<void, Error> replaceItem(const Path& original, const Path& replacement);
    // The names of the directory's entries, sorted.
    virtual std::expected<std::vector<std::string>, Error> contentsOfDirectory(const Path& path) const;

private:
    Path containerDirectory(const Path& relative) const;
    void tightenDirectory(const Path& directory) const;

    Path root_;
};

} // namespace fnd
