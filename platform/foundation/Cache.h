#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace fnd {

// An in-memory cache: a map whose entries may go when it holds more than its count or total cost limits allow
// (0: no limit), the least recently used (stored or found) first. Safe to use from any thread.
template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>> class Cache {
public:
    std::optional<Value> objectForKey(const Key& key) {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            return std::nullopt;
        }
        order_.splice(order_.end(), order_, found->second.place);
        return found->second.value;
    }

    // Replaces what the key held, then evicts down to the limits. An entry dearer than the whole cost limit is not
    // kept, and takes nothing else with it.
    void setObject(const Key& key, Value value, std::size_t cost = 0) {
        std::lock_guard lock(mutex_);
        eraseLocked(key);
        if (totalCostLimit_ > 0 && cost > totalCostLimit_) {
            return;
        }
        order_.push_back(key);
        entries_.emplace(key, Entry{std::move(value), cost, std::prev(order_.end())});
        totalCost_ += cost;
        evictLocked();
    }

    void removeObjectForKey(const Key& key) {
        std::lock_guard lock(mutex_);
        eraseLocked(key);
    }

    void removeAllObjects() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        order_.clear();
        totalCost_ = 0;
    }

    std::size_t countLimit() const {
        std::lock_guard lock(mutex_);
        return countLimit_;
    }
    void setCountLimit(std::size_t limit) {
        std::lock_guard lock(mutex_);
        countLimit_ = limit;
        evictLocked();
    }
    std::size_t totalCostLimit() const {
        std::lock_guard lock(mutex_);
        return totalCostLimit_;
    }
    void setTotalCostLimit(std::size_t limit) {
        std::lock_guard lock(mutex_);
        totalCostLimit_ = limit;
        evictLocked();
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return totalCost_;
    }

private:
    struct Entry {
        Value value;
        std::size_t cost = 0;
        typename std::list<Key>::iterator place;
    };

    void eraseLocked(const Key& key) {
        auto found = entries_.find(key);
        if (found == entries_.end()) {
            return;
        }
        totalCost_ -= found->second.cost;
        order_.erase(found->second.place);
        entries_.erase(found);
    }

    void evictLocked() {
        while (!order_.empty() && ((countLimit_ > 0 && entries_.size() > countLimit_) ||
                                   (totalCostLimit_ > 0 && totalCost_ > totalCostLimit_))) {
            eraseLocked(Key(order_.front()));
        }
    }

    mutable std::mutex mutex_;
    std::unordered_map<Key, Entry, Hash, Equal> entries_;
    std::list<Key> order_; // least recently used first
    std::size_t countLimit_ = 0;
    std::size_t totalCostLimit_ = 0;
    std::size_t totalCost_ = 0;
};

} // namespace fnd
