#pragma once

#include "Session/InMemorySession.h"
#include "Session/Session.h"

#include <memory>

namespace brivant {

// A stored snapshot in the shape task services take: URLs, values and files come from the snapshot, and the
// snapshot's active server is the origin that may receive the session token.
class SnapshotSession final : public Session {
public:
    explicit SnapshotSession(InMemorySession snapshot);

    const InMemorySession& snapshot() const { return snapshot_; }
    std::shared_ptr<Session> copyForChild() const override { return std::make_shared<SnapshotSession>(snapshot_); }

    std::optional<fnd::URL> resolveURL(std::string_view text) const override { return snapshot_.resolveURL(text); }
    std::string resolveValue(std::string_view text) const override { return snapshot_.resolveValue(text); }
    std::optional<FileInformation> fetchFilesWithKey(std::string_view key) const override {
        return snapshot_.fetchFilesWithKey(key);
    }

private:
    InMemorySession snapshot_;
};

} // namespace brivant
