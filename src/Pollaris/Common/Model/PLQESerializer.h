#pragma once

#include "Pollaris/Common/Model/PLQESerializationContext.h"
#include "foundation/Class.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/Json.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pollaris {

// The key that names an object's class in its JSON form.
inline constexpr std::string_view PLQESerializationClassKey = "_class";
// The prefix of the key under which a don't-know answer is written.
inline constexpr std::string_view PLQESerializationNoAnswerPrefix = "noAnswer_";
inline constexpr std::string_view PLQESerializationErrorDomain = "PLQESerializationErrorDomain";
inline constexpr long PLQESerializationErrorCode = 1001;

using PLQEObjectToJSONBlock =
    std::function<std::optional<fnd::Json>(const fnd::Id& value, const PLQESerializationContext* context)>;
using PLQEJSONToObjectBlock = std::function<fnd::Id(const fnd::Json& json, const PLQESerializationContext* context)>;
// Reads one key of the JSON object as the serializer reads properties (converted, decoded, texts finished).
using PLQEPropertyGetter = std::function<fnd::Id(const fnd::Json& json, std::string_view key)>;
using PLQEInitBlock = std::function<fnd::Id(const fnd::Json& json, const PLQEPropertyGetter& getter)>;

// How one property is read from and written to JSON.
class PLQESerializableProperty {
public:
    PLQESerializableProperty(std::string propertyName, const fnd::Class* valueClass, const fnd::Class* containerClass,
                             bool writeAfterInit, PLQEObjectToJSONBlock objectToJSONBlock,
                             PLQEJSONToObjectBlock jsonToObjectBlock, bool skipSerialization);

    std::string propertyName;
    const fnd::Class* valueClass = nullptr;
    // Object (one value), Array or Dictionary.
    const fnd::Class* containerClass = nullptr;
    bool writeAfterInit = true;
    PLQEObjectToJSONBlock objectToJSONBlock;
    PLQEJSONToObjectBlock jsonToObjectBlock;
    bool skipSerialization = false;
};

// Property descriptors by name, in the order they were added.
using PLQESerializableProperties = std::vector<std::shared_ptr<PLQESerializableProperty>>;

// How objects of one class are made from JSON and which of the class's own properties are known.
class PLQESerializableTableEntry {
public:
    PLQESerializableTableEntry(const fnd::Class* entryClass, PLQEInitBlock initBlock,
                               PLQESerializableProperties properties);

    // The descriptor of the property, or nullptr.
    const PLQESerializableProperty* property(std::string_view name) const;

    const fnd::Class* entryClass = nullptr;
    PLQEInitBlock initBlock;
    PLQESerializableProperties properties;
};

using PLQESerializationTable = std::unordered_map<std::string, std::shared_ptr<PLQESerializableTableEntry>>;

// The process-wide class table, built on first use.
PLQESerializationTable& PLQESerializationEncodingTable();

// Pollaris model objects to and from their JSON form ("_class" plus property keys).
class PLQESerializer {
public:
    // Encoding reports no errors; nothing for an absent object or one without a JSON form.
    static std::optional<fnd::Json> JSONObjectForObject(const fnd::Id& object);
    static std::optional<fnd::Json> JSONObjectForObject(const fnd::Id& object,
                                                        const std::shared_ptr<PLQESerializationContext>& context);

    // Every failure, an initialiser's refusal included, is an error of PLQESerializationErrorDomain, code 1001,
    // with the reason as the failure reason.
    static std::expected<fnd::Id, fnd::Error> objectFromJSONObject(const fnd::Json& json);
    static std::expected<fnd::Id, fnd::Error>
    objectFromJSONObject(const fnd::Json& json, const std::shared_ptr<PLQESerializationContext>& context);

    // `json` read as an object of `cls`, whatever class its "_class" key names, if any.
    static std::expected<fnd::Id, fnd::Error>
    objectOfClassFromJSONObject(const fnd::Json& json, const fnd::Class& cls,
                                const std::shared_ptr<PLQESerializationContext>& context);

    // An object that encodes to nothing writes JSON null.
    static std::expected<fnd::Data, fnd::Error> JSONDataForObject(const fnd::Id& object);
    // Data that reads as JSON null gives nothing and no error.
    static std::expected<fnd::Id, fnd::Error> objectFromJSONData(const fnd::Data& data);

    static std::vector<const fnd::Class*> serializableClasses();
    // Most-derived entry first, each entry's names in order; a name listed twice occurs twice.
    static std::vector<std::string> serializedPropertiesForClass(const fnd::Class& cls);

    static void registerSerializableClass(const fnd::Class& cls, PLQEInitBlock initBlock);
    static void registerSerializableClassPropertyName(const std::string& propertyName, const fnd::Class& cls,
                                                      const fnd::Class* valueClass, const fnd::Class* containerClass,
                                                      bool writeAfterInit, PLQEObjectToJSONBlock objectToJSONBlock,
                                                      PLQEJSONToObjectBlock jsonToObjectBlock, bool skipSerialization);
};

// The marker in table keys of classes that serializableClasses leaves out.
inline constexpr std::string_view PLQESerializationExcludedClassMarker = "_PLQETestOnly_";

} // namespace pollaris
