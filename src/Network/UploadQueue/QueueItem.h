#pragma once

#include "Network/QueueableTask.h"
#include "foundation/Coding.h"
#include "foundation/Data.h"
#include "foundation/Date.h"
#include "foundation/Error.h"

#include <expected>
#include <optional>
#include <string>
#include <tuple>

namespace brivant {

class InMemorySession;

// One stored upload: the task's JSON and the JSON of the session snapshot it reads, under the item's name (also the
// base name of its file and the key of its requests). Written as {"name", "session", "taskType", "task", "account",
// "queuedAt"}, the bytes as Base64 text; the first four are required when read. "account" names the account that
// queued the item (see Network/AccountIdentity.h; empty when no one was signed in), "queuedAt" when it was first
// stored; items written before these existed have neither.
class QueueItem {
public:
    QueueItem() = default;

    // The snapshot and the task encoded with the encoder; the first failure is the answer.
    static std::expected<QueueItem, fnd::Error> create(std::string name, const InMemorySession& session,
                                                       const QueueableTask& task, const fnd::JSONEncoder& encoder,
                                                       std::optional<std::string> account = std::nullopt,
                                                       std::optional<fnd::Date> queuedAt = std::nullopt);

    const std::string& name() const { return name_; }
    const fnd::Data& session() const { return session_; }
    const std::string& taskType() const { return taskType_; }
    const fnd::Data& task() const { return task_; }
    const std::optional<std::string>& account() const { return account_; }
    const std::optional<fnd::Date>& queuedAt() const { return queuedAt_; }

    // The same item with another task in it.
    std::expected<QueueItem, fnd::Error> replacingTask(const QueueableTask& task,
                                                       const fnd::JSONEncoder& encoder) const;

    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("name", &QueueItem::name_),         fnd::field("session", &QueueItem::session_),
                          fnd::field("taskType", &QueueItem::taskType_), fnd::field("task", &QueueItem::task_),
                          fnd::field("account", &QueueItem::account_),   fnd::field("queuedAt", &QueueItem::queuedAt_)};
    }

private:
    std::string name_;
    fnd::Data session_;
    std::string taskType_;
    fnd::Data task_;
    std::optional<std::string> account_;
    std::optional<fnd::Date> queuedAt_;
};

} // namespace brivant
