/*
 * Masks a JSON tree in place in two passes, first by key name, then by handing the whole tree to
 * SecretValues::mask.
 */
#include "Secrets.h"

#include "foundation/Json.h"
#include "foundation/SecretValues.h"

#include <cctype>
#include <string>

namespace example {

namespace {

// Matches a word anywhere in the key, ignoring case, so "accessToken" counts as well as "token".
bool secretKey(const std::string& key) {
    std::string lower;
    for (char c : key) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* word : {"authorization", "token", "key", "password"}) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Recurses through objects and arrays; a scalar reached on its own is left as it is.
void maskSecretNames(fnd::Json& value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (secretKey(key) && member.is_string()) {
                member = "***";
            } else {
                maskSecretNames(member);
            }
        }
    } else if (value.is_array()) {
        for (auto& member : value) {
            maskSecretNames(member);
        }
    }
}

} // namespace

void maskSecrets(fnd::Json& value) {
    maskSecretNames(value);
    fnd::SecretValues::mask(value);
}

} // namespace example
