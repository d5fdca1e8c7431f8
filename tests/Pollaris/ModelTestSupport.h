#pragma once

// Checks of the model-class rules: which properties an archive, a copy, equality and the hash carry.

#include "foundation/Exception.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/Object.h"
#include "support/ArchiveRoundTrip.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pollaris::testing {

struct Participation {
    std::string key;
    fnd::Id value; // set through key-value coding; must differ from the default
    bool archived;
    bool copied;
    bool compared;
    bool hashed;
};

// The text with every object address ("0x" and hexadecimal digits) written as "ADDR".
inline std::string withoutAddresses(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "0x") == 0 && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            i += 2;
            while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            result += "ADDR";
        } else {
            result += text[i++];
        }
    }
    return result;
}

// "<exception name>: <reason>" of what the action raises, "no exception" when it raises nothing.
inline std::string raisedReason(const std::function<void()>& action) {
    try {
        action();
    } catch (const fnd::Exception& exception) {
        return std::string(exception.name()) + ": " + exception.reason();
    }
    return "no exception";
}

// A copy made through the object's own copy(), as its own type.
template <class T> std::shared_ptr<T> copyOf(const std::shared_ptr<T>& object) {
    return std::dynamic_pointer_cast<T>(object->copy());
}

inline std::shared_ptr<ui::Image> solidImage(std::uint8_t red, int size = 2) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < size * size; ++i) {
        rgba.insert(rgba.end(), {red, 10, 20, 255});
    }
    return ui::Image::create(*ui::Bitmap::fromRGBA(size, size, rgba.data(), std::size_t(size) * 4), 2.0);
}

// For each row: a copy of the fresh object with the property changed, compared with the fresh object, copied
// and sent through an archive (the archive's root must be of the fresh object's class).
inline void expectParticipation(const std::function<fnd::Id()>& makeFresh, const std::vector<Participation>& table,
                                fnd::KeyedUnarchiver::Classes moreAllowed = {}) {
    for (const auto& row : table) {
        SCOPED_TRACE(row.key);
        fnd::Id fresh = makeFresh();
        fnd::Id changed = fresh->copy();
        ASSERT_TRUE(changed->isEqual(*fresh)) << "a copy of a fresh object equals it";
        changed->setValueForKey(row.value, row.key);
        ASSERT_TRUE(fnd::isEqual(changed->valueForKey(row.key), row.value));

        EXPECT_EQ(!changed->isEqual(*fresh), row.compared) << "compared";
        EXPECT_EQ(changed->hash() != fresh->hash(), row.hashed) << "hashed";
        EXPECT_EQ(fnd::isEqual(changed->copy()->valueForKey(row.key), row.value), row.copied) << "copied";

        std::vector<const fnd::Class*> allowed{&fresh->objectClass()};
        allowed.insert(allowed.end(), moreAllowed.begin(), moreAllowed.end());
        auto decoded = fnd::KeyedUnarchiver::unarchivedObject(fnd::KeyedArchiver::archivedData(changed), allowed);
        ASSERT_TRUE(decoded.has_value()) << testsupport::decodingFailure(decoded.error());
        EXPECT_EQ(fnd::isEqual((*decoded)->valueForKey(row.key), row.value), row.archived) << "archived";
    }
}

} // namespace pollaris::testing
