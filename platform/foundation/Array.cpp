/*
 * Implements the mutable object array and the array helpers other foundation code reaches through
 * the detail functions. The constructor and decoding turn absent objects into the shared Null, and
 * adding refuses them, so comparing, printing and key-value calls can dereference elements without
 * checking. Key-value reads go out to the elements and come back as a new array with one entry per
 * element. Printing passes each element through elementDescription, which indents nested
 * collections.
 */
#include "foundation/Array.h"

#include "foundation/Boxed.h"
#include "foundation/Dictionary.h"
#include "foundation/Exception.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"

#include <algorithm>
#include <fmt/format.h>

namespace fnd {

Array::Array(std::vector<Id> elements) : elements_(std::move(elements)) {
    for (auto& element : elements_) {
        // Replacing instead of dropping keeps positions: {a, absent, b} still counts 3, with Null
        // at index 1.
        if (!element) {
            element = Null::null();
        }
    }
}

const Id& Array::objectAtIndex(std::size_t index) const {
    // Raising has to leave the method here, since the read below does no bounds check of its own.
    if (index >= elements_.size()) {
        Exception::raise(ExceptionName::range,
                         fmt::format("index {} beyond bounds [0 .. {}]", index, elements_.size() - 1));
    }
    return elements_[index];
}

void Array::addObject(Id object) {
    if (!object) {
        Exception::raise(ExceptionName::invalidArgument, "object cannot be nil");
    }
    elements_.push_back(std::move(object));
}

bool Array::containsObject(const Object& object) const {
    return std::any_of(elements_.begin(), elements_.end(), [&](const Id& e) { return e->isEqual(object); });
}

bool Array::isEqual(const Object& other) const {
    auto* array = dynamic_cast<const Array*>(&other);
    // The size check comes first because the loop indexes both arrays with the same i.
    if (!array || array->elements_.size() != elements_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        if (!elements_[i]->isEqual(*array->elements_[i])) {
            return false;
        }
    }
    return true;
}

std::string Array::description() const {
    if (elements_.empty()) {
        return "(\n)";
    }
    std::string text = "(\n";
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        text += "    " + detail::elementDescription(elements_[i]);
        text += i + 1 < elements_.size() ? ",\n" : "\n";
    }
    return text + ")";
}

std::optional<std::string> Array::stringValue() const {
    std::string text;
    bool first = true;
    for (const auto& element : elements_) {
        // Elements without a text are skipped, so the separator depends on the first flag and not
        // on the index: "a", a Data object, "b" gives "a, b". With no texts at all the result is
        // an empty text, not an absent one.
        if (auto part = element->stringValue()) {
            text += first ? *part : ", " + *part;
            first = false;
        }
    }
    return text;
}

Id Array::valueForKey(std::string_view key) const {
    if (key == "@count") {
        return Number::integer(static_cast<std::int64_t>(elements_.size()));
    }
    std::vector<Id> values;
    values.reserve(elements_.size());
    for (const auto& element : elements_) {
        values.push_back(element->valueForKey(key));
    }
    // make() stores Null for an element that answered with nothing, so result i still belongs to
    // element i.
    return make(std::move(values));
}

void Array::setValueForKey(const Id& value, std::string_view key) {
    // Elements are set in order, so if one raises, those before it keep the new value.
    for (const auto& element : elements_) {
        element->setValueForKey(value, key);
    }
}

Id Array::valueForKeyPath(std::string_view keyPath) const {
    // A path starting with "@" is about the array itself; passed on below, it would be asked of
    // each element instead. Other paths go whole to the elements, which resolve the remaining
    // steps themselves.
    if (keyPath.starts_with('@')) {
        return valueForKey(keyPath.substr(0, keyPath.find('.')));
    }
    std::vector<Id> values;
    values.reserve(elements_.size());
    for (const auto& element : elements_) {
        values.push_back(element->valueForKeyPath(keyPath));
    }
    return make(std::move(values));
}

void Array::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeObjects("elements", elements_);
}

void Array::initWithCoder(KeyedUnarchiver& coder) {
    elements_ = coder.decodeObjects("elements");
    for (auto& element : elements_) {
        if (!element) {
            element = Null::null();
        }
    }
}

namespace detail {

const Class& arrayClass() {
    return Array::staticClass();
}

Id makeArray(std::vector<Id> elements) {
    return Array::make(std::move(elements));
}

// The result refers into the array object, so it is valid only while that object lives and its
// elements are not changed.
const std::vector<Id>& arrayElements(const Id& array, std::string_view key) {
    auto* typed = dynamic_cast<const Array*>(array.get());
    if (!typed) {
        raiseWrongClass(key, array, Array::staticClass());
    }
    return typed->elements();
}

std::optional<std::vector<Id>> decodeArrayElements(KeyedUnarchiver& coder, std::string_view key,
                                                   const Class& elementClass) {
    auto array = coder.decodeArrayOfObjects(key, elementClass);
    return array ? std::optional<std::vector<Id>>(array->elements()) : std::nullopt;
}

std::span<const Class* const> propertyListClasses() {
    // Static storage keeps the returned span valid after the call.
    static const Class* const classes[] = {&String::staticClass(), &Number::staticClass(),
                                           &Null::staticClass(),   &Boxed<Data>::staticClass(),
                                           &Array::staticClass(),  &Dictionary::staticClass()};
    return classes;
}

std::string elementDescription(const Id& element) {
    if (element == Null::null()) {
        return "\"<null>\"";
    }
    if (auto* text = dynamic_cast<const String*>(element.get())) {
        const auto& value = text->value();
        // The unsigned char parameter matters: isalnum is undefined for negative values, which
        // bytes of non-ASCII text can be. "a.b_1" prints bare, while "two words" and the empty
        // text get quotes.
        bool plain = !value.empty() && std::all_of(value.begin(), value.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '.';
        });
        return plain ? value : "\"" + value + "\"";
    }
    std::string text = describe(element);
    std::string indented;
    for (char c : text) {
        indented += c;
        // Only lines after the first are indented here, as the caller indents the first. A nested
        // "(\n    a\n)" becomes "(\n        a\n    )".
        if (c == '\n') {
            indented += "    ";
        }
    }
    return indented;
}

} // namespace detail

} // namespace fnd
