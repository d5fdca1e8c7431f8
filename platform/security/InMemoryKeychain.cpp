/*
 * Keeps items in a map guarded by one mutex, which each operation holds from lookup to result,
 * giving the same statuses for duplicate and missing items as the file store.
 */
#include "security/InMemoryKeychain.h"

namespace sec {

OSStatus InMemoryKeychain::add(const KeychainItemID& id, const fnd::Data& value) {
    std::lock_guard lock(mutex_);
    // try_emplace leaves an existing value untouched and reports false.
    return items_.try_emplace(id, value).second ? KeychainStatus::success : KeychainStatus::duplicateItem;
}

std::expected<fnd::Data, OSStatus> InMemoryKeychain::copy(const KeychainItemID& id) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(id);
    if (it == items_.end()) {
        return std::unexpected(KeychainStatus::itemNotFound);
    }
    // The value is copied out before the lock is released.
    return it->second;
}

OSStatus InMemoryKeychain::update(const KeychainItemID& id, const fnd::Data& value) {
    std::lock_guard lock(mutex_);
    auto it = items_.find(id);
    if (it == items_.end()) {
        return KeychainStatus::itemNotFound;
    }
    it->second = value;
    return KeychainStatus::success;
}

OSStatus InMemoryKeychain::remove(const KeychainItemID& id) {
    std::lock_guard lock(mutex_);
    // Keys are unique, so erase returns 0 or 1.
    return items_.erase(id) == 1 ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

} // namespace sec
