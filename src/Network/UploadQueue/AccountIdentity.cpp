/*
 * Names the signed-in account by a hash, so that the owner of a queued upload can be compared with
 * the current user. The stored user is tried first and the token's claims second, and
 * maySendUnder() then compares two such names.
 */
#include "Network/UploadQueue/AccountIdentity.h"

#include "Network/HexDigest.h"
#include "foundation/Data.h"
#include "foundation/Json.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace brivant {
namespace {

// A failed lookup, a missing credential and an empty value all count as nothing stored.
std::optional<std::string> stored(CredentialStoreProtocol& store, CredentialType type) {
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
    std::ranges::replace(claims, '-', '+');
    std::ranges::replace(claims, '_', '/');
    // Token parts are base64url without padding, so after the two letters are mapped back the
    // length is filled to a multiple of four: 10 characters get two "=", 12 get none.
    claims.append((4 - claims.size() % 4) % 4, '=');
    auto bytes = fnd::dataFromBase64(claims);
    auto json = bytes ? fnd::Json::parse(fnd::stringFromData(*bytes), nullptr, false) : fnd::Json();
    if (!json.is_object() || !json.contains("sub") || !json["sub"].is_string()) {
        return std::nullopt;
    }
    std::string issuer = json.contains("iss") && json["iss"].is_string() ? json["iss"].get<std::string>() : "";
    return issuer + " " + json["sub"].get<std::string>();
}

// The kind goes into the hashed text, so a user "x" ("user:x") and a subject "x" ("subject:x")
// never share a name.
std::string digest(std::string_view kind, const std::string& value) {
    std::string text = std::string(kind) + ":" + value;
    return sha256HexDigest(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace

std::string accountIdentity(CredentialStoreProtocol& store) {
    auto token = stored(store, CredentialType::token);
    if (!token) {
        return "";
    }
    if (auto user = stored(store, CredentialType::appleIdCredentialUser)) {
        return digest("user", *user);
    }
    if (auto subject = tokenSubject(*token)) {
        return digest("subject", *subject);
    }
    return std::string(kUnidentifiedAccount);
}

bool maySendUnder(const std::optional<std::string>& owner, const std::string& current) {
    return owner && *owner == current && current != kUnidentifiedAccount;
}

} // namespace brivant
