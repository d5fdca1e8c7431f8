#pragma once

#include "Network/CredentialStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace brivant {

// What an upload queued while the token names no account records as its owner.
inline constexpr std::string_view kUnidentifiedAccount = "unidentified";

// A name for the account whose session token the store holds, safe to keep in the clear: a SHA-256 digest of the
// user stored at sign-in, else of the issuer and subject that a token in JSON Web Token form names. Never derived
// from the token text, which changes with every refresh of the same account's token. Empty when no token is
// stored (no one is signed in); kUnidentifiedAccount when a token is stored but names no account.
std::string accountIdentity(CredentialStoreProtocol& store);

// Whether an upload queued by `owner` may be sent while `current` is signed in: only under the same account (an
// upload queued signed out only while signed out), and never when the owner is unknown (an item written before
// owners were recorded) or unidentified, since nothing then tells one account from another.
bool maySendUnder(const std::optional<std::string>& owner, const std::string& current);

} // namespace brivant
