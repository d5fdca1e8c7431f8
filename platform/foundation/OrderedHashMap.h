#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace fnd {

template <class K>
concept OrderedHashMapKey = std::is_convertible_v<const K&, std::string_view>;

// The object type behind fnd::Json: entries stay in insertion order (several stored formats depend on it), and a
// hash index over the keys makes lookup and insertion constant-time on average once an object outgrows a few keys,
// so hostile input with many keys reads in linear time. Small objects, by far the most common, are scanned.
// The interface is the part of a map that nlohmann::basic_json uses. Keys are texts.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class OrderedHashMap {
public:
    using key_type = Key;
    using mapped_type = T;
    using value_type = std::pair<const Key, T>;
    using Container = std::vector<value_type, Allocator>;
    using allocator_type = Allocator;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using reverse_iterator = typename Container::reverse_iterator;
    using const_reverse_iterator = typename Container::const_reverse_iterator;
    using size_type = typename Container::size_type;
    using difference_type = typename Container::difference_type;
    using reference = value_type&;
    using const_reference = const value_type&;
    // Transparent, so texts of any kind are looked up without making a key.
    using key_compare = std::equal_to<>;

    OrderedHashMap() = default;
    explicit OrderedHashMap(const Allocator& allocator) : entries_(allocator) {}
    template <class InputIt>
    requires std::is_convertible_v<typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>
    OrderedHashMap(InputIt first, InputIt last, const Allocator& allocator = Allocator()) : entries_(allocator) {
        insert(first, last);
    }
    OrderedHashMap(std::initializer_list<value_type> init, const Allocator& allocator = Allocator())
        : entries_(allocator) {
        insert(init.begin(), init.end());
    }

    iterator begin() noexcept { return entries_.begin(); }
    iterator end() noexcept { return entries_.end(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }
    const_iterator cbegin() const noexcept { return entries_.cbegin(); }
    const_iterator cend() const noexcept { return entries_.cend(); }
    reverse_iterator rbegin() noexcept { return entries_.rbegin(); }
    reverse_iterator rend() noexcept { return entries_.rend(); }
    const_reverse_iterator rbegin() const noexcept { return entries_.rbegin(); }
    const_reverse_iterator rend() const noexcept { return entries_.rend(); }

    bool empty() const noexcept { return entries_.empty(); }
    size_type size() const noexcept { return entries_.size(); }
    size_type max_size() const noexcept { return entries_.max_size(); }

    void clear() noexcept {
        entries_.clear();
        slots_.clear();
    }

    void swap(OrderedHashMap& other) noexcept {
        entries_.swap(other.entries_);
        slots_.swap(other.slots_);
    }

    // An existing key keeps its place and its value.
    template <OrderedHashMapKey K, class V> std::pair<iterator, bool> emplace(K&& key, V&& value) {
        if (size_type position = locate(key); position != npos) {
            return {begin() + static_cast<difference_type>(position), false};
        }
        entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                              std::forward_as_tuple(std::forward<V>(value)));
        added();
        return {std::prev(end()), true};
    }

    std::pair<iterator, bool> insert(const value_type& value) { return emplace(value.first, value.second); }
    std::pair<iterator, bool> insert(value_type&& value) { return emplace(value.first, std::move(value.second)); }
    template <class InputIt>
    requires std::is_convertible_v<typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first) {
            emplace(first->first, first->second);
        }
    }

    template <OrderedHashMapKey K> T& operator[](K&& key) { return emplace(std::forward<K>(key), T{}).first->second; }
    template <OrderedHashMapKey K> const T& operator[](const K& key) const { return at(key); }

    template <OrderedHashMapKey K> T& at(const K& key) {
        size_type position = locate(key);
        if (position == npos) {
            throw std::out_of_range("key not found");
        }
        return entries_[position].second;
    }
    template <OrderedHashMapKey K> const T& at(const K& key) const {
        return const_cast<OrderedHashMap&>(*this).at(key);
    }

    template <OrderedHashMapKey K> iterator find(const K& key) {
        size_type position = locate(key);
        return position == npos ? end() : begin() + static_cast<difference_type>(position);
    }
    template <OrderedHashMapKey K> const_iterator find(const K& key) const {
        size_type position = locate(key);
        return position == npos ? end() : begin() + static_cast<difference_type>(position);
    }
    template <OrderedHashMapKey K> size_type count(const K& key) const { return locate(key) == npos ? 0 : 1; }
    template <OrderedHashMapKey K> bool contains(const K& key) const { return locate(key) != npos; }

    // Erasing moves the later entries up, so it costs linear time, as in a vector.
    template <OrderedHashMapKey K> size_type erase(const K& key) {
        size_type position = locate(key);
        if (position == npos) {
            return 0;
        }
        erase(begin() + static_cast<difference_type>(position));
        return 1;
    }
    iterator erase(iterator position) { return erase(position, std::next(position)); }
    iterator erase(iterator first, iterator last) {
        auto offset = std::distance(begin(), first);
        if (first == last) {
            return first;
        }
        // Keys are const, so the survivors are copied into a new vector rather than moved down.
        Container kept(entries_.get_allocator());
        kept.reserve(entries_.size() - static_cast<size_type>(std::distance(first, last)));
        for (auto it = begin(); it != end(); ++it) {
            if (it == first) {
                it = last;
                if (it == end()) {
                    break;
                }
            }
            kept.emplace_back(it->first, std::move(it->second));
        }
        entries_.swap(kept);
        rebuildIndex();
        return begin() + offset;
    }

    friend bool operator==(const OrderedHashMap& a, const OrderedHashMap& b) { return a.entries_ == b.entries_; }
    friend auto operator<=>(const OrderedHashMap& a, const OrderedHashMap& b) { return a.entries_ <=> b.entries_; }

private:
    static constexpr size_type npos = static_cast<size_type>(-1);
    // Up to this many keys a scan is cheaper than hashing.
    static constexpr size_type scannedSize = 8;

    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

    size_type locate(std::string_view key) const {
        if (slots_.empty()) {
            for (size_type i = 0; i < entries_.size(); ++i) {
                if (std::string_view(entries_[i].first) == key) {
                    return i;
                }
            }
            return npos;
        }
        std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hashOf(key) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
            size_type position = slots_[slot] - 1;
            if (std::string_view(entries_[position].first) == key) {
                return position;
            }
        }
        return npos;
    }

    void place(size_type position) {
        std::size_t mask = slots_.size() - 1;
        std::size_t slot = hashOf(entries_[position].first) & mask;
        while (slots_[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        slots_[slot] = static_cast<std::uint32_t>(position + 1);
    }

    // After an entry was appended: at most half the slots are used, so a probe ends soon.
    void added() {
        if (slots_.empty() ? entries_.size() > scannedSize : entries_.size() * 2 > slots_.size()) {
            rebuildIndex();
        } else if (!slots_.empty()) {
            place(entries_.size() - 1);
        }
    }

    void rebuildIndex() {
        slots_.clear();
        if (entries_.size() <= scannedSize) {
            return;
        }
        slots_.assign(std::bit_ceil(entries_.size() * 2), 0);
        for (size_type position = 0; position < entries_.size(); ++position) {
            place(position);
        }
    }

    Container entries_;
    std::vector<std::uint32_t> slots_; // position + 1 of the entry whose key hashes there; 0 is free
};

} // namespace fnd
