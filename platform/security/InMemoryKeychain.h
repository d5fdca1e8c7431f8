#pragma once

#include "security/Keychain.h"

#include <map>
#include <mutex>

namespace sec {

// A keychain that lives as long as the object; for tests.
class InMemoryKeychain : public Keychain {
public:
    OSStatus add(const KeychainItemID& id, const fnd::Data& value) override;
    std::expected<fnd::Data, OSStatus> copy(const KeychainItemID& id) const override;
    OSStatus update(const KeychainItemID& id, const fnd::Data& value) override;
    OSStatus remove(const KeychainItemID& id) override;

private:
    mutable std::mutex mutex_;
    std::map<KeychainItemID, fnd::Data> items_;
};

} // namespace sec
