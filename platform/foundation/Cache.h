#pragma once

#include "foundation/NotificationCenter.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace fnd {

// Posted by the application when the system runs short of memory.
inline constexpr const char* memoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

// A keyed cache without count or cost limits: entries leave it only when it is emptied, which it does itself on a
// memory warning from the default centre. Safe to use from several threads.
template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>> class Cache {
public:
    Cache() {
        auto center = NotificationCenter::defaultCenter();
        center_ = center;
        // The entries live in a shared block so that the observer never outlives what it empties.
        std::weak_ptr<Entries> weak = entries_;
        token_ = center->addObserver(memoryWarningNotification, nullptr, [weak](const Notification&) {
            if (auto entries = weak.lock()) {
                std::lock_guard lock(entries->mutex);
                entries->map.clear();
            }
        });
    }
    ~Cache() {
        if (auto center = center_.lock()) {
            center->removeObserver(token_);
        }
    }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    std::optional<Value> objectForKey(const Key& key) const {
        std::lock_guard lock(entries_->mutex);
        auto it = entries_->map.find(key);
        return it == entries_->map.end() ? std::nullopt : std::optional<Value>(it->second);
    }
    void setObject(Value value, const Key& key) {
        std::lock_guard lock(entries_->mutex);
        entries_->map.insert_or_assign(key, std::move(value));
    }
    void removeObjectForKey(const Key& key) {
        std::lock_guard lock(entries_->mutex);
        entries_->map.erase(key);
    }
    void removeAllObjects() {
        std::lock_guard lock(entries_->mutex);
        entries_->map.clear();
    }
    std::size_t count() const {
        std::lock_guard lock(entries_->mutex);
        return entries_->map.size();
    }

private:
    struct Entries {
        std::mutex mutex;
        std::unordered_map<Key, Value, Hash, Equal> map;
    };
    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
    std::weak_ptr<NotificationCenter> center_;
    NotificationCenter::Token token_;
};

} // namespace fnd
