#pragma once

#include "foundation/KeyedArchiver.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace testsupport {

// Archives the object and decodes it again as a T (plus any further allowed classes); a decoding error fails the
// test and gives nullptr.
template <class T>
std::shared_ptr<T> archiveRoundTrip(const std::shared_ptr<T>& object, fnd::KeyedUnarchiver::Classes moreAllowed = {}) {
    auto decoded =
        fnd::KeyedUnarchiver::unarchivedObjectOfClass<T>(fnd::KeyedArchiver::archivedData(object), moreAllowed);
    if (!decoded) {
        ADD_FAILURE() << "archive round trip failed: " << decoded.error().localizedDescription();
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
