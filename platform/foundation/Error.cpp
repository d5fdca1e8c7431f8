/*
 * Builds error values and turns them into user-facing text. The factories put optional texts into
 * a user-info map, leaving a key out when they have nothing for it, and the localised getters
 * later look up the same keys. A missing description key is what selects the generic sentence, so
 * a key stored with an empty text behaves differently from an absent one.
 */
#include "foundation/Error.h"

#include <fmt/format.h>

namespace fnd {

Error::Error(std::string domain, long code, std::map<std::string, std::string> userInfo,
             std::shared_ptr<const Error> underlying)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)), underlying_(std::move(underlying)) {}

std::string Error::localizedDescription() const {
    if (auto it = userInfo_.find(std::string(localizedDescriptionKey)); it != userInfo_.end()) {
        return it->second;
    }
    // Composed on each call, not stored: URLError::make(-1001) without a description reads
    // "(NSURLErrorDomain error -1001.)" at its end.
    return fmt::format("The operation couldn\u2019t be completed. ({} error {}.)", domain_, code_);
}

std::string Error::localizedFailureReason() const {
    auto it = userInfo_.find(std::string(localizedFailureReasonKey));
    return it == userInfo_.end() ? std::string() : it->second;
}

Error Error::described(std::string_view domain, long code, std::string description) {
    std::map<std::string, std::string> info;
    if (!description.empty()) {
        info.emplace(localizedDescriptionKey, std::move(description));
    }
    return Error(std::string(domain), code, std::move(info));
}

Error Error::withUserInfo(std::string key, std::string value) const {
    Error copy = *this;
    // Assigning through the index replaces a value already under the key, where emplace would keep
    // the old one.
    copy.userInfo_[std::move(key)] = std::move(value);
    return copy;
}

Error Error::withUnderlying(Error underlying) const {
    Error copy = *this;
    copy.underlying_ = std::make_shared<const Error>(std::move(underlying));
    return copy;
}

Error errorFromEnumeration(std::string_view typeName, long casePosition, std::optional<std::string> description) {
    std::map<std::string, std::string> info;
    // Tests presence, not emptiness: a present but empty description is stored and
    // localizedDescription returns it empty, whereas described falls back to the generic sentence.
    if (description) {
        info.emplace(Error::localizedDescriptionKey, std::move(*description));
    }
    return Error(fmt::format("{}.{}", frameworkModuleName, typeName), casePosition, std::move(info));
}

namespace CocoaError {
Error make(long code, std::string debugDescription) {
    std::map<std::string, std::string> info;
    switch (code) {
    case coderValueNotFound:
        info.emplace(Error::localizedDescriptionKey, "The data couldn\u2019t be read because it is missing.");
        break;
    case coderInvalidValue:
        info.emplace(Error::localizedDescriptionKey,
                     "The data couldn\u2019t be written because it isn\u2019t in the correct format.");
        break;
    case propertyListReadCorrupt:
    case coderReadCorrupt:
        info.emplace(Error::localizedDescriptionKey,
                     "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
        break;
    default:
        break;
    }
    // Kept under its own key, so localizedDescription never shows it, even for codes without a
    // sentence above.
    if (!debugDescription.empty()) {
        info.emplace(Error::debugDescriptionKey, std::move(debugDescription));
    }
    return Error(std::string(domain), code, std::move(info));
}
} // namespace CocoaError

namespace URLError {
Error make(long code, std::string description) {
    return Error::described(domain, code, std::move(description));
}
} // namespace URLError

} // namespace fnd
