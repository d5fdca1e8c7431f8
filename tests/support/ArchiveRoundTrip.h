#pragma once

#include "foundation/KeyedArchiver.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>

namespace testsupport {

// The cause a failed decoding names (its debug description).
inline std::string decodingFailure(const fnd::Error& error) {
    auto it = error.userInfo().find(std::string(fnd::Error::debugDescriptionKey));
    return it == error.userInfo().end() ? error.localizedDescription() : it->second;
}

// Archives the object and decodes it again as a T (plus any further allowed classes); a decoding error fails the
// test and gives nullptr.
template <class T>
std::shared_ptr<T> archiveRoundTrip(const std::shared_ptr<T>& object, fnd::KeyedUnarchiver::Classes moreAllowed = {}) {
    auto decoded =
        fnd::KeyedUnarchiver::unarchivedObjectOfClass<T>(fnd::KeyedArchiver::archivedData(object), moreAllowed);
    if (!decoded) {
        ADD_FAILURE() << "archive round trip failed: " << decodingFailure(decoded.error());
        return nullptr;
    }
    return *decoded;
}

template <class T>
std::shared_ptr<T> archiveRoundTrip(const std::shared_ptr<T>& object,
                                    std::initializer_list<const fnd::Class*> moreAllowed) {
    return archiveRoundTrip(object, fnd::KeyedUnarchiver::Classes(moreAllowed.begin(), moreAllowed.size()));
}

} // namespace testsupport
