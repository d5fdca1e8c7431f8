#pragma once

#include "foundation/ClassBuilder.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fnd {

// The platform's dictionary (mutable), keyed by objects (usually Strings), in insertion order. Key-value coding
// reads and writes entries by text key, and every change of an entry is announced to observers of its key
// (a form screen's saved answers are observed this way).
class Dictionary final : public Subclass<Dictionary, Object> {
public:
    struct Entry {
        Id key;
        Id value;
    };

    Dictionary() = default;
    static std::shared_ptr<Dictionary> make() { return std::make_shared<Dictionary>(); }
    // Text keys, in order.
    static std::shared_ptr<Dictionary> of(std::initializer_list<std::pair<std::string, Id>> entries);

    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Id objectForKey(const Object& key) const;
    Id objectForKey(std::string_view key) const;
    // An absent value removes the entry.
    void setObject(Id value, Id key);
    void setObject(Id value, std::string_view key);
    void removeObjectForKey(const Object& key) { setObject(nullptr, key.self()); }
    void removeObjectForKey(std::string_view key) { setObject(nullptr, key); }
    void removeAllObjects();
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Id> allKeys() const;

    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    // "{\n    key = value;\n}"
    std::string description() const override;
    Id copy() const override;

    // Keys beginning with "@" are the object's own; all others name entries.
    Id valueForKey(std::string_view key) const override;
    void setValueForKey(const Id& value, std::string_view key) override;

    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;

    static void describe(ClassBuilder<Dictionary>& builder) { builder.name("Dictionary"); }

private:
    template <class Matches> std::ptrdiff_t find(std::size_t hash, Matches matches) const;
    std::ptrdiff_t indexOf(const Object& key) const;
    std::ptrdiff_t indexOf(std::string_view key) const;
    void store(std::ptrdiff_t index, Id value, Id key);
    void reindex();

    std::vector<Entry> entries_;
    std::unordered_multimap<std::size_t, std::size_t> index_; // key hash -> position in entries_
};

} // namespace fnd
