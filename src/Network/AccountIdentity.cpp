/*
 * Turns credentials into digests that tell accounts apart without showing the user or the token.
 * Credentials in hand and those in the store both go through named(), so one account gets the same
 * identity by either route. A platform user takes precedence, and the token's claims are decoded
 * only when there is none.
 */
#include "Network/AccountIdentity.h"

#include "Network/CredentialStore.h"
#include "Network/HexDigest.h"
#include "foundation/Data.h"
#include "foundation/Json.h"
#include "foundation/UUID.h"

#include <algorithm>
#include <string_view>

namespace brivant {
namespace {

std::optional<std::string> stored(CredentialStoreProtocol& store, CredentialType type) {
    // A lookup that fails, finds nothing or finds an empty value counts as not stored.
    auto credential = store.retrieveCredential(type, false);
    if (!credential || !*credential || (*credential)->value.empty()) {
        return std::nullopt;
    }
    return (*credential)->value;
}

// "<issuer> <subject>" of a token in JSON Web Token form; its signature is not checked, as the token is only
// named here, never trusted.
std::optional<std::string> tokenSubject(std::string_view token) {
    std::size_t first = token.find('.');
    std::size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    std::string claims(token.substr(first + 1, second - first - 1));
    // Maps the URL-safe Base64 alphabet to the standard one and restores the padding: 22
    // characters get two equals signs, 24 get none.
    std::ranges::replace(claims, '-', '+');
    std::ranges::replace(claims, '_', '/');
    claims.append((4 - claims.size() % 4) % 4, '=');
    auto bytes = fnd::dataFromBase64(claims);
    auto json = bytes ? fnd::Json::parse(fnd::stringFromData(*bytes), nullptr, false) : fnd::Json();
    if (!json.is_object() || !json.contains("sub") || !json["sub"].is_string()) {
        return std::nullopt;
    }
    std::string issuer = json.contains("iss") && json["iss"].is_string() ? json["iss"].get<std::string>() : "";
    return issuer + " " + json["sub"].get<std::string>();
}

std::string digest(std::string_view kind, const std::string& value) {
    // The kind is part of the hashed text, so equal values from different sources, such as a user
    // and a subject, give different identities.
    std::string text = std::string(kind) + ":" + value;
    return sha256HexDigest(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> named(const std::optional<std::string>& user, const std::optional<std::string>& token) {
    if (user) {
        return digest("user", *user);
    }
    if (auto subject = token ? tokenSubject(*token) : std::nullopt) {
        return digest("subject", *subject);
    }
    return std::nullopt;
}

std::optional<std::string> valueOf(const std::vector<Credential>& credentials, CredentialType type) {
    auto found = std::ranges::find_if(credentials, [&](const Credential& credential) {
        return credential.credentialType() == type && !credential.value.empty();
    });
    return found == credentials.end() ? std::nullopt : std::optional<std::string>(found->value);
}

} // namespace

std::optional<std::string> namedAccount(const std::vector<Credential>& credentials) {
    return named(valueOf(credentials, CredentialType::appleIdCredentialUser),
                 valueOf(credentials, CredentialType::token));
}

std::string newSignInAccount() {
    return digest("sign-in", fnd::UUID().uuidString());
}

std::string storedAccount(CredentialStoreProtocol& store) {
    // The token alone decides whether someone is signed in: a stored platform user without a token
    // still gives the empty name.
    auto token = stored(store, CredentialType::token);
    if (!token) {
        return "";
    }
    return named(stored(store, CredentialType::appleIdCredentialUser), token)
        .value_or(std::string(kUnidentifiedAccount));
}

bool maySendUnder(const std::optional<std::string>& owner, const std::string& current) {
    // Both names are equal by the last test, so checking current covers the owner too; two empty
    // names match and may send.
    return owner && *owner == current && current != kUnidentifiedAccount;
}

} // namespace brivant
