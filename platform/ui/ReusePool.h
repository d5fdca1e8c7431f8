#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// The views a table or collection view makes from registered factories and keeps for reuse, by reuse identifier.
template <class V> class ReusePool {
public:
    using Factory = std::function<std::shared_ptr<V>(const std::string& reuseIdentifier)>;

    // An empty factory removes the registration.
    void registerFactory(const std::string& identifier, Factory factory) {
        if (factory) {
            factories_[identifier] = std::move(factory);
        } else {
            factories_.erase(identifier);
        }
    }
    bool isRegistered(const std::string& identifier) const { return factories_.contains(identifier); }

    // A free view of the identifier, told to prepare for reuse; none when none is free.
    std::shared_ptr<V> takeFree(const std::string& identifier) {
        auto found = free_.find(identifier);
        if (found == free_.end() || found->second.empty()) {
            return nullptr;
        }
        auto view = std::move(found->second.back());
        found->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    // A free view, else a new one from the registered factory; none when neither exists.
    std::shared_ptr<V> takeOrMake(const std::string& identifier) {
        if (auto view = takeFree(identifier)) {
            return view;
        }
        auto factory = factories_.find(identifier);
        return factory == factories_.end() ? nullptr : factory->second(identifier);
    }
    // Views without an identifier are not kept.
    void giveBack(const std::string& identifier, std::shared_ptr<V> view) {
        if (!identifier.empty() && view) {
            free_[identifier].push_back(std::move(view));
        }
    }
    std::size_t freeCount(const std::string& identifier) const {
        auto found = free_.find(identifier);
        return found == free_.end() ? 0 : found->second.size();
    }

private:
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<V>>> free_;
};

} // namespace ui
