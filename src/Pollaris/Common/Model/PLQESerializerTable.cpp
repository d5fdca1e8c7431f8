/*
 * Builds the class table that the serializer works from: for each class a row with an optional
 * init block and the descriptors of its own properties. Value types without a plain JSON form get
 * a pair of conversion blocks, made once by makeConversions and looked up by kind. The small
 * helpers such as text, number and converted turn a property name into a descriptor, copying the
 * conversion blocks it needs, and the three add functions fill a TableBuilder with rows.
 * PLQESerializationEncodingTable runs them on its first call and hands out that one shared table
 * from then on. When an object is read, its init block pulls values through the getter it is given
 * and uses integerOf, valueOf and similar helpers to unwrap them into initialiser arguments.
 */
#include "Pollaris/Common/Model/PLQESerializerTable.h"

#include "Pollaris/Common/Model/PLQBodyItem.h"
#include "Pollaris/Common/Model/PLQBooleanAnswerFormat.h"
#include "Pollaris/Common/Model/PLQCaptureSteps.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Model/PLQFormItem.h"
#include "Pollaris/Common/Model/PLQFormStep.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Model/PLQLocation.h"
#include "Pollaris/Common/Model/PLQLocationAnswerFormat.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Model/PLQRequestPermissionsStep.h"
#include "Pollaris/Common/Model/PLQResult.h"
#include "Pollaris/Common/Model/PLQResultPredicate.h"
#include "Pollaris/Common/Model/PLQTableStep.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Model/PLQTextChoice.h"
#include "Pollaris/Common/Model/PLQVideoInstructionStep.h"
#include "Pollaris/Common/Model/PLQVideoInstructionStepResult.h"
#include "Pollaris/Common/Model/PLQWebViewStep.h"
#include "Pollaris/Common/Model/PLQWebViewStepResult.h"
#include "foundation/Array.h"
#include "foundation/Dictionary.h"
#include "foundation/Number.h"
#include "foundation/PostalAddress.h"
#include "foundation/RegularExpression.h"
#include "foundation/ValueObjects.h"
#include "ui/GeometryValues.h"
#include "ui/ImageValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace pollaris {

// Dates

std::string PLQEStringFromDateISO8601(fnd::Date date) {
    // The same pattern and locale as the framework's ISO 8601 helpers, with no zone set.
    return PLQStringFromDateISO8601(date);
}

// Together with the function above this forms the isoDate conversion. Text that does not parse
// comes back as an empty optional, which the conversion turns into a null value.
std::optional<fnd::Date> PLQEDateFromStringISO8601(std::string_view text) {
    return PLQDateFromStringISO8601(text);
}

// Style tables

const std::vector<std::string>& PLQChoiceAnswerStyleTable() {
    // The position of a name is the number of its style, so "singleChoice" stands for 0 and
    // "multipleChoice" for 1. Reordering the names, or inserting one before the end, changes what
    // numbers are written as and what stored names read as. The first name is also the fallback
    // for unknown names.
    static const std::vector<std::string> table{"singleChoice", "multipleChoice"};
    return table;
}

const std::vector<std::string>& PLQDateAnswerStyleTable() {
    // Here too the position counts: "dateTime" is 0 and "date" is 1, and the number found is cast
    // straight to PLQDateAnswerStyle by the init block.
    static const std::vector<std::string> table{"dateTime", "date"};
    return table;
}

const std::vector<std::string>& PLQNumericAnswerStyleTable() {
    // "decimal" is 0 and "integer" is 1. The order has to agree with PLQNumericAnswerStyle,
    // because the init block casts the position to that type without checking it.
    static const std::vector<std::string> table{"decimal", "integer"};
    return table;
}

// Geometry

fnd::Json dictionaryFromUIEdgeInsets(const ui::EdgeInsets& insets) {
    // These four keys are the ones edgeInsetsFromDictionary looks up, so a renamed key has to
    // change in both places or that side reads back as 0.
    return {{"top", insets.top}, {"left", insets.left}, {"bottom", insets.bottom}, {"right", insets.right}};
}

ui::EdgeInsets edgeInsetsFromDictionary(const fnd::Json& dictionary) {
    // A side that yields no number becomes 0 and the read still succeeds. {"top": 8} gives a top
    // of 8 and zeros for left, bottom and right.
    return {fnd::jsonNumber(dictionary, "top").value_or(0), fnd::jsonNumber(dictionary, "left").value_or(0),
            fnd::jsonNumber(dictionary, "bottom").value_or(0), fnd::jsonNumber(dictionary, "right").value_or(0)};
}

fnd::Json dictionaryFromCoordinate(const fnd::Coordinate& coordinate) {
    // The region conversion nests this same object under its "coordinate" key, so a change to the
    // keys here alters the form of regions as well.
    return {{"latitude", coordinate.latitude}, {"longitude", coordinate.longitude}};
}

fnd::Coordinate coordinateFromDictionary(const fnd::Json& dictionary) {
    // Either half falls back to 0 by itself, so a latitude with no longitude gives a point at
    // longitude 0 and no failure is reported. PLQLocation's init block and regionFromJson depend
    // on this function directly.
    return {fnd::jsonNumber(dictionary, "latitude").value_or(0), fnd::jsonNumber(dictionary, "longitude").value_or(0)};
}

namespace {

// Gives a pointer into the box, or null when the value is null or boxes another type. The pointer
// does not keep the box alive, so the caller has to hold the value for as long as it uses the
// result; valueOf copies for that reason.
template <class T> const T* boxedValue(const fnd::Id& value) {
    auto boxed = std::dynamic_pointer_cast<fnd::Boxed<T>>(value);
    return boxed ? &boxed->value() : nullptr;
}

// Turns an empty optional into a null object, which is how the reading blocks say that the JSON
// gave no value. A present value is moved into a new box.
template <class T> fnd::Id boxOptional(std::optional<T> value) {
    return value ? fnd::Id(fnd::box(std::move(*value))) : nullptr;
}

// A conversion between a boxed value of T and its JSON form.
template <class T, class ToJSON, class ToObject>
PLQESerializationConversion boxedConversion(ToJSON toJSON, ToObject toObject) {
    // Both blocks capture their function by value, since they are stored for the life of the
    // process and outlast this call. A value that is null or boxes a type other than T has no JSON
    // form, and toJSON is then not called.
    return {[toJSON](const fnd::Id& value, const PLQESerializationContext*) -> std::optional<fnd::Json> {
                const T* typed = boxedValue<T>(value);
                return typed ? std::optional<fnd::Json>(toJSON(*typed)) : std::nullopt;
            },
            [toObject](const fnd::Json& json, const PLQESerializationContext*) -> fnd::Id {
                return boxOptional<T>(toObject(json));
            }};
}

// A value written as a text; anything but a text reads as nothing.
template <class T, class ToText, class FromText>
PLQESerializationConversion textConversion(ToText toText, FromText fromText) {
    // Builds on boxedConversion, so the type check on writing and the boxing on reading are the
    // same as there; this layer adds only the step through text.
    return boxedConversion<T>([toText](const T& value) { return fnd::Json(toText(value)); },
                              [fromText](const fnd::Json& json) -> std::optional<T> {
                                  auto text = fnd::jsonString(json);
                                  // fromText may refuse the text by giving an empty optional. That
                                  // ends as the same null value as JSON of the wrong type, so the
                                  // two cases cannot be told apart afterwards.
                                  return text ? fromText(*text) : std::nullopt;
                              });
}

// Styles are written by name; a name the table lacks reads as the style's default, the first.
PLQESerializationConversion styleConversion(const std::vector<std::string>& (*table)()) {
    // The function is captured and not the vector, so a style table is first built when a style is
    // converted. The blocks take a plain Number, as styles travel as numbers inside the model.
    return {[table](const fnd::Id& value, const PLQESerializationContext*) -> std::optional<fnd::Json> {
                auto number = std::dynamic_pointer_cast<fnd::Number>(value);
                if (!number) {
                    return std::nullopt;
                }
                auto position = number->integerValue();
                // A number outside the table has no name and so no JSON form. With two names, 0
                // and 1 are written, while -1 and 2 give nothing. The sign is tested first because
                // the later cast to std::size_t would turn a negative position into a huge one.
                if (position < 0 || position >= static_cast<std::int64_t>(table().size())) {
                    return std::nullopt;
                }
                return fnd::Json(table()[static_cast<std::size_t>(position)]);
            },
            [table](const fnd::Json& json, const PLQESerializationContext*) -> fnd::Id {
                auto name = fnd::jsonString(json);
                // JSON that is no text gives null, not the default style. An init block that
                // passes the null through integerOf still ends up with 0, the first style.
                if (!name) {
                    return nullptr;
                }
                auto found = std::find(table().begin(), table().end(), *name);
                // The distance from the start of the table is the style's number: in the numeric
                // table "integer" is found at position 1 and gives 1, while a name that is not
                // there gives 0, which is "decimal".
                return fnd::Number::integer(found == table().end() ? 0 : found - table().begin());
            }};
}

// Regular-expression options by name, in the order they are written.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 7> regularExpressionOptions{{
    {"NSRegularExpressionCaseInsensitive", fnd::RegularExpression::caseInsensitive},
    {"NSRegularExpressionAllowCommentsAndWhitespace", fnd::RegularExpression::allowCommentsAndWhitespace},
    {"NSRegularExpressionIgnoreMetacharacters", fnd::RegularExpression::ignoreMetacharacters},
    {"NSRegularExpressionDotMatchesLineSeparators", fnd::RegularExpression::dotMatchesLineSeparators},
    {"NSRegularExpressionAnchorsMatchLines", fnd::RegularExpression::anchorsMatchLines},
    {"NSRegularExpressionUseUnixLineSeparators", fnd::RegularExpression::useUnixLineSeparators},
    {"NSRegularExpressionUseUnicodeWordBoundaries", fnd::RegularExpression::useUnicodeWordBoundaries},
}};

// Writes the options as a list of names instead of a number, so the JSON does not depend on the
// bit values.
fnd::Json jsonFromRegularExpression(const fnd::RegularExpression& expression) {
    fnd::Json options = fnd::Json::array();
    for (const auto& [name, bit] : regularExpressionOptions) {
        // Each row is tested on its own, so an expression with caseInsensitive and
        // anchorsMatchLines gives two names, in the order of the array. A bit that has no row
        // there is not written.
        if (expression.options() & bit) {
            options.push_back(name);
        }
    }
    // Both members are present even when no option is set, in which case "options" is an empty
    // array. The reader insists on exactly two members, so adding a key here means changing its
    // check too.
    return {{"pattern", expression.pattern()}, {"options", std::move(options)}};
}

std::optional<fnd::RegularExpression> regularExpressionFromJson(const fnd::Json& json) {
    // The object must have exactly two members, and the checks below make those "pattern" and
    // "options". One extra key is enough for the whole expression to read as nothing.
    if (!json.is_object() || json.size() != 2) {
        return std::nullopt;
    }
    auto pattern = fnd::jsonString(json, "pattern");
    const fnd::Json* names = fnd::jsonMember(json, "options");
    if (!pattern || !names || !names->is_array()) {
        return std::nullopt;
    }
    std::uint32_t options = 0;
    for (const auto& name : *names) {
        for (const auto& [known, bit] : regularExpressionOptions) {
            // Names that match no row, and elements that are not text, are passed over without
            // refusing the expression. A list with one unknown name and
            // "NSRegularExpressionCaseInsensitive" gives just the caseInsensitive bit. A name that
            // occurs twice has no further effect, since the bits are combined with or.
            if (name.is_string() && name.get<std::string>() == known) {
                options |= bit;
            }
        }
    }
    // The pattern is compiled here, and one that is not accepted gives an empty result, so the
    // property reads as null.
    auto expression = fnd::RegularExpression::create(*pattern, options);
    return expression ? std::optional<fnd::RegularExpression>(std::move(*expression)) : std::nullopt;
}

std::optional<fnd::CircularRegion> regionFromJson(const fnd::Json& json) {
    // Only the number of members is checked, to match the three that the region conversion writes.
    // A member that is missing by name falls back by itself: the centre stays as constructed, the
    // radius becomes 0 and the identifier becomes empty.
    if (!json.is_object() || json.size() != 3) {
        return std::nullopt;
    }
    fnd::CircularRegion region;
    if (const fnd::Json* center = fnd::jsonMember(json, "coordinate")) {
        region.center = coordinateFromDictionary(*center);
    }
    region.radius = fnd::jsonNumber(json, "radius").value_or(0);
    region.identifier = fnd::jsonString(json, "identifier").value_or("");
    return region;
}

// Makes the list that PLQESerializationConversionFor indexes by kind. A kind that gets no set call
// here keeps two empty blocks, which is the same as having no conversion.
std::vector<PLQESerializationConversion> makeConversions() {
    using Kind = PLQEConversionKind;
    // The size is taken from Kind::region, so region has to stay the enumerator with the highest
    // value. A kind placed after it would index past the end, both here and on lookup.
    std::vector<PLQESerializationConversion> conversions(static_cast<std::size_t>(Kind::region) + 1);
    auto set = [&](Kind kind, PLQESerializationConversion conversion) {
        conversions[static_cast<std::size_t>(kind)] = std::move(conversion);
    };
    set(Kind::url, textConversion<fnd::URL>([](const fnd::URL& url) { return url.absoluteString(); },
                                            [](const std::string& text) { return fnd::URL::parse(text); }));
    set(Kind::insets, boxedConversion<ui::EdgeInsets>(dictionaryFromUIEdgeInsets,
                                                      [](const fnd::Json& json) -> std::optional<ui::EdgeInsets> {
                                                          // This has a value for whatever JSON it is given, so
                                                          // reading insets does not produce null; unusable
                                                          // members show up as zeros instead.
                                                          return edgeInsetsFromDictionary(json);
                                                      }));
    set(Kind::image, {[](const fnd::Id& value, const PLQESerializationContext* context) -> std::optional<fnd::Json> {
                          // Images are the one kind that needs the context: the provider saves the
                          // image and returns a reference, and that reference is what goes into
                          // the JSON. Without a context or a provider an image has no JSON form.
                          const auto* image = boxedValue<std::shared_ptr<ui::Image>>(value);
                          if (!image || !context || !context->imageProvider) {
                              return std::nullopt;
                          }
                          return context->imageProvider->referenceBySavingImage(*image);
                      },
                      [](const fnd::Json& json, const PLQESerializationContext* context) -> fnd::Id {
                          // Reading needs a provider as well, because the JSON holds only a
                          // reference. Without one the image reads as null.
                          if (!context || !context->imageProvider) {
                              return nullptr;
                          }
                          auto image = context->imageProvider->imageForReference(json);
                          // A null image pointer is turned into a null object and not boxed. A box
                          // around a null pointer would look like a present value to code that
                          // only tests the object.
                          return image ? fnd::Id(fnd::box(std::move(image))) : nullptr;
                      }});
    set(Kind::choiceStyle, styleConversion(PLQChoiceAnswerStyleTable));
    set(Kind::dateStyle, styleConversion(PLQDateAnswerStyleTable));
    set(Kind::numericStyle, styleConversion(PLQNumericAnswerStyleTable));
    set(Kind::timeOfDay,
        textConversion<fnd::DateComponents>(PLQTimeOfDayStringFromComponents, PLQTimeOfDayComponentsFromString));
    set(Kind::calendar,
        textConversion<fnd::Calendar>([](const fnd::Calendar& calendar) { return calendar.identifier(); },
                                      [](const std::string& text) { return fnd::Calendar::withIdentifier(text); }));
    set(Kind::formatDate,
        textConversion<fnd::Date>([](const fnd::Date& date) { return PLQResultDateTimeFormatter().string(date); },
                                  [](const std::string& text) { return PLQResultDateTimeFormatter().date(text); }));
    set(Kind::isoDate, textConversion<fnd::Date>(PLQEStringFromDateISO8601, PLQEDateFromStringISO8601));
    set(Kind::timeZone,
        boxedConversion<fnd::TimeZone>([](const fnd::TimeZone& zone) { return fnd::Json(zone.secondsFromGMT()); },
                                       [](const fnd::Json& json) -> std::optional<fnd::TimeZone> {
                                           // A zone is held in JSON as its offset in seconds, and
                                           // the zone's name is not kept. Fractions are cut
                                           // towards zero, so 3600.9 reads as 3600 and -3600.9 as
                                           // -3600. JSON that is no number, or an offset that
                                           // withSecondsFromGMT refuses, gives null.
                                           auto seconds = fnd::jsonNumber(json);
                                           return seconds ? fnd::TimeZone::withSecondsFromGMT(std::trunc(*seconds))
                                                          : std::nullopt;
                                       }));
    set(Kind::regularExpression,
        boxedConversion<fnd::RegularExpression>(jsonFromRegularExpression, regularExpressionFromJson));
    // Password rules are held by their descriptor text.
    set(Kind::passwordRules, {[](const fnd::Id& value, const PLQESerializationContext*) -> std::optional<fnd::Json> {
                                  // Unlike the boxed conversions, this one writes an object even
                                  // when the value is not a boxed string: the result is then
                                  // "rules" with an empty text.
                                  const auto* descriptor = boxedValue<std::string>(value);
                                  return fnd::Json{{"rules", descriptor ? *descriptor : std::string()}};
                              },
                              [](const fnd::Json& json, const PLQESerializationContext*) -> fnd::Id {
                                  // Exactly one member is accepted and it must be a text under
                                  // "rules". The result is a plain string object, which is why the
                                  // passwordRules property is declared with the String class.
                                  if (!json.is_object() || json.size() != 1) {
                                      return nullptr;
                                  }
                                  auto rules = fnd::jsonString(json, "rules");
                                  return rules ? fnd::Id(fnd::makeString(*rules)) : nullptr;
                              }});
    set(Kind::postalAddress, boxedConversion<fnd::PostalAddress>(
                                 [](const fnd::PostalAddress& address) {
                                     // City and street are the only parts of an address that reach
                                     // the JSON, so any other part is lost when an address is
                                     // written and read back.
                                     return fnd::Json{{"city", address.city}, {"street", address.street}};
                                 },
                                 [](const fnd::Json& json) -> std::optional<fnd::PostalAddress> {
                                     // JSON that is not an object gives no address at all, while a
                                     // missing key within an object gives an empty part. {"city":
                                     // "Oslo"} reads as an address in Oslo with an empty street.
                                     if (!json.is_object()) {
                                         return std::nullopt;
                                     }
                                     fnd::PostalAddress address;
                                     address.city = fnd::jsonString(json, "city").value_or("");
                                     address.street = fnd::jsonString(json, "street").value_or("");
                                     return address;
                                 }));
    set(Kind::coordinate, boxedConversion<fnd::Coordinate>(dictionaryFromCoordinate,
                                                           [](const fnd::Json& json) -> std::optional<fnd::Coordinate> {
                                                               // As with insets, there is a value whatever the JSON
                                                               // holds, and halves that cannot be read are 0.
                                                               return coordinateFromDictionary(json);
                                                           }));
    set(Kind::region, boxedConversion<fnd::CircularRegion>(
                          [](const fnd::CircularRegion& region) {
                              // The three members have to stay three as long as regionFromJson
                              // checks for that count; a fourth would make each region written
                              // here unreadable to it.
                              return fnd::Json{{"coordinate", dictionaryFromCoordinate(region.center)},
                                               {"radius", region.radius},
                                               {"identifier", region.identifier}};
                          },
                          regionFromJson));
    return conversions;
}

} // namespace

const PLQESerializationConversion& PLQESerializationConversionFor(PLQEConversionKind kind) {
    // The list is made on the first call and not changed afterwards, so the returned references
    // stay valid for the rest of the process. The language makes this initialisation run once even
    // when several threads call together. The index is not range-checked, so kind has to be a real
    // enumerator.
    static const std::vector<PLQESerializationConversion> conversions = makeConversions();
    return conversions[static_cast<std::size_t>(kind)];
}

// Makes a descriptor whose values are boxed image pointers and which is written after creation.
// The container class is left to the caller, so the same conversion can serve a single image or a
// collection of them. The blocks are copied, leaving the shared conversion as it was.
std::shared_ptr<PLQESerializableProperty> imagePropertyObject(std::string name, const fnd::Class* containerClass) {
    const auto& conversion = PLQESerializationConversionFor(PLQEConversionKind::image);
    return std::make_shared<PLQESerializableProperty>(
        std::move(name), &fnd::Boxed<std::shared_ptr<ui::Image>>::staticClass(), containerClass, true,
        conversion.objectToJSONBlock, conversion.jsonToObjectBlock, false);
}

namespace {

using Property = std::shared_ptr<PLQESerializableProperty>;
using Getter = PLQEPropertyGetter;
using Kind = PLQEConversionKind;

// Names for the writeAfterInit argument, so that the rows below read without bare booleans. A
// creationOnly value, such as the text of PLQTextChoice, is handed over by the init block. The
// helpers default to afterInit, so a value that must not be set on the finished object has to be
// marked in its row.
constexpr bool creationOnly = false;
constexpr bool afterInit = true;

const fnd::Class* single() {
    return &fnd::Object::staticClass();
}

// The common end of the helpers below, apart from image. Without a conversion both blocks stay
// empty, which leaves the value to the serializer's own handling of its class.
Property make(std::string name, const fnd::Class& valueClass, bool writeAfterInit,
              const fnd::Class* container = single(), std::optional<Kind> conversion = std::nullopt) {
    PLQESerializationConversion pair;
    if (conversion) {
        // This copies the pair out of the shared list. The moves below then empty only the local
        // copy, so the same kind can be used again for the next property.
        pair = PLQESerializationConversionFor(*conversion);
    }
    return std::make_shared<PLQESerializableProperty>(std::move(name), &valueClass, container, writeAfterInit,
                                                      std::move(pair.objectToJSONBlock),
                                                      std::move(pair.jsonToObjectBlock), false);
}

Property text(std::string name, bool writeAfterInit = afterInit) {
    return make(std::move(name), fnd::String::staticClass(), writeAfterInit);
}
// Flags, integers and numbers are all JSON numbers (or Booleans) to the serializer.
Property number(std::string name, bool writeAfterInit = afterInit) {
    return make(std::move(name), fnd::Number::staticClass(), writeAfterInit);
}
// With Object as the value class the descriptor puts no narrower type on the value. It serves
// properties such as a choice's "value".
Property anyValue(std::string name, bool writeAfterInit = afterInit) {
    return make(std::move(name), fnd::Object::staticClass(), writeAfterInit);
}
Property object(std::string name, const fnd::Class& valueClass, bool writeAfterInit = afterInit) {
    return make(std::move(name), valueClass, writeAfterInit);
}
// The value class is that of the elements, and the container class is what marks the property as
// an array. Passing the Array class as valueClass would describe an array of arrays.
Property arrayOf(std::string name, const fnd::Class& valueClass, bool writeAfterInit = afterInit) {
    return make(std::move(name), valueClass, writeAfterInit, &fnd::Array::staticClass());
}
Property converted(std::string name, const fnd::Class& valueClass, Kind conversion, bool writeAfterInit = afterInit) {
    return make(std::move(name), valueClass, writeAfterInit, single(), conversion);
}
// There is no writeAfterInit parameter because image descriptors are written after creation. That
// is why the init blocks of PLQBodyItem and PLQImageChoice pass null for their images.
Property image(std::string name) {
    return imagePropertyObject(std::move(name), single());
}

// Values as the init blocks pass them to the initialisers.
std::int64_t integerOf(const fnd::Id& value) {
    // A missing key, a null and a value of another class all become 0. In the init blocks that
    // means the first style of a style table or a maximum length of 0.
    auto number = std::dynamic_pointer_cast<fnd::Number>(value);
    return number ? number->integerValue() : 0;
}
bool flagOf(const fnd::Id& value) {
    // Anything that is not a Number counts as false, so an absent "exclusive" gives a choice that
    // is not exclusive.
    auto number = std::dynamic_pointer_cast<fnd::Number>(value);
    return number && number->boolValue();
}
// Copies the value out of its box, so the result stays usable after the temporary object returned
// by the getter is gone.
template <class T> std::optional<T> valueOf(const fnd::Id& value) {
    const T* typed = boxedValue<T>(value);
    return typed ? std::optional<T>(*typed) : std::nullopt;
}
// A missing array and an empty one both give an empty vector, so the initialisers cannot tell them
// apart. Elements are handed on with no check of their class.
std::vector<fnd::Id> elementsOf(const fnd::Id& value) {
    auto array = std::dynamic_pointer_cast<fnd::Array>(value);
    return array ? array->elements() : std::vector<fnd::Id>{};
}
template <class T> std::vector<std::shared_ptr<T>> typedElementsOf(const fnd::Id& value) {
    std::vector<std::shared_ptr<T>> typed;
    for (const auto& element : elementsOf(value)) {
        // Elements of another class, and nulls, are dropped without an error, and the rest keep
        // their order. Of three elements whose second is of the wrong class, the first and third
        // remain, so positions can shift against the JSON array.
        if (auto cast = std::dynamic_pointer_cast<T>(element)) {
            typed.push_back(std::move(cast));
        }
    }
    return typed;
}

// Serves the classes whose create takes nothing but an identifier. The key goes through the getter
// and need not be in the class's own row: PLQWaitStep's row does not list it, while those of
// PLQStep and PLQResult do.
template <class T> PLQEInitBlock byIdentifier() {
    return [](const fnd::Json& json, const Getter& get) -> fnd::Id {
        return T::create(PLQTextOf(get(json, "identifier")));
    };
}

class TableBuilder {
public:
    void add(const fnd::Class& cls, PLQEInitBlock initBlock, PLQESerializableProperties properties) {
        // Rows are keyed by class name, so adding a class of the same name again replaces the
        // earlier row entirely, its properties included. The row keeps the address of the class,
        // which must therefore live as long as the table.
        table_[cls.name()] =
            std::make_shared<PLQESerializableTableEntry>(&cls, std::move(initBlock), std::move(properties));
    }
    // Moves the table out, so this has to be the last call on a builder.
    PLQESerializationTable take() { return std::move(table_); }

private:
    PLQESerializationTable table_;
};

// Rows for steps, body items, form items and the result selector. A row lists only what its class
// adds: PLQInstructionStep, for one, has no "identifier" or "title" of its own here.
void addSteps(TableBuilder& table) {
    table.add(PLQResultSelector::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQResultSelector::selectorWithTaskIdentifier(PLQTextOf(get(json, "taskIdentifier")),
                                                                       PLQTextOf(get(json, "stepIdentifier")),
                                                                       PLQTextOf(get(json, "resultIdentifier")));
              },
              {text("taskIdentifier"), text("stepIdentifier"), text("resultIdentifier")});
    // The identifier is creationOnly because byIdentifier already gives it to create. The other
    // properties are applied to the finished step.
    table.add(PLQStep::staticClass(), byIdentifier<PLQStep>(),
              {text("identifier", creationOnly), number("optional"), text("title"), text("text"), text("detailText"),
               number("headerTextAlignment"), text("footnote"), number("shouldTintImages"), number("useSurveyMode"),
               arrayOf("bodyItems", PLQBodyItem::staticClass()), number("imageContentMode"), image("iconImage"),
               image("auxiliaryImage"), image("image"), number("bodyItemTextAlignment"), number("buildInBodyItems"),
               number("useExtendedPadding")});
    // The image argument is null here and the picture arrives later through the "image" property.
    // For {"useCardStyle": false} the initialiser is given true, since the key is there, and the
    // later write of the property then sets false. A missing "bodyItemStyle" becomes style 0.
    table.add(PLQBodyItem::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  // The card flag given to the initialiser says whether the key is there; its value is set later.
                  return PLQBodyItem::create(
                      PLQTextOf(get(json, "text")), PLQTextOf(get(json, "detailText")), nullptr,
                      std::dynamic_pointer_cast<PLQLearnMoreItem>(get(json, "learnMoreItem")),
                      static_cast<PLQBodyItemStyle>(static_cast<std::int32_t>(integerOf(get(json, "bodyItemStyle")))),
                      json.contains("useCardStyle"));
              },
              {text("text", creationOnly), text("detailText", creationOnly), number("bodyItemStyle", creationOnly),
               image("image"), object("learnMoreItem", PLQLearnMoreItem::staticClass()), number("useCardStyle"),
               number("useSecondaryColor")});
    // A URL that is missing or does not parse reaches create as an empty optional. The property is
    // also written after creation, so the value is offered at both points.
    table.add(PLQPDFViewerStep::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQPDFViewerStep::create(PLQTextOf(get(json, "identifier")),
                                                  valueOf<fnd::URL>(get(json, "pdfURL")));
              },
              {converted("pdfURL", fnd::Boxed<fnd::URL>::staticClass(), Kind::url), number("actionBarOption")});
    table.add(PLQWaitStep::staticClass(), byIdentifier<PLQWaitStep>(), {number("indicatorType")});
    table.add(PLQQuestionStep::staticClass(), byIdentifier<PLQQuestionStep>(),
              {object("answerFormat", PLQAnswerFormat::staticClass()), text("placeholder"), text("question"),
               number("useCardView"), object("learnMoreItem", PLQLearnMoreItem::staticClass()), text("tagText")});
    table.add(PLQInstructionStep::staticClass(), byIdentifier<PLQInstructionStep>(),
              {text("detailText"), text("footnote"), number("centerImageVertically")});
    table.add(PLQLearnMoreInstructionStep::staticClass(), byIdentifier<PLQLearnMoreInstructionStep>(), {});
    // The cast gives null when the nested object is absent or of another class, and the item is
    // then made from its text alone.
    table.add(PLQLearnMoreItem::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQLearnMoreItem::learnMoreItemWithText(
                      PLQTextOf(get(json, "text")),
                      std::dynamic_pointer_cast<PLQLearnMoreInstructionStep>(get(json, "learnMoreInstructionStep")));
              },
              {text("text"), object("learnMoreInstructionStep", PLQLearnMoreInstructionStep::staticClass())});
    table.add(PLQCompletionStep::staticClass(), byIdentifier<PLQCompletionStep>(), {});
    table.add(PLQSignatureStep::staticClass(), byIdentifier<PLQSignatureStep>(), {});
    table.add(PLQVideoInstructionStep::staticClass(), byIdentifier<PLQVideoInstructionStep>(),
              {converted("videoURL", fnd::Boxed<fnd::URL>::staticClass(), Kind::url), number("thumbnailTime")});
    table.add(PLQWebViewStep::staticClass(), byIdentifier<PLQWebViewStep>(),
              {text("html"), text("customCSS"), number("showSignatureAfterContent")});
    table.add(PLQWebViewStepResult::staticClass(), byIdentifier<PLQWebViewStepResult>(), {text("result")});
    const fnd::Class& insets = fnd::Boxed<ui::EdgeInsets>::staticClass();
    table.add(PLQImageCaptureStep::staticClass(), byIdentifier<PLQImageCaptureStep>(),
              {converted("templateImageInsets", insets, Kind::insets), text("accessibilityHint"),
               text("accessibilityInstructions"), number("captureRaw"), image("templateImage"),
               number("devicePosition")});
    table.add(PLQVideoCaptureStep::staticClass(), byIdentifier<PLQVideoCaptureStep>(),
              {converted("templateImageInsets", insets, Kind::insets), number("duration"), number("audioMute"),
               number("torchMode"), number("devicePosition"), text("accessibilityHint"),
               text("accessibilityInstructions"), image("templateImage")});
    table.add(PLQTableStep::staticClass(), byIdentifier<PLQTableStep>(),
              {arrayOf("items", fnd::Object::staticClass()), number("isBulleted"),
               arrayOf("bulletIconNames", fnd::String::staticClass()), number("allowsSelection"), number("bulletType"),
               number("pinNavigationContainer")});
    // The permission types go in through create and are not written later. typedElementsOf leaves
    // out elements that are not of class PLQPermissionType, so the step may hold fewer than the
    // JSON lists.
    table.add(PLQRequestPermissionsStep::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQRequestPermissionsStep::create(
                      PLQTextOf(get(json, "identifier")),
                      typedElementsOf<PLQPermissionType>(get(json, "permissionTypes")));
              },
              {arrayOf("permissionTypes", PLQPermissionType::staticClass(), creationOnly)});
    table.add(PLQFormStep::staticClass(), byIdentifier<PLQFormStep>(),
              {arrayOf("formItems", PLQFormItem::staticClass()), text("footnote"), number("useCardView"),
               text("footerText"), number("cardViewStyle")});
    // Identifier, text and answer format are fixed at creation, and the rest is written
    // afterwards. An answer format that is absent or of another class is passed as null.
    table.add(PLQFormItem::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQFormItem::create(PLQTextOf(get(json, "identifier")), PLQTextOf(get(json, "text")),
                                             std::dynamic_pointer_cast<PLQAnswerFormat>(get(json, "answerFormat")));
              },
              {text("identifier", creationOnly), number("optional"), number("showsProgress"),
               text("text", creationOnly), text("detailText"), text("placeholder"),
               object("answerFormat", PLQAnswerFormat::staticClass(), creationOnly),
               object("learnMoreItem", PLQLearnMoreItem::staticClass()), text("tagText")});
}

void addAnswerFormats(TableBuilder& table) {
    // The null init block means that this row offers no way to make an object. It still supplies
    // the descriptors of the two properties it lists.
    table.add(PLQAnswerFormat::staticClass(), nullptr,
              {number("showDontKnowButton"), text("customDontKnowButtonText")});
    table.add(PLQDontKnowAnswer::staticClass(), nullptr, {});
    table.add(PLQValuePickerAnswerFormat::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  // elementsOf is used here and not typedElementsOf, so the choices reach create
                  // unfiltered, in number and order as they were read.
                  return PLQValuePickerAnswerFormat::create(elementsOf(get(json, "textChoices")));
              },
              {arrayOf("textChoices", PLQTextChoice::staticClass(), creationOnly)});
    // Value pickers are filtered by class, so other elements are dropped. A separator that yields
    // no text becomes a single space.
    table.add(PLQMultipleValuePickerAnswerFormat::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQMultipleValuePickerAnswerFormat::create(
                      typedElementsOf<PLQValuePickerAnswerFormat>(get(json, "valuePickers")),
                      PLQTextOf(get(json, "separator")).value_or(" "));
              },
              {arrayOf("valuePickers", PLQValuePickerAnswerFormat::staticClass(), creationOnly),
               text("separator", creationOnly)});
    table.add(PLQTextChoiceAnswerFormat::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  // The getter has already turned the style name into a number, so
                  // "multipleChoice" arrives as 1 and is cast to the style. A missing key arrives
                  // as null and becomes 0, "singleChoice".
                  return PLQTextChoiceAnswerFormat::create(
                      static_cast<PLQChoiceAnswerStyle>(integerOf(get(json, "style"))),
                      elementsOf(get(json, "textChoices")));
              },
              {converted("style", fnd::Number::staticClass(), Kind::choiceStyle, creationOnly),
               arrayOf("textChoices", PLQTextChoice::staticClass(), creationOnly)});
    table.add(PLQTextChoice::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQTextChoice::create(PLQTextOf(get(json, "text")), PLQTextOf(get(json, "detailText")),
                                               get(json, "value"), flagOf(get(json, "exclusive")));
              },
              {text("text", creationOnly), anyValue("value", creationOnly), text("detailText", creationOnly),
               number("exclusive", creationOnly)});
    // Only the three text view properties are listed, although the init block also asks the getter
    // for "text", "detailText", "value" and "exclusive". Those descriptors stand in
    // PLQTextChoice's row, so renaming one there affects this block too.
    table.add(PLQTextChoiceOther::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQTextChoiceOther::create(
                      PLQTextOf(get(json, "text")), std::nullopt, PLQTextOf(get(json, "detailText")), std::nullopt,
                      get(json, "value"), flagOf(get(json, "exclusive")),
                      PLQTextOf(get(json, "textViewPlaceholderText")), flagOf(get(json, "textViewInputOptional")),
                      flagOf(get(json, "textViewStartsHidden")));
              },
              {text("textViewPlaceholderText", creationOnly), number("textViewInputOptional", creationOnly),
               number("textViewStartsHidden", creationOnly)});
    // Both images are passed as null and set afterwards through their own properties, while text
    // and value are available only to the init block.
    table.add(PLQImageChoice::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQImageChoice::create(nullptr, nullptr, PLQTextOf(get(json, "text")), get(json, "value"));
              },
              {text("text", creationOnly), anyValue("value", creationOnly), image("normalStateImage"),
               image("selectedStateImage")});
    table.add(
        PLQTimeOfDayAnswerFormat::staticClass(),
        [](const fnd::Json& json, const Getter& get) -> fnd::Id {
            return PLQTimeOfDayAnswerFormat::create(valueOf<fnd::DateComponents>(get(json, "defaultComponents")));
        },
        {converted("defaultComponents", fnd::Boxed<fnd::DateComponents>::staticClass(), Kind::timeOfDay, creationOnly),
         number("minuteInterval")});
    const fnd::Class& date = fnd::Boxed<fnd::Date>::staticClass();
    // The three dates use the formatDate conversion, unlike the dates of results, which use
    // isoDate. Swapping the two would change the text form of stored answer formats. Absent or
    // unreadable dates and calendars are passed as empty optionals.
    table.add(PLQDateAnswerFormat::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQDateAnswerFormat::create(
                      static_cast<PLQDateAnswerStyle>(integerOf(get(json, "style"))),
                      valueOf<fnd::Date>(get(json, "defaultDate")), valueOf<fnd::Date>(get(json, "minimumDate")),
                      valueOf<fnd::Date>(get(json, "maximumDate")), valueOf<fnd::Calendar>(get(json, "calendar")));
              },
              {converted("style", fnd::Number::staticClass(), Kind::dateStyle, creationOnly),
               converted("calendar", fnd::Boxed<fnd::Calendar>::staticClass(), Kind::calendar, creationOnly),
               converted("minimumDate", date, Kind::formatDate, creationOnly),
               converted("maximumDate", date, Kind::formatDate, creationOnly),
               converted("defaultDate", date, Kind::formatDate, creationOnly), number("minuteInterval")});
    table.add(
        PLQNumericAnswerFormat::staticClass(),
        [](const fnd::Json& json, const Getter& get) -> fnd::Id {
            auto format = PLQNumericAnswerFormat::create(
                static_cast<PLQNumericAnswerStyle>(integerOf(get(json, "style"))), PLQTextOf(get(json, "unit")),
                std::dynamic_pointer_cast<fnd::Number>(get(json, "minimum")),
                std::dynamic_pointer_cast<fnd::Number>(get(json, "maximum")),
                std::dynamic_pointer_cast<fnd::Number>(get(json, "maximumFractionDigits")));
            // create takes no default answer and the row marks the property creationOnly, so this
            // call is what carries the value over. Without it the default in the JSON would be
            // lost. An absent key passes null.
            format->setDefaultNumericAnswer(std::dynamic_pointer_cast<fnd::Number>(get(json, "defaultNumericAnswer")));
            return format;
        },
        {converted("style", fnd::Number::staticClass(), Kind::numericStyle, creationOnly), text("unit", creationOnly),
         number("minimum", creationOnly), number("maximum", creationOnly),
         number("maximumFractionDigits", creationOnly), number("defaultNumericAnswer", creationOnly),
         number("hideUnitWhenAnswerIsEmpty"), text("placeholder")});
    table.add(PLQTextAnswerFormat::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  // A missing "maximumLength" is passed as 0, because integerOf has no separate
                  // answer for an absent number.
                  return PLQTextAnswerFormat::create(integerOf(get(json, "maximumLength")));
              },
              {number("maximumLength", creationOnly),
               converted("validationRegularExpression", fnd::Boxed<fnd::RegularExpression>::staticClass(),
                         Kind::regularExpression),
               text("invalidMessage"), text("defaultTextAnswer"), number("autocapitalizationType"),
               number("autocorrectionType"), number("spellCheckingType"), number("keyboardType"),
               number("multipleLines"), number("hideClearButton"), number("hideCharacterCountLabel"),
               number("secureTextEntry"), text("textContentType"),
               converted("passwordRules", fnd::String::staticClass(), Kind::passwordRules), text("placeholder")});
    table.add(PLQEmailAnswerFormat::staticClass(), nullptr, {number("usernameField")});
    // Missing texts are replaced by empty ones before create is called. "maximumLength" is not
    // among the arguments and is written afterwards.
    table.add(
        PLQConfirmTextAnswerFormat::staticClass(),
        [](const fnd::Json& json, const Getter& get) -> fnd::Id {
            return PLQConfirmTextAnswerFormat::create(PLQTextOf(get(json, "originalItemIdentifier")).value_or(""),
                                                      PLQTextOf(get(json, "errorMessage")).value_or(""));
        },
        {text("originalItemIdentifier", creationOnly), text("errorMessage", creationOnly), number("maximumLength")});
    table.add(PLQBooleanAnswerFormat::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQBooleanAnswerFormat::create(PLQTextOf(get(json, "yes")), PLQTextOf(get(json, "no")));
              },
              {text("yes", creationOnly), text("no", creationOnly)});
    // Nothing from the JSON is needed to create this format, so both parameters are ignored and
    // the two properties are written afterwards.
    table.add(PLQLocationAnswerFormat::staticClass(),
              [](const fnd::Json&, const Getter&) -> fnd::Id { return PLQLocationAnswerFormat::create(); },
              {number("useCurrentLocation"), text("placeholder")});
    table.add(PLQCurrencyAnswerFormat::staticClass(),
              [](const fnd::Json& json, const Getter& get) -> fnd::Id {
                  return PLQCurrencyAnswerFormat::create(PLQTextOf(get(json, "localeIdentifier")).value_or(""),
                                                         PLQTextOf(get(json, "currencyCode")).value_or(""));
              },
              {text("localeIdentifier", creationOnly), text("currencyCode", creationOnly)});
}

// Rows for results and for PLQLocation, which alone among them has an init block. The others
// supply descriptors only.
void addResults(TableBuilder& table) {
    const fnd::Class& date = fnd::Boxed<fnd::Date>::staticClass();
    // The start and end dates go through the ISO 8601 text functions at the top of the file.
    table.add(PLQResult::staticClass(), nullptr,
              {text("identifier", creationOnly), converted("startDate", date, Kind::isoDate),
               converted("endDate", date, Kind::isoDate), object("userInfo", fnd::Dictionary::staticClass())});
    table.add(PLQQuestionResult::staticClass(), nullptr, {number("questionType", creationOnly)});
    table.add(PLQChoiceQuestionResult::staticClass(), nullptr, {anyValue("choiceAnswers", creationOnly)});
    table.add(PLQMultipleComponentQuestionResult::staticClass(), nullptr,
              {anyValue("componentsAnswer", creationOnly), text("separator", creationOnly)});
    table.add(PLQBooleanQuestionResult::staticClass(), nullptr, {number("booleanAnswer", creationOnly)});
    table.add(PLQTextQuestionResult::staticClass(), nullptr, {text("textAnswer", creationOnly)});
    table.add(PLQNumericQuestionResult::staticClass(), nullptr,
              {number("numericAnswer", creationOnly), text("unit", creationOnly)});
    table.add(PLQTimeOfDayQuestionResult::staticClass(), nullptr,
              {converted("dateComponentsAnswer", fnd::Boxed<fnd::DateComponents>::staticClass(), Kind::timeOfDay,
                         creationOnly)});
    // The answer is split over three properties: the date as ISO 8601 text, the calendar as its
    // identifier and the time zone as an offset in seconds.
    table.add(PLQDateQuestionResult::staticClass(), nullptr,
              {converted("dateAnswer", date, Kind::isoDate, creationOnly),
               converted("calendar", fnd::Boxed<fnd::Calendar>::staticClass(), Kind::calendar, creationOnly),
               converted("timeZone", fnd::Boxed<fnd::TimeZone>::staticClass(), Kind::timeZone, creationOnly)});
    table.add(
        PLQLocation::staticClass(),
        [](const fnd::Json& json, const Getter& get) -> fnd::Id {
            // The coordinate is read straight from the JSON, without the property's conversion.
            fnd::Coordinate coordinate;
            // Without a "coordinate" key the location keeps a Coordinate as constructed. The
            // conversion in the row below is still needed, as it is what gives a boxed coordinate
            // its JSON form.
            if (const fnd::Json* value = fnd::jsonMember(json, "coordinate")) {
                coordinate = coordinateFromDictionary(*value);
            }
            // The region, the typed text and the address are each optional, and one that cannot be
            // read is passed on as empty without stopping the location from being made.
            return PLQLocation::create(coordinate, valueOf<fnd::CircularRegion>(get(json, "region")),
                                       PLQTextOf(get(json, "userInput")),
                                       valueOf<fnd::PostalAddress>(get(json, "postalAddress")));
        },
        {text("userInput", creationOnly),
         converted("postalAddress", fnd::Boxed<fnd::PostalAddress>::staticClass(), Kind::postalAddress, creationOnly),
         converted("coordinate", fnd::Boxed<fnd::Coordinate>::staticClass(), Kind::coordinate, creationOnly),
         converted("region", fnd::Boxed<fnd::CircularRegion>::staticClass(), Kind::region, creationOnly)});
    table.add(PLQLocationQuestionResult::staticClass(), nullptr,
              {object("locationAnswer", PLQLocation::staticClass(), creationOnly)});
    table.add(PLQCollectionResult::staticClass(), nullptr, {arrayOf("results", PLQResult::staticClass())});
    table.add(PLQStepResult::staticClass(), nullptr, {text("enabledAssistiveTechnology"), number("isPreviousResult")});
    table.add(PLQVideoInstructionStepResult::staticClass(), nullptr,
              {number("playbackStoppedTime"), number("playbackCompleted")});
}

} // namespace

// The reference is not const, so a caller can add or replace rows, and every later user of the
// table sees the change.
PLQESerializationTable& PLQESerializationEncodingTable() {
    // The lambda runs once, on the first call, even if several threads arrive together. That
    // protection covers the building alone and not changes made to the table later.
    static PLQESerializationTable table = [] {
        TableBuilder builder;
        // No class is added by more than one of these three calls, so their order does not affect
        // the result. If a class were added twice, the later row would win.
        addSteps(builder);
        addAnswerFormats(builder);
        addResults(builder);
        return builder.take();
    }();
    return table;
}

} // namespace pollaris
