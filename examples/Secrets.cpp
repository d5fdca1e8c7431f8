#include "Secrets.h"

#include <cctype>
#include <string>

namespace example {

namespace {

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

} // namespace

void maskSecrets(fnd::Json& value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (secretKey(key) && member.is_string()) {
                member = "***";
            } else {
                maskSecrets(member);
            }
        }
    } else if (value.is_array()) {
        for (auto& member : value) {
            maskSecrets(member);
        }
    }
}

} // namespace example
