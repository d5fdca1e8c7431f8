#pragma once

#include "Network/AsyncTask.h"
#include "Network/QueueableTask.h"
#include "Network/UploadQueue/QueueItem.h"
#include "Session/InMemorySession.h"
#include "foundation/Coding.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

class ContentProvider;

// Reads a stored task of one type back; the decoder's error passes through.
using QueueableTaskDecoder = std::function<std::expected<std::shared_ptr<const AsyncTask>, fnd::Error>(
    const fnd::JSONDecoder&, const fnd::Data&)>;

template <QueueableTaskType T>
requires std::derived_from<T, AsyncTask> QueueableTaskDecoder queueableTaskDecoder() {
    return [](const fnd::JSONDecoder& decoder,
              const fnd::Data& data) -> std::expected<std::shared_ptr<const AsyncTask>, fnd::Error> {
        auto task = T::decode(decoder, data);
        if (!task) {
            return std::unexpected(std::move(task.error()));
        }
        return std::make_shared<const T>(std::move(*task));
    };
}

// The stored uploads: one file "<name>.backup" per item in the hidden directory ".queue" of the documents directory.
// Files are written whole or not at all (a temporary file renamed over the target), mode 0600 in a 0700 directory,
// and a stored task never carries its credential: the sender reads it again. Not locked: one thread at a time.
class QueueRepository {
public:
    enum class Exceptions { unableToFetchStorage, unableToSaveItem };
    // Domain "BrivantCore.QueueRepository.Exceptions", the case's position as code, the case's description.
    static fnd::Error toError(Exceptions exception);

    using Path = std::filesystem::path;
    // The type that reads a stored task kind back.
    using TaskMapper = std::function<QueueableTaskDecoder(const std::string& taskType)>;

    struct LoadedItem {
        std::shared_ptr<const AsyncTask> task;
        InMemorySession session;
        // The item's name (a UUID text) and the account that queued it; see QueueItem.
        std::string name;
        std::optional<std::string> account;
        // When the item was first stored; for an item that does not say, when its file was last written.
        fnd::Date queuedAt;
    };

    explicit QueueRepository(std::shared_ptr<fnd::FileManager> fileManager);

    const std::shared_ptr<fnd::FileManager>& fileManager() const { return fileManager_; }
    const fnd::JSONEncoder& encoder() const { return encoder_; }
    const fnd::JSONDecoder& decoder() const { return decoder_; }
    // The item files this repository knows of: what the last reload listed and what was stored since.
    const std::vector<Path>& queueItems() const { return queueItems_; }

    std::optional<Path> documentsDirectory() const;
    // Created when missing; a plain file in its place is replaced by the directory.
    std::expected<Path, fnd::Error> queueDirectory();
    // The file written; an existing file of the same name is replaced in one step.
    std::expected<Path, fnd::Error> saveQueueItem(const QueueItem& item);
    // Stores the task with a snapshot of the session (a live session is snapshotted, a snapshot kept as it is) and
    // answers the file written. The item is named `name` (a new UUID when none: the key its requests carry), owned
    // by `account` and stamped with the time now. Nothing is stored, and no error reported, for a task that cannot
    // be stored or a session of another kind.
    std::expected<std::optional<Path>, fnd::Error> enqueueTask(const AsyncTask& task, const ContentProvider& session,
                                                               std::optional<std::string> account = std::nullopt,
                                                               std::optional<std::string> name = std::nullopt);
    // Puts another task into a stored item, in one step: the item keeps its name, snapshot and account.
    std::expected<void, fnd::Error> replaceTask(const Path& item, const QueueableTask& task);
    // The ".backup" files of the directory, in the order listed; on failure the list stays as it was. The first
    // reload also deletes the temporary files that a process killed while writing an item left behind.
    std::expected<void, fnd::Error> reloadQueueItems();
    // Never changes the file or the list.
    std::expected<LoadedItem, fnd::Error> loadQueueItem(const Path& item, const TaskMapper& mapper);
    // Deletes the item file, then the snapshot's files that no other stored item lists (unless `keepFiles`), and
    // forgets the item. An item whose file is already gone is only forgotten. Only regular files that lie, by their
    // canonical path, in the container's temporary, documents or caches directory (and not in the queue's own) are
    // deleted; any other path a snapshot names is left alone and logged.
    std::expected<void, fnd::Error> removeQueueItem(const Path& item, const InMemorySession& session,
                                                    bool keepFiles = false);

private:
    std::vector<std::string> filesListedByOtherItems(const Path& item);
    bool mayDelete(const std::string& path);
    static bool isStaleTemporary(const std::string& name);
    void forget(const Path& item);

    std::shared_ptr<fnd::FileManager> fileManager_;
    fnd::JSONEncoder encoder_;
    fnd::JSONDecoder decoder_;
    std::vector<Path> queueItems_;
    // The file paths each item's snapshot lists, as far as read or written by this repository.
    std::map<std::string, std::vector<std::string>> attachedFiles_;
    bool reloaded_ = false;
};

} // namespace brivant
