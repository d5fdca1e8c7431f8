/*
 * Writes a graph of objects as a flat JSON archive and rebuilds it. Objects sit in one "objects"
 * list and point at each other as {"$ref": index}, which lets shared objects and cycles be
 * written. Writing runs through reference(), whose call to encodeWithCoder comes back into the
 * encode methods; reading runs through decodeEntry(), whose call to initWithCoder comes back into
 * the decode methods. Misuse while writing raises an exception. The reader instead keeps its first
 * error, after which further reads find nothing, and the caller gets that error at the end.
 */
#include "foundation/KeyedArchiver.h"

#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Class.h"
#include "foundation/Exception.h"
#include "foundation/Number.h"

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace fnd {

namespace {

constexpr std::string_view archiveMarker = "fnd.keyed";
constexpr int archiveVersion = 1;

Error corruptError(std::string reason) {
    return CocoaError::make(CocoaError::coderReadCorrupt, std::move(reason));
}

std::string classNames(KeyedUnarchiver::Classes classes) {
    std::string names;
    for (const Class* cls : classes) {
        names += (names.empty() ? "" : ", ") + cls->name();
    }
    return "{" + names + "}";
}

// The index of the archived object a {"$ref": index} value points at; nothing for any other value.
std::optional<std::size_t> referencedIndex(const Json& json) {
    auto ref = json.is_object() ? json.find("$ref") : json.end();
    // The integer test also holds for unsigned numbers; one past the signed range turns negative
    // in the conversion and is refused with the other negatives.
    if (ref == json.end() || !ref->is_number_integer() || ref->get<std::int64_t>() < 0) {
        return std::nullopt;
    }
    return ref->get<std::size_t>();
}

} // namespace

// Writing

Json KeyedArchiver::archivedJson(const Id& root) {
    KeyedArchiver archiver;
    // This call fills objects_, so it has to come before the list is moved into the archive.
    Json rootValue = archiver.reference(root);
    Json archive = Json::object();
    archive["archive"] = archiveMarker;
    archive["version"] = archiveVersion;
    archive["root"] = std::move(rootValue);
    archive["objects"] = std::move(archiver.objects_);
    return archive;
}

Data KeyedArchiver::archivedData(const Id& root) {
    return dataFromString(archivedJson(root).dump());
}

// Gives the JSON that stands for an object wherever it is held, and on first meeting also writes
// its entry. If A holds B, A takes index 0 and B index 1, though A's entry is finished last.
Json KeyedArchiver::reference(const Id& object) {
    if (!object) {
        return nullptr;
    }
    // These texts are written in place with no index, so the archive does not record that two
    // holders share one String.
    if (object->isMemberOf(String::staticClass())) {
        return static_cast<const String&>(*object).value();
    }
    if (auto it = indexes_.find(object.get()); it != indexes_.end()) {
        return Json{{"$ref", it->second}};
    }
    std::size_t index = objects_.size();
    indexes_.emplace(object.get(), index);
    // The index map is keyed by address. Holding the object keeps a temporary made during encoding
    // from being freed and its address passing to another object, which would then be mistaken for
    // it.
    retained_.push_back(object);
    // The placeholder reserves the index before nested objects append theirs, and a reference back
    // to this object already finds it in the map.
    objects_.push_back(nullptr);

    Json entry = Json::object();
    entry["$class"] = object->objectClass().name();
    if (!object->objectClass().isSingleton()) {
        // The encode methods write into whatever current_ points at, so the outer entry is put
        // back once the nested object is done.
        Json* outer = std::exchange(current_, &entry);
        object->encodeWithCoder(*this);
        current_ = outer;
    }
    // Stored by index because nested objects may have grown the list and moved its elements.
    objects_[index] = std::move(entry);
    return Json{{"$ref", index}};
}

Json& KeyedArchiver::slot(std::string_view key) {
    if (!current_) {
        Exception::raise(ExceptionName::internalInconsistency, "values are encoded only inside encodeWithCoder");
    }
    // Such keys could collide with "$class", which shares the entry with the object's own values.
    if (key.starts_with('$')) {
        Exception::raise(ExceptionName::invalidArgument, fmt::format("the key {} is reserved", key));
    }
    return (*current_)[std::string(key)];
}

void KeyedArchiver::encodeObject(std::string_view key, const Id& object) {
    // A nil object writes no key; the reader treats a missing key and a null alike, as nil without
    // an error.
    if (object) {
        Json value = reference(object);
        slot(key) = std::move(value);
    }
}

void KeyedArchiver::encodeBool(std::string_view key, bool value) {
    slot(key) = value;
}
void KeyedArchiver::encodeInteger(std::string_view key, std::int64_t value) {
    slot(key) = value;
}
void KeyedArchiver::encodeDouble(std::string_view key, double value) {
    // JSON has no NaN or infinities; they are written as texts.
    if (std::isfinite(value)) {
        slot(key) = value;
    } else {
        slot(key) = std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    }
}
void KeyedArchiver::encodeFloat(std::string_view key, float value) {
    // Widening to double is exact, so decodeFloat() can narrow a finite value back without loss.
    encodeDouble(key, value);
}
void KeyedArchiver::encodeString(std::string_view key, std::string_view value) {
    slot(key) = value;
}
void KeyedArchiver::encodeBytes(std::string_view key, std::span<const std::uint8_t> bytes) {
    slot(key) = base64EncodedString(Data(bytes.begin(), bytes.end()));
}

// Writes a bare list rather than an Array object. Unlike encodeObject(), it keeps nil elements, as
// null, so that count and positions survive.
void KeyedArchiver::encodeObjects(std::string_view key, std::span<const Id> objects) {
    Json list = Json::array();
    for (const auto& object : objects) {
        list.push_back(reference(object));
    }
    slot(key) = std::move(list);
}

// Reading

Error KeyedUnarchiver::wrongRootClassError(const Class& found, const Class& expected) {
    return corruptError(fmt::format("the archived root is of class '{}', not '{}'", found.name(), expected.name()));
}

std::expected<Id, Error> KeyedUnarchiver::unarchivedObject(const Data& data, Classes allowed) {
    auto archive = jsonRead(data);
    if (!archive) {
        return std::unexpected(corruptError("the data is not a keyed archive"));
    }
    return unarchivedObjectFromJson(*archive, allowed);
}

std::expected<Id, Error> KeyedUnarchiver::unarchivedObjectFromJson(const Json& archive, Classes allowed) {
    auto field = [&](std::string_view name) -> const Json* {
        if (!archive.is_object()) {
            return nullptr;
        }
        auto it = archive.find(name);
        return it == archive.end() ? nullptr : &*it;
    };
    const Json* marker = field("archive");
    const Json* version = field("version");
    const Json* objects = field("objects");
    // The kind of each field is tested before it is read, since get_ref throws on a value of
    // another kind.
    if (!marker || !marker->is_string() || marker->get_ref<const std::string&>() != archiveMarker || !version ||
        !version->is_number_integer() || version->get<int>() != archiveVersion || !objects || !objects->is_array()) {
        return std::unexpected(corruptError("the data is not a keyed archive"));
    }
    KeyedUnarchiver unarchiver(*objects);
    // Both lists run parallel to the archive's objects: what has been created so far, and what is
    // still reading its values.
    unarchiver.decoded_.resize(objects->size());
    unarchiver.inProgress_.resize(objects->size());
    const Json* root = field("root");
    // A missing root reads like a null one: nil without an error. The key "root" serves only the
    // error messages.
    Id object = root ? unarchiver.decodeValue(*root, "root", allowed) : nullptr;
    if (unarchiver.error_) {
        return std::unexpected(*unarchiver.error_);
    }
    return object;
}

// Finds a value in the innermost object being decoded. After a failure, or outside an object, each
// key looks absent, so an initWithCoder can run to its end without checking after each read.
const Json* KeyedUnarchiver::value(std::string_view key) const {
    if (frames_.empty() || hasFailed()) {
        return nullptr;
    }
    const Json& entry = *frames_.back().entry;
    auto it = entry.find(key);
    return it == entry.end() || it->is_null() ? nullptr : &*it;
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const {
    return value(key) != nullptr;
}

// Outside an object the list is empty, and isAllowed() then accepts no class.
KeyedUnarchiver::Classes KeyedUnarchiver::allowedClasses() const {
    return frames_.empty() ? Classes() : frames_.back().allowed;
}

void KeyedUnarchiver::failWithError(Error error) {
    // Later failures are dropped, so the caller sees the earliest cause.
    if (!error_) {
        error_ = std::move(error);
    }
}

void KeyedUnarchiver::failWithReason(std::string reason) {
    failWithError(corruptError(std::move(reason)));
}

void KeyedUnarchiver::failWrongType(std::string_view key, std::string_view expected) {
    failWithReason(fmt::format("value for key '{}' is not {}", key, expected));
}

bool KeyedUnarchiver::isAllowed(const Class& cls, Classes allowed) const {
    return std::any_of(allowed.begin(), allowed.end(), [&](const Class* c) { return cls.isSubclassOf(*c); });
}

// Takes the forms reference() writes: null, a text or a reference. A text has no entry naming its
// class, so String itself must be among the allowed classes.
Id KeyedUnarchiver::decodeValue(const Json& json, std::string_view key, Classes allowed, Hold hold) {
    if (hasFailed() || json.is_null()) {
        return nullptr;
    }
    if (json.is_string()) {
        if (!isAllowed(String::staticClass(), allowed)) {
            failWithReason(fmt::format("value for key '{}' was of unexpected class 'String'. Allowed classes are '{}'.",
                                       key, classNames(allowed)));
            return nullptr;
        }
        return makeString(json.get<std::string>());
    }
    auto index = referencedIndex(json);
    if (!index) {
        failWrongType(key, "an object");
        return nullptr;
    }
    return decodeEntry(*index, key, allowed, hold);
}

// Creates the object at an index, or hands out the one already created. Say A at 0 holds B at 1,
// and B points weakly back at A: A is registered, its initWithCoder reads B, and B's weak read
// finds A in decoded_ instead of creating a second one.
Id KeyedUnarchiver::decodeEntry(std::size_t index, std::string_view key, Classes allowed, Hold hold) {
    if (index >= objects_.size()) {
        failWithReason(fmt::format("value for key '{}' refers to a missing object", key));
        return nullptr;
    }
    // Objects that hold each other strongly would never be freed, so such a cycle is refused. A
    // weak reference passes but may receive an object whose values are not all read yet: the
    // holder can store it, not rely on its contents.
    if (inProgress_[index] && hold == Hold::strong) {
        failWithReason(fmt::format("value for key '{}' refers back to an object that holds it", key));
        return nullptr;
    }
    if (const Id& done = decoded_[index]) {
        // Tested again for a finished object, because this key may allow other classes than the
        // key that first led to it.
        if (!isAllowed(done->objectClass(), allowed)) {
            failWithReason(fmt::format("value for key '{}' was of unexpected class '{}'. Allowed classes are '{}'.",
                                       key, done->objectClass().name(), classNames(allowed)));
            return nullptr;
        }
        return done;
    }
    const Json& entry = objects_[index];
    auto className = entry.is_object() ? entry.find("$class") : entry.end();
    if (className == entry.end() || !className->is_string()) {
        failWithReason(fmt::format("value for key '{}' names no class", key));
        return nullptr;
    }
    const auto& name = className->get_ref<const std::string&>();
    const Class* cls = Class::named(name);
    if (!cls) {
        failWithReason(
            fmt::format("cannot decode object of class ({}) for key ({}); the class is not registered", name, key));
        return nullptr;
    }
    // Tested before create(), so an archive cannot have an object made here of a class the caller
    // did not list.
    if (!isAllowed(*cls, allowed)) {
        failWithReason(fmt::format("value for key '{}' was of unexpected class '{}'. Allowed classes are '{}'.", key,
                                   name, classNames(allowed)));
        return nullptr;
    }
    if (!cls->canCreate()) {
        failWithReason(fmt::format("cannot decode object of class ({}) for key ({}); it has no instances", name, key));
        return nullptr;
    }
    // Each object in a chain takes a few frames of the stack, and the archive is flat, so its own depth is limited.
    if (frames_.size() >= static_cast<std::size_t>(jsonMaximumNesting)) {
        failWithReason(fmt::format("value for key '{}' nests objects more than {} deep", key, jsonMaximumNesting));
        return nullptr;
    }
    Id object = cls->create();
    decoded_[index] = object; // registered before its values, so weak references back to it close on it
    // The writer stores only the class name for a singleton, so there are no values to read.
    if (!cls->isSingleton()) {
        inProgress_[index] = true;
        // From here value() reads this entry, and allowedClasses() gives the list that let this
        // object in, for use on the objects it holds.
        frames_.push_back({&entry, allowed});
        // An Exception raised by the object's reading becomes the archive's error, and the frame
        // and the mark below are still cleared.
        try {
            object->initWithCoder(*this);
        } catch (const Exception& exception) {
            failWithReason(
                fmt::format("cannot decode object of class ({}) for key ({}): {}", name, key, exception.reason()));
        }
        frames_.pop_back();
        inProgress_[index] = false;
    }
    // After a failure inside, the half-read object is not handed out.
    return hasFailed() ? nullptr : object;
}

Id KeyedUnarchiver::decodeObject(std::string_view key, Classes allowed) {
    const Json* json = value(key);
    return json ? decodeValue(*json, key, allowed) : nullptr;
}

Id KeyedUnarchiver::decodeWeakObject(std::string_view key, Classes allowed) {
    const Json* json = value(key);
    return json ? decodeValue(*json, key, allowed, Hold::weak) : nullptr;
}

std::shared_ptr<Array> KeyedUnarchiver::decodeArrayOfObjects(std::string_view key, const Class& elementClass) {
    // The array passes this list on to its own reads, so it must name the element class as well as
    // Array.
    const Class* const classes[] = {&Array::staticClass(), &elementClass};
    Id object = decodeObject(key, classes);
    auto array = std::dynamic_pointer_cast<Array>(object);
    // Since the element class is allowed too, a lone element could stand where the array belongs;
    // that is an error. An absent key stays nullptr without one.
    if (object && !array) {
        const Class* const arrayOnly[] = {&Array::staticClass()};
        failWithReason(fmt::format("value for key '{}' was of unexpected class '{}'. Allowed classes are '{}'.", key,
                                   object->objectClass().name(), classNames(arrayOnly)));
    }
    return hasFailed() ? nullptr : array;
}

std::vector<Id> KeyedUnarchiver::decodeObjects(std::string_view key) {
    std::vector<Id> objects;
    const Json* list = value(key);
    if (!list) {
        return objects;
    }
    if (!list->is_array()) {
        failWrongType(key, "a list");
        return objects;
    }
    Classes allowed = allowedClasses();
    objects.reserve(list->size());
    for (const auto& element : *list) {
        // Null elements come back as nullptr. So do a failed element and those after it, which
        // leaves the length unchanged; only the recorded error tells the two cases apart.
        objects.push_back(decodeValue(element, key, allowed));
    }
    return objects;
}

bool KeyedUnarchiver::decodeBool(std::string_view key) {
    const Json* json = value(key);
    if (!json) {
        return false;
    }
    if (json->is_boolean()) {
        return json->get<bool>();
    }
    if (json->is_number()) {
        // Any number but zero counts as true, 0.5 and 2 included.
        return json->get<double>() != 0;
    }
    failWrongType(key, "a Boolean");
    return false;
}

// Reads a plain integer or looks inside an archived Number: {"$ref": 3} gives 7 when entry 3 is a
// Number with "int" 7. A fractional-type number such as 2.0 gives nothing here, although
// decodeInteger() accepts it.
std::optional<std::int64_t> KeyedUnarchiver::decodeIntegerIfPresent(std::string_view key) {
    const Json* json = value(key);
    if (!json) {
        return std::nullopt;
    }
    if (json->is_number_integer()) {
        return json->get<std::int64_t>();
    }
    // A Number object is looked at, not created: a reference to anything else must not fail the decoding.
    auto index = referencedIndex(*json);
    if (!index || *index >= objects_.size()) {
        return std::nullopt;
    }
    const Json& entry = objects_[*index];
    if (!entry.is_object() || entry.value("$class", std::string()) != Number::staticClass().name()) {
        return std::nullopt;
    }
    auto integer = entry.find("int");
    if (integer == entry.end() || !integer->is_number_integer()) {
        return std::nullopt;
    }
    return integer->get<std::int64_t>();
}

// An absent key gives 0, the same as a stored 0; containsValueForKey() tells them apart.
std::int64_t KeyedUnarchiver::decodeInteger(std::string_view key) {
    const Json* json = value(key);
    if (!json) {
        return 0;
    }
    if (json->is_number_integer()) {
        return json->get<std::int64_t>();
    }
    if (json->is_number_float()) {
        return static_cast<std::int64_t>(json->get<double>());
    }
    if (json->is_boolean()) {
        return json->get<bool>() ? 1 : 0;
    }
    failWrongType(key, "an integer");
    return 0;
}

double KeyedUnarchiver::decodeDouble(std::string_view key) {
    const Json* json = value(key);
    if (!json) {
        return 0;
    }
    if (json->is_number()) {
        return json->get<double>();
    }
    // Takes back the three texts encodeDouble() writes for non-finite values; another text, even
    // "1.5", is an error.
    if (json->is_string()) {
        const auto& text = json->get_ref<const std::string&>();
        if (text == "nan") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "inf" || text == "-inf") {
            return text == "inf" ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        }
    }
    failWrongType(key, "a number");
    return 0;
}

float KeyedUnarchiver::decodeFloat(std::string_view key) {
    return static_cast<float>(decodeDouble(key));
}

// Returns the text itself and creates no String object, so the allowed classes are not consulted.
std::optional<std::string> KeyedUnarchiver::decodeString(std::string_view key) {
    const Json* json = value(key);
    if (!json) {
        return std::nullopt;
    }
    if (!json->is_string()) {
        failWrongType(key, "a text");
        return std::nullopt;
    }
    return json->get<std::string>();
}

std::optional<Data> KeyedUnarchiver::decodeBytes(std::string_view key) {
    const Json* json = value(key);
    if (!json) {
        return std::nullopt;
    }
    // A value that is not a text and a text that does not decode both end in the same error.
    auto bytes = json->is_string() ? dataFromBase64(json->get_ref<const std::string&>()) : std::nullopt;
    if (!bytes) {
        failWrongType(key, "bytes");
    }
    return bytes;
}

} // namespace fnd
