/*
 * Builds a session around a stored snapshot, with an empty provider table.
 */
#include "Network/UploadQueue/SnapshotSession.h"

namespace brivant {

// The base is initialised before snapshot_, so the getters read the parameter before it is moved
// from.
SnapshotSession::SnapshotSession(InMemorySession snapshot)
    : Session(ProviderTable{}, snapshot.fileManager(), snapshot.valueFormatter(), snapshot.urlFormatter(),
              snapshot.environment(), snapshot.preferredLanguage()),
      snapshot_(std::move(snapshot)) {}

} // namespace brivant
