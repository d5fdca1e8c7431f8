#pragma once

#include "foundation/Data.h"

#include <compare>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace sec {

// The platform's numeric result codes of keychain calls.
using OSStatus = std::int32_t;
namespace KeychainStatus {
inline constexpr OSStatus success = 0;
inline constexpr OSStatus io = -36;
inline constexpr OSStatus param = -50;
inline constexpr OSStatus duplicateItem = -25299;
inline constexpr OSStatus itemNotFound = -25300;
inline constexpr OSStatus decode = -26275;
} // namespace KeychainStatus

enum class KeychainItemClass { genericPassword, key };

// What names one item: a generic password by service and account, a private key by its application label.
struct KeychainItemID {
    KeychainItemClass itemClass = KeychainItemClass::genericPassword;
    std::string service;
    std::string account;

    static KeychainItemID genericPassword(std::string service, std::string account = {});
    // Keys are elliptic-curve private keys kept as their X9.63 bytes.
    static KeychainItemID key(std::string applicationLabel);

    auto operator<=>(const KeychainItemID&) const = default;
};

// The keychain stand-in: items of bytes, added, read, replaced and deleted with the platform's statuses.
class Keychain {
public:
    virtual ~Keychain() = default;

    // duplicateItem when the item exists; the stored value stays as it was.
    virtual OSStatus add(const KeychainItemID& id, const fnd::Data& value) = 0;
    virtual std::expected<fnd::Data, OSStatus> copy(const KeychainItemID& id) const = 0;
    // Replaces the value of an existing item whole; itemNotFound when there is none.
    virtual OSStatus update(const KeychainItemID& id, const fnd::Data& value) = 0;
    // itemNotFound when there is none.
    virtual OSStatus remove(const KeychainItemID& id) = 0;

    // The process-wide keychain: a file store in the current app container until a host or a test sets another;
    // nullptr restores the default.
    static std::shared_ptr<Keychain> shared();
    static void setShared(std::shared_ptr<Keychain> keychain);
};

} // namespace sec
