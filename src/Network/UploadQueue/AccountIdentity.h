#pragma once

#include "Network/CredentialStore.h"

#include <string>

namespace brivant {

// A name for the account whose session token the store holds, safe to keep in the clear: a SHA-256 digest of the
// sign-in user's identifier when one is stored, else of the issuer and subject that a token in JSON Web Token form
// names, else of the token itself (so a new token for the same account then counts as another account). Empty
// when no token is stored: no one is signed in.
std::string accountIdentity(CredentialStoreProtocol& store);

} // namespace brivant
