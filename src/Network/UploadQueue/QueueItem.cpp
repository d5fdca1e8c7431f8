/*
 * Turns a session snapshot and a task into stored bytes, so that an item holds no reference to
 * either object, and hands back the encoding error instead of an item when one of them cannot be
 * encoded.
 */
#include "Network/UploadQueue/QueueItem.h"

#include "Session/InMemorySession.h"

namespace brivant {

std::expected<QueueItem, fnd::Error> QueueItem::create(std::string name, const InMemorySession& session,
                                                       const QueueableTask& task, const fnd::JSONEncoder& encoder,
                                                       std::optional<std::string> account,
                                                       std::optional<fnd::Date> queuedAt) {
    auto sessionData = encodeQueueable(encoder, session);
    if (!sessionData) {
        return std::unexpected(std::move(sessionData.error()));
    }
    auto taskData = task.encode(encoder);
    if (!taskData) {
        return std::unexpected(std::move(taskData.error()));
    }
    QueueItem item;
    item.name_ = std::move(name);
    item.session_ = std::move(*sessionData);
    item.task_ = std::move(*taskData);
    item.taskType_ = task.type();
    item.account_ = std::move(account);
    item.queuedAt_ = queuedAt;
    return item;
}

std::expected<QueueItem, fnd::Error> QueueItem::replacingTask(const QueueableTask& task,
                                                              const fnd::JSONEncoder& encoder) const {
    auto taskData = task.encode(encoder);
    if (!taskData) {
        return std::unexpected(std::move(taskData.error()));
    }
    // The copy keeps the name, session, account and queue time, so the item's file, request key
    // and age stay as they were. The kind has to change with the bytes, since loading picks the
    // task's reader by it.
    QueueItem item = *this;
    item.task_ = std::move(*taskData);
    item.taskType_ = task.type();
    return item;
}

} // namespace brivant
