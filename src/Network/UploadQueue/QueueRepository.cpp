/*
 * Keeps uploads as one encoded file per item in a ".queue" folder under the documents directory.
 * Enqueuing settles on a session snapshot, encodes it with the task into a QueueItem and writes
 * that; loading takes the same path backwards. queueItems_ lists the known item files, and
 * attachedFiles_ remembers which files an item's snapshot names, so that removing one item can
 * spare files another still needs. Both go by the item's path. They are changed without a lock, so
 * calls on one object must not overlap.
 */
#include "Network/UploadQueue/QueueRepository.h"

#include "Network/ResultsUploadTask.h"
#include "Network/UploadQueue/SnapshotSession.h"
#include "Session/Session.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/UUID.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string_view>
#include <utility>

namespace brivant {
namespace {

// Saving appends this, while reloading and filesListedByOtherItems select by it, so a changed
// value would hide items already on disk. isStaleTemporary spells the same text out in its own
// infix.
constexpr std::string_view itemExtension = ".backup";

std::vector<std::string> filePaths(const InMemorySession& session) {
    std::vector<std::string> paths;
    for (const auto& file : session.fetchFiles()) {
        paths.push_back(file.fileURL.path());
    }
    return paths;
}

// The stored form of a task: without its credential, which is read again when the item is sent.
std::optional<ResultsUploadTask> withoutCredential(const AsyncTask& task) {
    // No value means the task can be stored as it stands: it is of another kind, or a results
    // upload that carries no credential.
    auto* results = dynamic_cast<const ResultsUploadTask*>(&task);
    if (!results || !results->credential()) {
        return std::nullopt;
    }
    return ResultsUploadTask(results->input(), results->requestPropertyIdentifiers(), std::nullopt,
                             results->queueNetworkUploads());
}

// Stands in for the queue time of items stored without one. When the file's time cannot be read
// the answer is now, so such an item counts as just queued rather than as old.
fnd::Date lastWritten(const std::filesystem::path& file) {
    std::error_code ec;
    auto written = std::filesystem::last_write_time(file, ec);
    if (ec) {
        return fnd::Date::now();
    }
    auto system = std::chrono::file_clock::to_sys(written);
    return fnd::Date::fromTimeIntervalSince1970(std::chrono::duration<double>(system.time_since_epoch()).count());
}

// A name that stays one entry of the queue directory.
bool isSafeName(const std::string& name) {
    // The separator matters most: "../x" would become .queue/../x.backup, a file in the documents
    // directory itself.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

fnd::Error QueueRepository::toError(Exceptions exception) {
    std::string description = exception == Exceptions::unableToFetchStorage ? "Unable to access files on device storage"
                                                                            : "Unable to store new item file";
    return fnd::errorFromEnumeration("QueueRepository.Exceptions", static_cast<long>(exception), description);
}

QueueRepository::QueueRepository(std::shared_ptr<fnd::FileManager> fileManager)
    : fileManager_(std::move(fileManager)) {}

std::optional<QueueRepository::Path> QueueRepository::documentsDirectory() const {
    if (!fileManager_) {
        return std::nullopt;
    }
    Path documents = fileManager_->documentsDirectory();
    // An empty path counts as no directory; otherwise ".queue" would be resolved against the
    // working directory.
    return documents.empty() ? std::nullopt : std::optional<Path>(std::move(documents));
}

std::expected<QueueRepository::Path, fnd::Error> QueueRepository::queueDirectory() {
    auto documents = documentsDirectory();
    if (!documents) {
        return std::unexpected(toError(Exceptions::unableToFetchStorage));
    }
    Path directory = *documents / ".queue";
    bool isDirectory = false;
    if (fileManager_->fileExists(directory, &isDirectory)) {
        if (isDirectory) {
            return directory;
        }
        // A directory cannot be created while something else holds its name, so whatever is there
        // is deleted first.
        if (auto removed = fileManager_->removeItem(directory); !removed) {
            return std::unexpected(std::move(removed.error()));
        }
    }
    if (auto created = fileManager_->createDirectory(directory, true, fnd::FileProtection::complete); !created) {
        return std::unexpected(std::move(created.error()));
    }
    return directory;
}

std::expected<QueueRepository::Path, fnd::Error> QueueRepository::saveQueueItem(const QueueItem& item) {
    auto data = encoder_.encode(item);
    if (!data) {
        return std::unexpected(data.error().toError());
    }
    auto directory = queueDirectory();
    if (!directory) {
        return std::unexpected(std::move(directory.error()));
    }
    if (!isSafeName(item.name())) {
        return std::unexpected(toError(Exceptions::unableToSaveItem));
    }
    Path file = *directory / (item.name() + std::string(itemExtension));
    // The temporary file is renamed over an existing item, so the old one stays whole until the new one is.
    if (!fileManager_->createFile(file, *data, fnd::FileProtection::complete)) {
        return std::unexpected(toError(Exceptions::unableToSaveItem));
    }
    return file;
}

// Stores the task with a snapshot of the session and returns the item's file. Success without a
// path means nothing was stored because the task or the session is of a kind that cannot be
// queued, so callers have to tell that apart from an error. A given name is used as it is and
// overwrites an item already stored under it; without one a new UUID is the name.
std::expected<std::optional<QueueRepository::Path>, fnd::Error>
QueueRepository::enqueueTask(const AsyncTask& task, const ContentProvider& session, std::optional<std::string> account,
                             std::optional<std::string> name) {
    auto* queueable = dynamic_cast<const QueueableTask*>(&task);
    if (!queueable) {
        return std::nullopt;
    }
    std::optional<InMemorySession> made;
    const InMemorySession* snapshot = nullptr;
    // An existing snapshot is used in place. A live session has one taken, which `made` has to
    // keep alive because `snapshot` points into it.
    if (auto* stored = dynamic_cast<const SnapshotSession*>(&session)) {
        snapshot = &stored->snapshot();
    } else if (auto* live = dynamic_cast<const Session*>(&session)) {
        auto taken = live->makeInMemorySnapshot();
        if (!taken) {
            return std::unexpected(std::move(taken.error()));
        }
        made.emplace(std::move(*taken));
        snapshot = &*made;
    } else if (auto* given = dynamic_cast<const InMemorySession*>(&session)) {
        snapshot = given;
    } else {
        return std::nullopt;
    }

    auto stripped = withoutCredential(task);
    // This refers into `stripped` or to the caller's task without a copy, so `stripped` has to
    // live until the item is encoded.
    const QueueableTask& storedTask = stripped ? *stripped : *queueable;
    auto item = QueueItem::create(name ? std::move(*name) : fnd::UUID().uuidString(), *snapshot, storedTask, encoder_,
                                  std::move(account), fnd::Date::now());
    if (!item) {
        return std::unexpected(std::move(item.error()));
    }
    auto file = saveQueueItem(*item);
    if (!file) {
        return std::unexpected(std::move(file.error()));
    }
    queueItems_.push_back(*file);
    attachedFiles_[file->string()] = filePaths(*snapshot);
    return *file;
}

std::expected<void, fnd::Error> QueueRepository::replaceTask(const Path& item, const QueueableTask& task) {
    auto contents = fileManager_ ? fileManager_->contents(item) : std::nullopt;
    if (!contents) {
        return std::unexpected(toError(Exceptions::unableToFetchStorage));
    }
    auto decoded = decoder_.decode<QueueItem>(*contents);
    if (!decoded) {
        return std::unexpected(decoded.error().toError());
    }
    auto replaced = decoded->replacingTask(task, encoder_);
    if (!replaced) {
        return std::unexpected(std::move(replaced.error()));
    }
    // Saving derives the path from the stored name and not from `item`. If A.backup held the name
    // B, it would write B.backup and leave the old task in A.backup, so the two have to agree.
    if (item != queueDirectory().value_or(Path()) / (replaced->name() + std::string(itemExtension))) {
        return std::unexpected(toError(Exceptions::unableToSaveItem));
    }
    auto saved = saveQueueItem(*replaced);
    if (!saved) {
        return std::unexpected(std::move(saved.error()));
    }
    return {};
}

bool QueueRepository::isStaleTemporary(const std::string& name) {
    // The file manager writes an item as ".<name>.backup.XXXXXX" and renames it; a kill in between leaves that.
    constexpr std::string_view infix = ".backup.";
    constexpr std::size_t suffix = 6;
    // The shortest match has a name of one character: ".a.backup.Xy12Zq" is 16 long, more than 1 +
    // 8 + 6 = 15, and its infix is looked for at 16 - 6 - 8 = 2.
    return name.size() > 1 + infix.size() + suffix && name.front() == '.' &&
           std::string_view(name).substr(name.size() - suffix - infix.size(), infix.size()) == infix;
}

// Replaces queueItems_ with what the directory holds, in the order it is listed; on failure the
// former list stays. The sweep is marked as done after the listing succeeded, so a reload that
// fails before that leaves it to the next one.
std::expected<void, fnd::Error> QueueRepository::reloadQueueItems() {
    auto directory = queueDirectory();
    if (!directory) {
        return std::unexpected(std::move(directory.error()));
    }
    auto names = fileManager_->contentsOfDirectory(*directory);
    if (!names) {
        return std::unexpected(std::move(names.error()));
    }
    // One listing serves both: the first reload also deletes what killed writes left.
    bool sweep = !std::exchange(reloaded_, true);
    std::vector<Path> items;
    for (const auto& name : *names) {
        Path file = *directory / name;
        if (sweep && isStaleTemporary(name)) {
            (void)fileManager_->removeItem(file);
        } else if (file.extension() == itemExtension) {
            items.push_back(std::move(file));
        }
    }
    queueItems_ = std::move(items);
    return {};
}

std::expected<QueueRepository::LoadedItem, fnd::Error> QueueRepository::loadQueueItem(const Path& item,
                                                                                      const TaskMapper& mapper) {
    auto contents = fileManager_ ? fileManager_->contents(item) : std::nullopt;
    if (!contents) {
        return std::unexpected(toError(Exceptions::unableToFetchStorage));
    }
    auto decoded = decoder_.decode<QueueItem>(*contents);
    if (!decoded) {
        return std::unexpected(decoded.error().toError());
    }
    auto readTask = mapper(decoded->taskType());
    if (!readTask) {
        // The mapper gave no reader for this task kind. The item's file stays on disk.
        return std::unexpected(toError(Exceptions::unableToFetchStorage));
    }
    auto task = readTask(decoder_, decoded->task());
    if (!task) {
        return std::unexpected(std::move(task.error()));
    }
    auto session = decoder_.decode<InMemorySession>(decoded->session());
    if (!session) {
        return std::unexpected(session.error().toError());
    }
    attachedFiles_[item.string()] = filePaths(*session);
    auto queuedAt = decoded->queuedAt() ? *decoded->queuedAt() : lastWritten(item);
    return LoadedItem{std::move(*task), std::move(*session), decoded->name(), decoded->account(), queuedAt};
}

// Deletes the item's file first and its attached files after it, so a stop in between leaves spare
// files and not an item whose files are gone. If the item's file is already missing, just the
// entries in memory are dropped and the attached files are left alone.
std::expected<void, fnd::Error> QueueRepository::removeQueueItem(const Path& item, const InMemorySession& session,
                                                                 bool keepFiles) {
    if (!fileManager_->fileExists(item)) {
        forget(item);
        return {};
    }
    if (auto removed = fileManager_->removeItem(item); !removed) {
        return std::unexpected(std::move(removed.error()));
    }
    if (!keepFiles) {
        // Another stored item (a follow-up upload, an item made from the same snapshot) may still need a file.
        auto needed = filesListedByOtherItems(item);
        // Paths are compared as text. If two items list /tmp/a.jpg, removing the first keeps the
        // file; when the second is removed no other item lists it, so it can go.
        std::set<std::string> kept(needed.begin(), needed.end());
        for (const auto& file : session.fetchFiles()) {
            std::string path = file.fileURL.path();
            if (kept.contains(path) || !fileManager_->fileExists(path)) {
                continue;
            }
            // A refused file does not stop the removal: it stays where it is and the loop goes on.
            if (!mayDelete(path)) {
                fnd::DiagnosticsLog::write(fnd::LogLevel::error,
                                           "Not deleting " + path + ": it is no file of the app's own folders");
                continue;
            }
            if (auto removed = fileManager_->removeItem(path); !removed) {
                return std::unexpected(std::move(removed.error()));
            }
        }
    }
    forget(item);
    return {};
}

// Goes by the directory and not by queueItems_, so items on disk that this object has not listed
// yet count too. Paths come from attachedFiles_, and a missing entry is filled by loading the
// item.
std::vector<std::string> QueueRepository::filesListedByOtherItems(const Path& item) {
    std::vector<std::string> listed;
    auto directory = queueDirectory();
    auto names = directory ? fileManager_->contentsOfDirectory(*directory)
                           : std::expected<std::vector<std::string>, fnd::Error>(std::vector<std::string>{});
    if (!names) {
        return listed;
    }
    for (const auto& name : *names) {
        Path other = *directory / name;
        if (other.extension() != itemExtension || other == item) {
            continue;
        }
        auto known = attachedFiles_.find(other.string());
        if (known == attachedFiles_.end()) {
            // Only the snapshot matters here: any task type will do.
            auto loaded = loadQueueItem(other, [](const std::string&) {
                return QueueableTaskDecoder(
                    [](const fnd::JSONDecoder&,
                       const fnd::Data&) -> std::expected<std::shared_ptr<const AsyncTask>, fnd::Error> {
                        return std::shared_ptr<const AsyncTask>();
                    });
            });
            if (!loaded) {
                continue;
            }
            // A successful load has just recorded the paths, so this lookup finds them. The loaded
            // item itself, with its null task, is dropped.
            known = attachedFiles_.find(other.string());
        }
        listed.insert(listed.end(), known->second.begin(), known->second.end());
    }
    return listed;
}

bool QueueRepository::mayDelete(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link is refused here, as are directories and
    // missing files.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
        return false;
    }
    Path file = std::filesystem::canonical(path, ec);
    if (ec) {
        return false;
    }
    auto inside = [&](const Path& directory) {
        std::error_code failed;
        Path root = std::filesystem::canonical(directory, failed);
        if (failed || root.empty()) {
            return false;
        }
        // Compared component by component and not as text: /a/b does not contain /a/bc/f, because
        // "b" and "bc" differ. Something of the file's path has to be left over, so a directory is
        // not inside itself.
        auto [rootEnd, fileEnd] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        return rootEnd == root.end() && fileEnd != file.end();
    };
    // The queue directory lies within the documents directory, so it is ruled out before the
    // allowed folders are tried; otherwise a snapshot that lists an item's file could get that
    // item deleted.
    if (auto queue = queueDirectory(); queue && inside(*queue)) {
        return false;
    }
    return inside(fileManager_->temporaryDirectory()) || inside(fileManager_->documentsDirectory()) ||
           inside(fileManager_->cachesDirectory());
}

void QueueRepository::forget(const Path& item) {
    // Both removals match the path's text, so `item` has to be spelled as it was when it was
    // enqueued, listed or loaded.
    std::erase_if(queueItems_, [&](const Path& known) { return known.string() == item.string(); });
    attachedFiles_.erase(item.string());
}

} // namespace brivant
