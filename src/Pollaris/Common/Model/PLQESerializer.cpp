/*
 * Converts objects to JSON and back by a table that holds, for each registered class, an optional
 * init block and descriptions of its properties. Both directions collect the entries of a class
 * and its superclasses, nearest first. Decoding picks the class, applies injected values, makes
 * the object by init block or plain creation, and then sets properties by key; nested values go
 * through the same steps in the same Decoder. Encoding reads the described properties by key and
 * writes them beside the class name. Classes and properties must be registered before objects that
 * use them are converted.
 */
#include "Pollaris/Common/Model/PLQESerializer.h"

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/Array.h"
#include "foundation/Dictionary.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/PlatformObject.h"
#include "foundation/Predicate.h"

#include <fmt/format.h>

#include <set>
#include <unordered_map>
#include <utility>

namespace pollaris {

// The class pointers are not owned; the classes must outlive the description.
PLQESerializableProperty::PLQESerializableProperty(std::string propertyName, const fnd::Class* valueClass,
                                                   const fnd::Class* containerClass, bool writeAfterInit,
                                                   PLQEObjectToJSONBlock objectToJSONBlock,
                                                   PLQEJSONToObjectBlock jsonToObjectBlock, bool skipSerialization)
    : propertyName(std::move(propertyName)), valueClass(valueClass), containerClass(containerClass),
      writeAfterInit(writeAfterInit), objectToJSONBlock(std::move(objectToJSONBlock)),
      jsonToObjectBlock(std::move(jsonToObjectBlock)), skipSerialization(skipSerialization) {}

PLQESerializableTableEntry::PLQESerializableTableEntry(const fnd::Class* entryClass, PLQEInitBlock initBlock,
                                                       PLQESerializableProperties properties)
    : entryClass(entryClass), initBlock(std::move(initBlock)), properties(std::move(properties)) {}

// The pointer belongs to this entry. Registering the same name again overwrites the description in
// place, so the pointer then shows the new one.
const PLQESerializableProperty* PLQESerializableTableEntry::property(std::string_view name) const {
    for (const auto& property : properties) {
        if (property->propertyName == name) {
            return property.get();
        }
    }
    return nullptr;
}

namespace {

using Entries = std::vector<std::shared_ptr<PLQESerializableTableEntry>>;
using Decoded = std::expected<fnd::Id, fnd::Error>;

// Stands in error messages where there is no class to name.
constexpr std::string_view nilText = "(null)";

// Classes without an entry are skipped: for C derived from B derived from A, with B unregistered,
// the result is C's entry, then A's. An unregistered subclass is thus handled by its ancestors'
// entries, and a null class gives an empty list.
Entries classEncodingsForClass(const fnd::Class* cls) {
    Entries entries;
    const auto& table = PLQESerializationEncodingTable();
    for (; cls; cls = cls->superclass()) {
        if (auto found = table.find(cls->name()); found != table.end()) {
            entries.push_back(found->second);
        }
    }
    return entries;
}

// The first hit wins, and entries run from the class upwards, so a subclass can redescribe a
// property of its superclass.
const PLQESerializableProperty* propertyNamed(const Entries& entries, std::string_view name) {
    for (const auto& entry : entries) {
        if (const auto* property = entry->property(name)) {
            return property;
        }
    }
    return nullptr;
}

// Errors made here share one domain and code; callers tell them apart by the reason and by the
// chain of underlying errors.
fnd::Error failure(std::string reason, std::optional<fnd::Error> underlying = std::nullopt) {
    return fnd::Error(std::string(PLQESerializationErrorDomain), PLQESerializationErrorCode,
                      {{std::string(fnd::Error::localizedFailureReasonKey), std::move(reason)}},
                      underlying ? std::make_shared<const fnd::Error>(std::move(*underlying)) : nullptr);
}

// The platform class of a JSON value as the JSON reader gives it.
const fnd::Class& jsonKindClass(const fnd::Json& json) {
    switch (json.type()) {
    case fnd::Json::value_t::null:
        return fnd::Null::staticClass();
    case fnd::Json::value_t::string:
        return fnd::String::staticClass();
    case fnd::Json::value_t::array:
        return fnd::Array::staticClass();
    case fnd::Json::value_t::object:
        return fnd::Dictionary::staticClass();
    // Booleans, integers and floating-point values all count as numbers.
    default:
        return fnd::Number::staticClass();
    }
}

bool isArrayContainer(const fnd::Class* container) {
    return container && container->isSubclassOf(fnd::Array::staticClass());
}

bool isDictionaryContainer(const fnd::Class* container) {
    return container && container->isSubclassOf(fnd::Dictionary::staticClass());
}

std::string reasonOf(const fnd::Error& error) {
    return error.localizedFailureReason();
}

// One decoding run; it keeps the first read error of the init block that is running.
class Decoder {
public:
    // Tries three readings in order: the property's own conversion, a plain JSON value that
    // already is of the expected class, and an object that names its class. A null result without
    // an error means "no value" and is not a failure.
    Decoded objectForJsonObject(const fnd::Json& json, const fnd::Class* expected,
                                const PLQEJSONToObjectBlock* conversion, const PLQESerializationContext* context) {
        // The pointer may be null and the function it points to may be empty; both mean there is
        // no conversion. A conversion sees JSON null too, since it runs before the null check
        // below.
        if (conversion && *conversion) {
            fnd::Id converted = (*conversion)(json, context);
            if (!converted) {
                return nullptr;
            }
            if (!expected || converted->isKindOf(*expected)) {
                return converted;
            }
            return std::unexpected(failure(
                fmt::format("Unexpected input of class {} for {}", converted->objectClass().name(), expected->name())));
        }
        if (expected) {
            if (json.is_null()) {
                return nullptr;
            }
            // A JSON object expected as a plain dictionary also ends here, so a class named inside
            // it is not looked at.
            if (jsonKindClass(json).isSubclassOf(*expected)) {
                return fnd::platformObject(json);
            }
        }
        // With no expected class, text, numbers, arrays and null all fail here: only an object can
        // say what it is.
        if (!json.is_object()) {
            return std::unexpected(
                failure(fmt::format("Unexpected input of class {} for {}", jsonKindClass(json).name(),
                                    expected ? std::string_view(expected->name()) : nilText)));
        }
        auto className = fnd::jsonString(json, PLQESerializationClassKey);
        const fnd::Class* named = className ? fnd::Class::named(*className) : nullptr;
        // An unknown class name fails at once when a class is expected. With none expected it goes
        // on as null and fails in objectOfClass, where a null class has no encodings.
        if (expected && (!named || !named->isSubclassOf(*expected))) {
            return std::unexpected(expectedSubclass(expected, className));
        }
        return objectOfClass(json, named, expected, className, context);
    }

    // `expected` and `className` (what the JSON named) are for the message when `named` has no JSON form.
    Decoded objectOfClass(const fnd::Json& json, const fnd::Class* named, const fnd::Class* expected,
                          std::optional<std::string_view> className, const PLQESerializationContext* context) {
        // Holds the changed copy for as long as createObject reads it through the pointer below.
        // Injection comes after the class is chosen and before properties are read, so init blocks
        // see the forced values.
        fnd::Json injected;
        const fnd::Json* object = &json;
        if (context && context->propertyInjector) {
            injected = context->propertyInjector->injectedDictionaryWithDictionary(json);
            object = &injected;
        }
        const Entries& encodings = encodingsFor(named);
        // Also keeps the dereference of named below valid, because a null class has no entries.
        if (encodings.empty()) {
            return std::unexpected(expectedSubclass(expected, className));
        }
        return createObject(*object, *named, encodings, context);
    }

    // `encodings` are those of the dictionary's class when the caller knows them.
    Decoded propFromDict(const fnd::Json& dictionary, std::string_view name, const PLQESerializationContext* context,
                         const Entries* encodings = nullptr) {
        // An init block may ask for a key of another dictionary than its own; the class that
        // dictionary names then supplies the descriptions.
        if (!encodings) {
            auto className = fnd::jsonString(dictionary, PLQESerializationClassKey);
            encodings = &encodingsFor(className ? fnd::Class::named(*className) : nullptr);
        }
        const PLQESerializableProperty* property = propertyNamed(*encodings, name);
        const fnd::Class* valueClass = property ? property->valueClass : nullptr;
        const fnd::Class* container = property ? property->containerClass : nullptr;
        const PLQEJSONToObjectBlock* conversion = property ? &property->jsonToObjectBlock : nullptr;

        // The plain key goes first, then the key with the no-answer prefix, whose value is read as
        // a PLQDontKnowAnswer without the property's conversion. Neither key present means no
        // value, not an error.
        const fnd::Json* value = fnd::jsonMember(dictionary, name);
        if (!value) {
            value = fnd::jsonMember(dictionary, std::string(PLQESerializationNoAnswerPrefix) + std::string(name));
            if (!value) {
                return nullptr;
            }
            valueClass = &PLQDontKnowAnswer::staticClass();
            conversion = nullptr;
        }
        std::string_view valueClassName = valueClass ? std::string_view(valueClass->name()) : nilText;

        if (isArrayContainer(container)) {
            auto array = fnd::Array::make();
            // A value of the wrong kind gives an empty array instead of an error, and so does JSON
            // null.
            if (!value->is_array()) {
                return array;
            }
            for (const auto& element : *value) {
                // One element that fails makes the whole property fail. The reason names the
                // property and repeats the inner reason, so a deep mistake reads as a path from
                // the outside in.
                auto decoded = objectForJsonObject(element, valueClass, conversion, context);
                if (!decoded) {
                    return std::unexpected(failure(fmt::format("Could not convert '{}' to array of class {}:\n{}", name,
                                                               valueClassName, reasonOf(decoded.error())),
                                                   decoded.error()));
                }
                // An element that decodes to nothing cannot be stored: it is left out.
                if (*decoded) {
                    array->addObject(*decoded);
                }
            }
            return array;
        }
        if (isDictionaryContainer(container)) {
            auto result = fnd::Dictionary::make();
            if (!value->is_object()) {
                return result;
            }
            for (const auto& [key, element] : value->items()) {
                // Entries are decoded without a context, so nothing below this dictionary is
                // injected, localised or interpolated.
                auto decoded = objectForJsonObject(element, valueClass, conversion, nullptr);
                if (!decoded) {
                    return std::unexpected(failure(fmt::format("Could not convert '{}' to object of class {}:\n{}",
                                                               name, valueClassName, reasonOf(decoded.error())),
                                                   decoded.error()));
                }
                if (*decoded) {
                    result->setObject(*decoded, key);
                }
            }
            return result;
        }
        auto decoded = objectForJsonObject(*value, valueClass, conversion, context);
        if (!decoded) {
            return std::unexpected(
                failure(fmt::format("Could not convert '{}':\n{}", name, reasonOf(decoded.error())), decoded.error()));
        }
        // Identifiers are compared and stored, not shown, so they must not change with the
        // language.
        return name == "identifier" ? *decoded : finished(*decoded, context);
    }

private:
    static fnd::Error expectedSubclass(const fnd::Class* expected, std::optional<std::string_view> className) {
        return failure(fmt::format("Expected subclass of {} but got {}",
                                   expected ? std::string_view(expected->name()) : nilText,
                                   className ? *className : nilText));
    }

    // Walking the class chain through the table costs a lookup per class: once per class and run.
    const Entries& encodingsFor(const fnd::Class* cls) {
        // A class without entries is remembered too, as an empty list, so it is not searched for
        // again in this run.
        auto [found, added] = encodings_.try_emplace(cls);
        if (added) {
            found->second = classEncodingsForClass(cls);
        }
        return found->second;
    }

    // Changes text values only; other values, and text without a localizer or interpolator in the
    // context, come back as they are.
    static fnd::Id finished(const fnd::Id& value, const PLQESerializationContext* context) {
        auto text = PLQTextOf(value);
        if (!text || !context || (!context->localizer && !context->stringInterpolator)) {
            return value;
        }
        std::string result = *text;
        // Localising comes first because the translation is found by the original text,
        // placeholders included; with the placeholders already filled in, the key would no longer
        // match.
        if (context->localizer) {
            result = context->localizer->localizedStringForString(result);
        }
        if (context->stringInterpolator) {
            result = context->stringInterpolator->interpolatedStringForString(result);
        }
        return fnd::makeString(std::move(result));
    }

    // Initialisers and setters raise for values they refuse; a definition's mistake must not end the app.
    template <class Body> static std::optional<fnd::Error> guarded(Body&& body) {
        // Turns both kinds of exception into an error with their message; something else thrown
        // passes through.
        try {
            body();
        } catch (const fnd::Exception& exception) {
            return failure(exception.reason());
        } catch (const std::exception& exception) {
            return failure(exception.what());
        }
        return std::nullopt;
    }

    // Expects at least one entry, which objectOfClass has checked. Makes the object first and then
    // walks the JSON keys, so properties the JSON does not mention keep what creation gave them.
    Decoded createObject(const fnd::Json& json, const fnd::Class& named, const Entries& encodings,
                         const PLQESerializationContext* context) {
        // Only the nearest entry's init block counts. If that entry has none, the class is created
        // plainly even when a superclass has an init block; if the class itself has no entry, its
        // nearest registered ancestor's block is used.
        const auto& first = encodings.front();
        fnd::Id object;
        bool madeByInitBlock = bool(first->initBlock);
        if (madeByInitBlock) {
            // Captures the JSON and encodings by reference, so it is valid only while the init
            // block runs; a block must not keep it for later.
            PLQEPropertyGetter getter = [this, context, &json, &encodings](const fnd::Json& dictionary,
                                                                           std::string_view key) -> fnd::Id {
                // Recognises its own dictionary by address. A copy counts as another dictionary,
                // and its class is looked up from its class key.
                auto value = propFromDict(dictionary, key, context, &dictionary == &json ? &encodings : nullptr);
                if (!value) {
                    // The block cannot see the error: it gets null, as for an absent key, and runs
                    // on. The first error is kept, since later ones may follow from it.
                    if (!pendingError_) {
                        pendingError_ = value.error();
                    }
                    return nullptr;
                }
                return *value;
            };
            // Each init block collects the read errors of its own properties only.
            auto outer = std::exchange(pendingError_, std::nullopt);
            auto raised = guarded([&] { object = first->initBlock(json, getter); });
            // Reading a property can create a nested object with its own init block in this same
            // Decoder. Taking this block's error and putting the outer one back keeps the two
            // apart.
            auto readError = std::exchange(pendingError_, std::move(outer));
            // A property that failed to read explains an initialiser's refusal better than the refusal itself.
            if (readError) {
                return std::unexpected(std::move(*readError));
            }
            if (raised) {
                return std::unexpected(std::move(*raised));
            }
        } else if (auto raised = guarded([&] { object = named.create(); })) {
            return std::unexpected(std::move(*raised));
        }
        // An init block may decline without raising; the result is then no value, which a
        // surrounding array leaves out.
        if (!object) {
            return nullptr;
        }

        for (const auto& [key, value] : json.items()) {
            if (key == PLQESerializationClassKey) {
                continue;
            }
            std::string_view name = key;
            // A prefixed key stands for the property named after the prefix; propFromDict finds
            // the prefixed value again from the bare name.
            if (name.starts_with(PLQESerializationNoAnswerPrefix)) {
                name.remove_prefix(PLQESerializationNoAnswerPrefix.size());
            }
            auto property = propertyNamed(encodings, name);
            // Keys without a description are ignored. After an init block, only properties marked
            // writeAfterInit are set, because the block has already used the others; a plainly
            // created object gets every described property.
            if (!property || (madeByInitBlock && !property->writeAfterInit)) {
                continue;
            }
            auto decoded = propFromDict(json, name, context, &encodings);
            if (!decoded) {
                return std::unexpected(decoded.error());
            }
            fnd::Id propertyValue = name == "identifier" ? *decoded : finished(*decoded, context);
            if (!propertyValue) {
                // A scalar property cannot be set to nothing: it keeps its value.
                const fnd::Property* target = object->objectClass().property(name);
                if (target && target->kind() != fnd::PropertyKind::object) {
                    continue;
                }
            }
            // A setter that refuses the value fails the whole object, so no partly filled object
            // is returned.
            if (auto raised = guarded([&] { object->setValueForKey(propertyValue, name); })) {
                return std::unexpected(std::move(*raised));
            }
        }
        return object;
    }

    // Set by the getter of the running init block and taken out again when that block ends; empty
    // between blocks.
    std::optional<fnd::Error> pendingError_;
    // References into an unordered_map stay valid as it grows. createObject relies on this: it
    // holds one list while nested objects add theirs.
    std::unordered_map<const fnd::Class*, Entries> encodings_;
};

// Declared ahead because it and encodeValue call each other.
std::optional<fnd::Json> jsonObjectForObject(const fnd::Id& object, const PLQESerializationContext* context);

// A property's own conversion takes precedence over the general encoding, even for registered
// classes.
std::optional<fnd::Json> encodeValue(const fnd::Id& value, const PLQEObjectToJSONBlock& conversion,
                                     const PLQESerializationContext* context) {
    return conversion ? conversion(value, context) : jsonObjectForObject(value, context);
}

// No result means the object has no JSON form and the caller leaves it out; this differs from JSON
// null, which fnd::Null gives. Registered classes are tried before arrays, dictionaries, numbers
// and text.
std::optional<fnd::Json> jsonObjectForObject(const fnd::Id& object, const PLQESerializationContext* context) {
    if (!object) {
        return std::nullopt;
    }
    Entries encodings = classEncodingsForClass(&object->objectClass());
    if (!encodings.empty()) {
        fnd::Json result = fnd::Json::object();
        // Writes the object's own class, even when the entries come from an ancestor, so that
        // decoding makes the same class again.
        result[std::string(PLQESerializationClassKey)] = object->objectClass().name();
        // Names a nearer class has marked as skipped. Entries run from the class upwards, so the
        // mark also keeps out a superclass's description of the same name.
        std::set<std::string, std::less<>> excluded;
        for (const auto& entry : encodings) {
            for (const auto& property : entry->properties) {
                const std::string& name = property->propertyName;
                if (property->skipSerialization) {
                    excluded.insert(name);
                    continue;
                }
                if (excluded.contains(name)) {
                    continue;
                }
                fnd::Id value;
                // An object that raises for a described name simply lacks that key in the JSON.
                try {
                    value = object->valueForKey(name);
                } catch (const fnd::Exception&) {
                    continue;
                }
                if (!value) {
                    continue;
                }
                // Compared by identity with the shared don't-know answer. It goes under the
                // prefixed key, where propFromDict looks when the plain key is missing, so the
                // answer survives a round trip.
                if (value == PLQDontKnowAnswer::answer()) {
                    if (auto encoded = jsonObjectForObject(value, context)) {
                        result[std::string(PLQESerializationNoAnswerPrefix) + name] = std::move(*encoded);
                    }
                    continue;
                }
                std::optional<fnd::Json> encoded;
                auto array = std::dynamic_pointer_cast<fnd::Array>(value);
                // For an array property the conversion runs once per element, and elements without
                // a JSON form are dropped. Otherwise, dictionaries included, it gets the whole
                // value in one call.
                if (isArrayContainer(property->containerClass) && array) {
                    encoded = fnd::Json::array();
                    for (const auto& element : *array) {
                        if (auto item = encodeValue(element, property->objectToJSONBlock, context)) {
                            encoded->push_back(std::move(*item));
                        }
                    }
                } else {
                    encoded = encodeValue(value, property->objectToJSONBlock, context);
                }
                if (encoded) {
                    result[name] = std::move(*encoded);
                }
            }
        }
        return result;
    }
    if (auto array = std::dynamic_pointer_cast<fnd::Array>(object)) {
        fnd::Json result = fnd::Json::array();
        for (const auto& element : *array) {
            if (auto item = jsonObjectForObject(element, context)) {
                result.push_back(std::move(*item));
            }
        }
        return result;
    }
    if (auto dictionary = std::dynamic_pointer_cast<fnd::Dictionary>(object)) {
        fnd::Json result = fnd::Json::object();
        for (const auto& entry : dictionary->entries()) {
            auto key = PLQTextOf(entry.key);
            // JSON keys must be text, so entries with other keys are left out.
            if (!key) {
                continue;
            }
            if (auto item = jsonObjectForObject(entry.value, context)) {
                result[*key] = std::move(*item);
            }
        }
        return result;
    }
    if (auto number = std::dynamic_pointer_cast<fnd::Number>(object)) {
        // Keeps true from turning into 1 and 3 into 3.0, which a reader could not tell back.
        switch (number->flavour()) {
        case fnd::Number::Flavour::boolean:
            return fnd::Json(number->boolValue());
        case fnd::Number::Flavour::integer:
            return fnd::Json(number->integerValue());
        default:
            return fnd::Json(number->doubleValue());
        }
    }
    if (auto text = PLQTextOf(object)) {
        return fnd::Json(*text);
    }
    if (object == fnd::Null::null()) {
        return fnd::Json(nullptr);
    }
    // Predicates and objects without a JSON form are left out.
    return std::nullopt;
}

} // namespace

std::optional<fnd::Json> PLQESerializer::JSONObjectForObject(const fnd::Id& object) {
    return jsonObjectForObject(object, nullptr);
}

std::optional<fnd::Json> PLQESerializer::JSONObjectForObject(const fnd::Id& object,
                                                             const std::shared_ptr<PLQESerializationContext>& context) {
    return jsonObjectForObject(object, context.get());
}

// Each call has its own Decoder, so pending errors and the class cache do not carry over to the
// next.
std::expected<fnd::Id, fnd::Error> PLQESerializer::objectFromJSONObject(const fnd::Json& json) {
    return Decoder().objectForJsonObject(json, nullptr, nullptr, nullptr);
}

std::expected<fnd::Id, fnd::Error>
PLQESerializer::objectFromJSONObject(const fnd::Json& json, const std::shared_ptr<PLQESerializationContext>& context) {
    return Decoder().objectForJsonObject(json, nullptr, nullptr, context.get());
}

std::expected<fnd::Id, fnd::Error>
PLQESerializer::objectOfClassFromJSONObject(const fnd::Json& json, const fnd::Class& cls,
                                            const std::shared_ptr<PLQESerializationContext>& context) {
    // objectOfClass takes an object for granted, so other JSON must be turned away here.
    if (!json.is_object()) {
        return std::unexpected(failure(fmt::format("Unexpected input of class {} for {}", jsonKindClass(json).name(),
                                                   std::string_view(cls.name()))));
    }
    // The caller's class decides, and the JSON need not name one. The property injector does go by
    // the class key in the JSON: without it, nothing is injected.
    return Decoder().objectOfClass(json, &cls, nullptr, cls.name(), context.get());
}

std::expected<fnd::Data, fnd::Error> PLQESerializer::JSONDataForObject(const fnd::Id& object) {
    // An object without a JSON form is written as null, which objectFromJSONData reads back as no
    // object.
    return fnd::jsonWriteData(jsonObjectForObject(object, nullptr).value_or(fnd::Json(nullptr)));
}

std::expected<fnd::Id, fnd::Error> PLQESerializer::objectFromJSONData(const fnd::Data& data) {
    auto json = fnd::jsonRead(data);
    if (!json) {
        return std::unexpected(json.error());
    }
    // Without this check null would reach objectForJsonObject with no expected class and be
    // reported as unexpected input.
    if (json->is_null()) {
        return nullptr;
    }
    return objectFromJSONObject(*json);
}

std::vector<const fnd::Class*> PLQESerializer::serializableClasses() {
    std::vector<const fnd::Class*> classes;
    for (const auto& [name, entry] : PLQESerializationEncodingTable()) {
        // Leaves out table names that contain the marker, and below also names for which no class
        // is found.
        if (name.find(PLQESerializationExcludedClassMarker) != std::string::npos) {
            continue;
        }
        if (const fnd::Class* cls = fnd::Class::named(name)) {
            classes.push_back(cls);
        }
    }
    return classes;
}

// Lists the class's own properties before inherited ones. A name described by both a class and its
// superclass appears twice, and properties skipped in encoding are listed too.
std::vector<std::string> PLQESerializer::serializedPropertiesForClass(const fnd::Class& cls) {
    std::vector<std::string> names;
    for (const auto& entry : classEncodingsForClass(&cls)) {
        for (const auto& property : entry->properties) {
            names.push_back(property->propertyName);
        }
    }
    return names;
}

void PLQESerializer::registerSerializableClass(const fnd::Class& cls, PLQEInitBlock initBlock) {
    auto& table = PLQESerializationEncodingTable();
    // An existing entry keeps its properties, so a class may be registered after its properties or
    // registered again with a new init block.
    if (auto found = table.find(cls.name()); found != table.end()) {
        found->second->entryClass = &cls;
        found->second->initBlock = std::move(initBlock);
        return;
    }
    table[cls.name()] =
        std::make_shared<PLQESerializableTableEntry>(&cls, std::move(initBlock), PLQESerializableProperties{});
}

void PLQESerializer::registerSerializableClassPropertyName(const std::string& propertyName, const fnd::Class& cls,
                                                           const fnd::Class* valueClass,
                                                           const fnd::Class* containerClass, bool writeAfterInit,
                                                           PLQEObjectToJSONBlock objectToJSONBlock,
                                                           PLQEJSONToObjectBlock jsonToObjectBlock,
                                                           bool skipSerialization) {
    auto& table = PLQESerializationEncodingTable();
    auto& entry = table[cls.name()];
    // operator[] has just put an empty pointer into the table for an unknown class. It is filled
    // at once because lookups use entries without a null check.
    if (!entry) {
        entry = std::make_shared<PLQESerializableTableEntry>(&cls, nullptr, PLQESerializableProperties{});
    }
    auto descriptor = std::make_shared<PLQESerializableProperty>(propertyName, valueClass, containerClass,
                                                                 writeAfterInit, std::move(objectToJSONBlock),
                                                                 std::move(jsonToObjectBlock), skipSerialization);
    // A second registration of a name replaces the whole description, not just the settings that
    // differ, and keeps its place in the order.
    for (auto& property : entry->properties) {
        if (property->propertyName == propertyName) {
            *property = std::move(*descriptor);
            return;
        }
    }
    entry->properties.push_back(std::move(descriptor));
}

} // namespace pollaris
