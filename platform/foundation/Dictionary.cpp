/*
 * Keeps key and value pairs in a vector in insertion order, with index_ mapping each key's hash to
 * its position there. Lookups go through find; setObject and removeAllObjects end in store, which
 * updates both containers and tells observers. The two must agree after each change, and no entry
 * holds an absent key or value, so a null result means that the key is missing.
 */
#include "foundation/Dictionary.h"

#include "foundation/Array.h"
#include "foundation/Boxed.h"

namespace fnd {

std::shared_ptr<Dictionary> Dictionary::of(std::initializer_list<std::pair<std::string, Id>> entries) {
    auto dictionary = make();
    for (const auto& [key, value] : entries) {
        dictionary->setObject(value, key);
    }
    return dictionary;
}

// Returns a position in entries_, or -1. Different keys may share a hash, so matches has the last
// word among the candidates.
template <class Matches> std::ptrdiff_t Dictionary::find(std::size_t hash, Matches matches) const {
    auto [first, last] = index_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (matches(*entries_[it->second].key)) {
            return static_cast<std::ptrdiff_t>(it->second);
        }
    }
    return -1;
}

std::ptrdiff_t Dictionary::indexOf(const Object& key) const {
    return find(key.hash(), [&](const Object& candidate) { return candidate.isEqual(key); });
}

std::ptrdiff_t Dictionary::indexOf(std::string_view key) const {
    // A String hashes as its text, so text keys are found without boxing.
    return find(std::hash<std::string_view>()(key), [&](const Object& candidate) {
        auto* text = dynamic_cast<const String*>(&candidate);
        return text && text->value() == key;
    });
}

Id Dictionary::objectForKey(const Object& key) const {
    auto index = indexOf(key);
    return index < 0 ? nullptr : entries_[index].value;
}

Id Dictionary::objectForKey(std::string_view key) const {
    auto index = indexOf(key);
    return index < 0 ? nullptr : entries_[index].value;
}

void Dictionary::setObject(Id value, Id key) {
    if (!key) {
        Exception::raise(ExceptionName::invalidArgument, "key cannot be nil");
    }
    auto index = indexOf(*key);
    // For a key already present only the value is replaced; the first key object stays.
    store(index, std::move(value), std::move(key));
}

void Dictionary::setObject(Id value, std::string_view key) {
    auto index = indexOf(key);
    // A String is made only for a new key; otherwise the stored one is passed, which gives store
    // the text to announce.
    store(index, std::move(value), index < 0 ? makeString(std::string(key)) : entries_[index].key);
}

// An index of -1 adds an entry; an existing one replaces the value, or removes the entry if value
// is absent. Removing a missing key does nothing and announces nothing.
void Dictionary::store(std::ptrdiff_t index, Id value, Id key) {
    if (index < 0 && !value) {
        return;
    }
    // Observers watch entries by their text key.
    auto* text = hasObservers() ? dynamic_cast<const String*>(key.get()) : nullptr;
    if (text) {
        willChangeValueForKey(text->value());
    }
    if (index < 0) {
        // The position must be taken before the push, and the hash before key is moved away. text
        // stays valid, as the entry then holds the String.
        index_.emplace(key->hash(), entries_.size());
        entries_.push_back({std::move(key), std::move(value)});
    } else if (value) {
        entries_[index].value = std::move(value);
    } else {
        entries_.erase(entries_.begin() + index);
        // Erasing shifts the later entries down by one, so their positions in index_ are stale.
        reindex();
    }
    if (text) {
        didChangeValueForKey(text->value());
    }
}

void Dictionary::removeAllObjects() {
    while (!entries_.empty()) {
        // Goes through store so that observers hear of each key. store takes key by value, which
        // keeps it alive through the erase.
        store(static_cast<std::ptrdiff_t>(entries_.size() - 1), nullptr, entries_.back().key);
    }
}

void Dictionary::reindex() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        index_.emplace(entries_[i].key->hash(), i);
    }
}

std::vector<Id> Dictionary::allKeys() const {
    std::vector<Id> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) {
        keys.push_back(entry.key);
    }
    return keys;
}

bool Dictionary::isEqual(const Object& other) const {
    auto* dictionary = dynamic_cast<const Dictionary*>(&other);
    if (!dictionary || dictionary->count() != count()) {
        return false;
    }
    for (const auto& entry : entries_) {
        // With equal counts, finding each entry in the other is enough, whatever the order.
        auto value = dictionary->objectForKey(*entry.key);
        if (!value || !value->isEqual(*entry.value)) {
            return false;
        }
    }
    return true;
}

std::size_t Dictionary::hash() const {
    std::size_t hash = entries_.size();
    for (const auto& entry : entries_) {
        hash ^= entry.key->hash(); // order-independent, as equality is
    }
    return hash;
}

std::string Dictionary::description() const {
    std::string text = "{\n";
    for (const auto& entry : entries_) {
        text +=
            "    " + detail::elementDescription(entry.key) + " = " + detail::elementDescription(entry.value) + ";\n";
    }
    return text + "}";
}

Id Dictionary::copy() const {
    auto copy = make();
    copy->entries_ = entries_;
    // Holds positions, not pointers, so it fits the copied entries unchanged.
    copy->index_ = index_;
    return copy;
}

Id Dictionary::valueForKey(std::string_view key) const {
    if (key.starts_with('@')) {
        return key == "@count" ? detail::boxInteger(static_cast<std::int64_t>(count())) : Object::valueForKey(key);
    }
    return objectForKey(key);
}

void Dictionary::setValueForKey(const Id& value, std::string_view key) {
    setObject(value, key);
}

void Dictionary::encodeWithCoder(KeyedArchiver& coder) const {
    std::vector<Id> keys, values;
    keys.reserve(entries_.size());
    values.reserve(entries_.size());
    for (const auto& entry : entries_) {
        keys.push_back(entry.key);
        values.push_back(entry.value);
    }
    // Two parallel lists: the key at position i belongs to the value at position i.
    coder.encodeObjects("keys", keys);
    coder.encodeObjects("values", values);
}

void Dictionary::initWithCoder(KeyedUnarchiver& coder) {
    auto keys = coder.decodeObjects("keys");
    auto values = coder.decodeObjects("values");
    if (keys.size() != values.size()) {
        coder.failWithReason("a dictionary's keys and values differ in number");
        return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // setObject fills index_ on the way and would raise for an absent key, so incomplete pairs
        // are skipped. If a key occurs twice, the later value wins.
        if (keys[i] && values[i]) {
            setObject(values[i], keys[i]);
        }
    }
}

} // namespace fnd
