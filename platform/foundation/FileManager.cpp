#include "foundation/FileManager.h"

#include "foundation/Bundle.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fnd {
namespace fs = std::filesystem;

namespace FileError {
Error fromErrno(int errorNumber, const fs::path& path, bool writing) {
    long code = writing ? writeUnknown : readUnknown;
    std::string reason;
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
        code = writing ? noSuchFile : readNoSuchFile;
        reason = " because there is no such file";
        break;
    case EACCES:
    case EPERM:
        code = writing ? writeNoPermission : readNoPermission;
        reason = " because you don\u2019t have permission";
        break;
    case EEXIST:
    case ENOTEMPTY:
        code = writeFileExists;
        reason = " because an item with the same name already exists";
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        code = writeOutOfSpace;
        reason = " because there isn\u2019t enough space";
        break;
    case EROFS:
        code = writeVolumeReadOnly;
        reason = " because the volume is read only";
        break;
    default:
        break;
    }
    std::string description = fmt::format("The file \u201c{}\u201d couldn\u2019t be {}{}.", path.filename().string(),
                                          writing ? "saved" : "opened", reason);
    Error underlying(std::string(posixDomain), errorNumber,
                     {{std::string(Error::localizedDescriptionKey), std::strerror(errorNumber)}});
    return Error(std::string(domain), code,
                 {{std::string(Error::localizedDescriptionKey), std::move(description)},
                  {std::string(filePathKey), path.string()}},
                 std::make_shared<const Error>(std::move(underlying)));
}
} // namespace FileError

namespace {
constexpr mode_t privateDirectoryMode = 0700;
constexpr mode_t privateFileMode = 0600;
constexpr mode_t plainDirectoryMode = 0777; // narrowed by the umask
constexpr mode_t plainFileMode = 0644;

bool isProtected(FileProtection protection) {
    return protection != FileProtection::none;
}

std::unexpected<Error> failure(int errorNumber, const fs::path& path, bool writing) {
    return std::unexpected(FileError::fromErrno(errorNumber, path, writing));
}

std::expected<void, Error> outcome(const std::error_code& ec, const fs::path& written) {
    if (ec) {
        return failure(ec.value(), written, true);
    }
    return {};
}

// Creates the missing directories of the path with the mode; existing ones are left alone.
int makeDirectories(const fs::path& path, mode_t mode) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return 0;
    }
    fs::path partial;
    for (const auto& component : path) {
        partial /= component;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno;
    }
    return S_ISDIR(info.st_mode) ? 0 : EEXIST;
}

bool itemExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Copying and moving need a source and never replace a destination.
std::expected<void, Error> canTransfer(const fs::path& from, const fs::path& to) {
    if (!itemExists(from)) {
        return failure(ENOENT, from, false);
    }
    if (itemExists(to)) {
        return failure(EEXIST, to, true);
    }
    return {};
}

// createFile's temporaries are named ".<name>.XXXXXX", the last six letters or digits chosen by mkstemp.
bool isWriteTemporary(const std::string& name) {
    if (name.size() < 9 || name.front() != '.' || name[name.size() - 7] != '.') {
        return false;
    }
    return std::all_of(name.end() - 6, name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Far longer than a write takes: a temporary untouched this long was left by a write that never ended, in this
// process or another, and a younger one may belong to a write still going on elsewhere.
constexpr auto staleTemporaryAge = std::chrono::minutes(10);

// Removes the stale temporaries of interrupted writes from the directory, once per directory and process: the
// first write into it pays for the scan, later ones find it clean.
void sweepStaleTemporaries(const fs::path& directory) {
    static std::mutex mutex;
    static std::set<fs::path> swept;
    std::error_code ec;
    fs::path key = fs::absolute(directory, ec).lexically_normal();
    std::lock_guard lock(mutex);
    if (!swept.insert(ec ? directory : key).second) {
        return;
    }
    auto oldest = fs::file_time_type::clock::now() - staleTemporaryAge;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (isWriteTemporary(it->path().filename().string()) && it->is_regular_file(entryError) &&
            it->last_write_time(entryError) < oldest && !entryError) {
            fs::remove(it->path(), entryError);
        }
    }
}

bool writeAll(int fd, const Data& contents) {
    const std::uint8_t* next = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void syncDirectory(const fs::path& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether flushing a file also makes lasting the names it was given before: true of the journaling file systems
// whose journal is written in order (a file's flush commits every earlier change to its directory) and of those
// that log a new file's name with it. Elsewhere the directory is flushed too.
bool namesLastWithTheirFile(const fs::path& directory) {
    constexpr decltype(statfs::f_type) ext4 = 0xEF53;
    constexpr decltype(statfs::f_type) xfs = 0x58465342;
    constexpr decltype(statfs::f_type) btrfs = 0x9123683E;
    struct statfs info {};
    if (::statfs(directory.c_str(), &info) != 0) {
        return false;
    }
    return info.f_type == ext4 || info.f_type == xfs || info.f_type == btrfs;
}

struct Globals {
    std::mutex mutex;
    std::optional<fs::path> root;
    std::shared_ptr<FileManager> defaultManager;
    std::shared_ptr<FileManager> shared;
};

Globals& globals() {
    static Globals instance;
    return instance;
}

} // namespace

FileManager::FileManager(Path containerRoot) : root_(std::move(containerRoot)) {}

std::shared_ptr<FileManager> FileManager::create(Path containerRoot) {
    return std::make_shared<FileManager>(std::move(containerRoot));
}

FileManager::Path FileManager::standardContainerRoot() {
    fs::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && fs::path(data).is_absolute()) {
        base = fs::path(data) / "brivant";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = fs::path(home) / ".local" / "share" / "brivant";
    } else {
        base = fs::temp_directory_path() / "brivant";
    }
    // Apps share the base only when their bundle names none; an identifier that is no single name is not used.
    auto bundle = Bundle::main();
    auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
    fs::path name(identifier.value_or(""));
    if (identifier && !identifier->empty() && !name.has_parent_path() && !name.has_root_path() && name != "." &&
        name != "..") {
        return base / name;
    }
    return base;
}

FileManager::Path FileManager::containerRoot() {
    {
        auto& g = globals();
        std::lock_guard lock(g.mutex);
        if (g.root) {
            return *g.root;
        }
    }
    return standardContainerRoot();
}

void FileManager::setContainerRoot(Path root) {
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    g.root = root;
    g.defaultManager = create(std::move(root));
}

std::shared_ptr<FileManager> FileManager::defaultManager() {
    auto& g = globals();
    {
        std::lock_guard lock(g.mutex);
        if (g.defaultManager) {
            return g.defaultManager;
        }
    }
    // The standard root reads the main bundle: looked up outside the lock.
    auto standard = standardContainerRoot();
    std::lock_guard lock(g.mutex);
    if (!g.defaultManager) {
        g.defaultManager = create(g.root.value_or(standard));
    }
    return g.defaultManager;
}

std::shared_ptr<FileManager> FileManager::shared() {
    {
        auto& g = globals();
        std::lock_guard lock(g.mutex);
        if (g.shared) {
            return g.shared;
        }
    }
    return defaultManager();
}

void FileManager::setShared(std::shared_ptr<FileManager> manager) {
    auto& g = globals();
    std::lock_guard lock(g.mutex);
    g.shared = std::move(manager);
}

FileManager::Path FileManager::containerDirectory(const Path& relative) const {
    Path directory = relative.empty() ? root_ : root_ / relative;
    makeDirectories(directory, privateDirectoryMode);
    return directory;
}

FileManager::Path FileManager::documentsDirectory() const {
    return containerDirectory("Documents");
}
FileManager::Path FileManager::libraryDirectory() const {
    return containerDirectory("Library");
}
FileManager::Path FileManager::cachesDirectory() const {
    return containerDirectory(Path("Library") / "Caches");
}
FileManager::Path FileManager::temporaryDirectory() const {
    return containerDirectory("tmp");
}

void FileManager::tightenDirectory(const Path& directory) const {
    // Almost always private already: only a directory that is not needs its place checked.
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || (info.st_mode & 077) == 0) {
        return;
    }
    std::error_code ec;
    Path root = fs::weakly_canonical(root_, ec);
    Path target = fs::weakly_canonical(directory, ec);
    if (ec) {
        return;
    }
    auto [rootEnd, targetEnd] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end()) {
        return; // outside the container: not ours to change
    }
    ::chmod(target.c_str(), privateDirectoryMode);
}

bool FileManager::fileExists(const Path& path, bool* isDirectory) const {
    std::error_code ec;
    auto status = fs::status(path, ec);
    bool exists = !ec && fs::exists(status);
    if (isDirectory != nullptr) {
        *isDirectory = exists && fs::is_directory(status);
    }
    return exists;
}

std::optional<Data> FileManager::contents(const Path& path) const {
    // Not blocking: a pipe in the file's place is no file and opens at once.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<Data> data;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Read to the end, whatever the size said: the file may change while it is read.
        data.emplace(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t filled = 0;
        while (data) {
            if (filled == data->size()) {
                data->resize(data->size() * 2);
            }
            ssize_t got = ::read(fd, data->data() + filled, data->size() - filled);
            if (got > 0) {
                filled += static_cast<std::size_t>(got);
            } else if (got == 0) {
                data->resize(filled);
                break;
            } else if (errno != EINTR) {
                data.reset();
            }
        }
    }
    ::close(fd);
    return data;
}

std::expected<void, Error> FileManager::createFile(const Path& path, const Data& contents, FileProtection protection) {
    Path directory = path.has_parent_path() ? path.parent_path() : Path(".");
    sweepStaleTemporaries(directory);
    std::string temporary = (directory / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return failure(errno, path, true);
    }
    mode_t mode = isProtected(protection) ? privateFileMode : plainFileMode;
    bool written = writeAll(fd, contents) && ::fchmod(fd, mode) == 0;
    int errorNumber = errno;
    // A new name takes the whole file at once and then one flush carries both where the file system allows: the
    // device's flush is what a write costs. A file that is there already stays whole until the new one is flushed.
    bool named = written && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
    if (written && !named && errno != EEXIST && errno != EINVAL && errno != ENOSYS) {
        written = false;
        errorNumber = errno;
    }
    if (written && ::fsync(fd) != 0) {
        written = false;
        errorNumber = errno;
    }
    if (::close(fd) != 0 && written) {
        written = false;
        errorNumber = errno;
    }
    if (written && !named && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        errorNumber = errno;
    }
    if (!written) {
        // A new name whose flush failed goes too: the write is reported failed, so nothing of it may stay.
        ::unlink(named ? path.c_str() : temporary.c_str());
        return failure(errorNumber, path, true);
    }
    if (!named || !namesLastWithTheirFile(directory)) {
        syncDirectory(directory);
    }
    if (isProtected(protection)) {
        tightenDirectory(directory);
    }
    return {};
}

std::expected<void, Error> FileManager::createDirectory(const Path& path, bool withIntermediateDirectories,
                                                        FileProtection protection) {
    mode_t mode = isProtected(protection) ? privateDirectoryMode : plainDirectoryMode;
    if (withIntermediateDirectories) {
        if (int errorNumber = makeDirectories(path, mode); errorNumber != 0) {
            return failure(errorNumber, path, true);
        }
    } else if (::mkdir(path.c_str(), mode) != 0) {
        return failure(errno, path, true);
    }
    if (isProtected(protection)) {
        tightenDirectory(path);
    }
    return {};
}

std::expected<void, Error> FileManager::removeItem(const Path& path) {
    if (!itemExists(path)) {
        return failure(ENOENT, path, true);
    }
    std::error_code ec;
    fs::remove_all(path, ec);
    return outcome(ec, path);
}

std::expected<void, Error> FileManager::copyItem(const Path& from, const Path& to) {
    if (auto ready = canTransfer(from, to); !ready) {
        return ready;
    }
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return outcome(ec, to);
}

std::expected<void, Error> FileManager::moveItem(const Path& from, const Path& to) {
    if (auto ready = canTransfer(from, to); !ready) {
        return ready;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return {};
    }
    if (errno != EXDEV) {
        return failure(errno, to, true);
    }
    // Another file system: copy, then remove the original only once the copy is whole.
    if (auto copied = copyItem(from, to); !copied) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        return copied;
    }
    return removeItem(from);
}

std::expected<void, Error> FileManager::replaceItem(const Path& original, const Path& replacement) {
    if (!itemExists(replacement)) {
        return failure(ENOENT, replacement, false);
    }
    int fd = ::open(replacement.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return failure(errno, replacement, false);
    }
    int synced = ::fsync(fd);
    int errorNumber = errno;
    ::close(fd);
    if (synced != 0) {
        return failure(errorNumber, replacement, true);
    }
    if (::rename(replacement.c_str(), original.c_str()) != 0) {
        return failure(errno, original, true);
    }
    // The new name itself must survive a crash too.
    const Path directory = original.has_parent_path() ? original.parent_path() : Path(".");
    if (int dir = ::open(directory.c_str(), O_RDONLY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::expected<std::vector<std::string>, Error> FileManager::contentsOfDirectory(const Path& path) const {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    if (ec) {
        return failure(ec.value(), path, false);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace fnd
