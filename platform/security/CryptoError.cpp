#include "security/CryptoError.h"

#include <map>

namespace sec::CryptoError {

fnd::Error make(Code code, std::string description) {
    std::map<std::string, std::string> info;
    if (!description.empty()) {
        info.emplace(fnd::Error::localizedDescriptionKey, std::move(description));
    }
    return fnd::Error(std::string(domain), code, std::move(info));
}

} // namespace sec::CryptoError
