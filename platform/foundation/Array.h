#pragma once

#include "foundation/ClassBuilder.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace fnd {

// The platform's array of objects (mutable). Elements are never absent: an absent object is stored as the
// shared Null. Key-value coding maps over the elements; the key path "@count" gives the element count.
class Array final : public Subclass<Array, Object> {
public:
    Array() = default;
    explicit Array(std::vector<Id> elements);

    static std::shared_ptr<Array> make(std::vector<Id> elements = {}) {
        return std::make_shared<Array>(std::move(elements));
    }
    static std::shared_ptr<Array> of(std::initializer_list<Id> elements) { return make(std::vector<Id>(elements)); }

    std::size_t count() const { return elements_.size(); }
    bool empty() const { return elements_.empty(); }
    // Raises NSRangeException beyond the end.
    const Id& objectAtIndex(std::size_t index) const;
    const std::vector<Id>& elements() const { return elements_; }
    auto begin() const { return elements_.begin(); }
    auto end() const { return elements_.end(); }

    void addObject(Id object);
    void removeAllObjects() { elements_.clear(); }
    bool containsObject(const Object& object) const;

    bool isEqual(const Object& other) const override;
    std::size_t hash() const override { return detail::hashElements(elements_); }
    // "(\n    a,\n    b\n)"
    std::string description() const override;
    // A new array holding the same elements.
    Id copy() const override { return make(elements_); }
    // The texts of the elements that have one, joined by ", ".
    std::optional<std::string> stringValue() const override;

    Id valueForKey(std::string_view key) const override;
    void setValueForKey(const Id& value, std::string_view key) override;
    Id valueForKeyPath(std::string_view keyPath) const override;

    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;

    static void describe(ClassBuilder<Array>& builder) { builder.name("Array"); }

private:
    std::vector<Id> elements_;
};

namespace detail {
// An element as the collection descriptions show it: texts quoted unless plain, nested lines indented.
std::string elementDescription(const Id& element);
} // namespace detail

} // namespace fnd
