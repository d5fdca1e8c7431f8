#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/Json.h"
#include "foundation/Object.h"

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fnd {

class Array;

// Writes an object graph as one JSON document of our own design:
//   {"archive": "fnd.keyed", "version": 1, "root": <value>, "objects": [{"$class": name, key: value...}...]}
// A value is a JSON Boolean or number, a JSON text (texts and String objects), {"$ref": index} for every other
// object, so shared objects are written once and cycles close on themselves. Keys are the caller's.
class KeyedArchiver {
public:
    static Data archivedData(const Id& root);
    static Json archivedJson(const Id& root);

    // An absent object writes nothing.
    void encodeObject(std::string_view key, const Id& object);
    void encodeBool(std::string_view key, bool value);
    void encodeInteger(std::string_view key, std::int64_t value);
    void encodeDouble(std::string_view key, double value);
    void encodeFloat(std::string_view key, float value);
    // A plain text: the same form as a String object, so either decode reads it.
    void encodeString(std::string_view key, std::string_view value);
    void encodeBytes(std::string_view key, std::span<const std::uint8_t> bytes);
    // The elements of a container, in order.
    void encodeObjects(std::string_view key, std::span<const Id> objects);

private:
    KeyedArchiver() = default;
    Json reference(const Id& object);
    Json& slot(std::string_view key);

    Json objects_ = Json::array();
    std::unordered_map<const Object*, std::size_t> indexes_;
    std::vector<Id> retained_; // keeps temporaries alive so no address is reused while archiving
    Json* current_ = nullptr;
};

// Reads what KeyedArchiver wrote. Every object is checked against the classes the caller allows (a class or
// any subclass of it) before it is created; container elements are checked against the classes allowed for the
// container. A strong reference back to an object still being decoded (a cycle that would never be freed) and a
// chain of objects nested deeper than jsonMaximumNesting are failures too. The first failure makes the whole decoding
// fail with a coder-read-corrupt error whose debug description names the key and the cause: later reads give nothing,
// and the top-level call returns the error.
class KeyedUnarchiver {
public:
    using Classes = std::span<const Class* const>;

    static std::expected<Id, Error> unarchivedObject(const Data& data, Classes allowed);
    static std::expected<Id, Error> unarchivedObject(const Data& data, std::initializer_list<const Class*> allowed) {
        return unarchivedObject(data, Classes(allowed.begin(), allowed.size()));
    }
    static std::expected<Id, Error> unarchivedObjectFromJson(const Json& archive, Classes allowed);
    // The root must be a T; further classes may be allowed for the objects inside it.
    template <class T>
    static std::expected<std::shared_ptr<T>, Error> unarchivedObjectOfClass(const Data& data, Classes more = {});
    template <class T>
    static std::expected<std::shared_ptr<T>, Error> unarchivedObjectOfClass(const Data& data,
                                                                            std::initializer_list<const Class*> more) {
        return unarchivedObjectOfClass<T>(data, Classes(more.begin(), more.size()));
    }

    bool containsValueForKey(std::string_view key) const;

    // Missing keys decode as nullptr, false and 0.
    Id decodeObject(std::string_view key, Classes allowed);
    Id decodeObject(std::string_view key, std::initializer_list<const Class*> allowed) {
        return decodeObject(key, Classes(allowed.begin(), allowed.size()));
    }
    template <class T> std::shared_ptr<T> decodeObjectOfClass(std::string_view key);
    // A reference the class model declares weak, such as a back-reference to the owner: unlike every other
    // reference it may point at an object still being decoded, since it closes no strong cycle.
    Id decodeWeakObject(std::string_view key, Classes allowed);
    // An array whose elements must all be of the class.
    std::shared_ptr<Array> decodeArrayOfObjects(std::string_view key, const Class& elementClass);
    bool decodeBool(std::string_view key);
    std::int64_t decodeInteger(std::string_view key);
    // The whole number under the key, written with encodeInteger or as an integer Number object; nothing, and no
    // failure, for a missing key or any other value (the platform's object decode cast to an integer).
    std::optional<std::int64_t> decodeIntegerIfPresent(std::string_view key);
    double decodeDouble(std::string_view key);
    float decodeFloat(std::string_view key);
    std::optional<std::string> decodeString(std::string_view key);
    std::optional<Data> decodeBytes(std::string_view key);
    // The elements of the container being decoded, each checked against the container's allowed classes.
    std::vector<Id> decodeObjects(std::string_view key);

    // The classes allowed for the object being decoded.
    Classes allowedClasses() const;
    void failWithError(Error error);
    void failWithReason(std::string reason);
    bool hasFailed() const { return error_.has_value(); }
    const std::optional<Error>& error() const { return error_; }

private:
    static Error wrongRootClassError(const Class& found, const Class& expected);

    struct Frame {
        const Json* entry;
        Classes allowed;
    };

    enum class Hold { strong, weak };

    explicit KeyedUnarchiver(const Json& objects) : objects_(objects) {}
    const Json* value(std::string_view key) const;
    Id decodeValue(const Json& value, std::string_view key, Classes allowed, Hold hold = Hold::strong);
    Id decodeEntry(std::size_t index, std::string_view key, Classes allowed, Hold hold);
    bool isAllowed(const Class& cls, Classes allowed) const;
    void failWrongType(std::string_view key, std::string_view expected);

    const Json& objects_;
    std::vector<Id> decoded_;
    std::vector<bool> inProgress_; // by index: decoding its values has begun and not ended
    std::vector<Frame> frames_;
    std::optional<Error> error_;
};

template <class T>
std::expected<std::shared_ptr<T>, Error> KeyedUnarchiver::unarchivedObjectOfClass(const Data& data, Classes more) {
    std::vector<const Class*> allowed{&T::staticClass()};
    allowed.insert(allowed.end(), more.begin(), more.end());
    auto object = unarchivedObject(data, Classes(allowed));
    if (!object) {
        return std::unexpected(object.error());
    }
    auto typed = std::dynamic_pointer_cast<T>(*object);
    if (*object && !typed) {
        return std::unexpected(wrongRootClassError((*object)->objectClass(), T::staticClass()));
    }
    return typed;
}

template <class T> std::shared_ptr<T> KeyedUnarchiver::decodeObjectOfClass(std::string_view key) {
    return std::dynamic_pointer_cast<T>(decodeObject(key, {&T::staticClass()}));
}

} // namespace fnd
