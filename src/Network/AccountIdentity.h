#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {

class CredentialStoreProtocol;
struct Credential;

// What an upload queued while the signed-in account cannot be told records as its owner.
inline constexpr std::string_view kUnidentifiedAccount = "unidentified";

// Account identities are names safe to keep in the clear (SHA-256 digests), never derived from a token's text, which
// changes with every refresh of the same account's token.

// The account that credentials name: the user of a platform sign-in among them, else the issuer and subject that
// their session token names in JSON Web Token form; nothing when they name none.
std::optional<std::string> namedAccount(const std::vector<Credential>& credentials);
// A fresh identity for a sign-in whose credentials name no account (an opaque token).
std::string newSignInAccount();
// The account that the store's credentials name now: empty when no session token is stored (no one is signed in),
// kUnidentifiedAccount when the stored credentials name none.
std::string storedAccount(CredentialStoreProtocol& store);

// Whether an upload queued by `owner` may be sent while `current` is signed in: only under the same account (an
// upload queued signed out only while signed out), and never when the owner is unknown (an item written before
// owners were recorded) or unidentified, since nothing then tells one account from another.
bool maySendUnder(const std::optional<std::string>& owner, const std::string& current);

} // namespace brivant
