#pragma once

#include "reactive/Publisher.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fnd {

struct Notification {
    std::string name;
    // The sender, compared by identity only; nullptr for none.
    const void* object = nullptr;
    // Values of any kind: the reachability status under "status", a keyboard frame, a text.
    std::map<std::string, std::any> userInfo;

    // The entry when it holds a T; nullptr when it is missing or of another type.
    template <class T> const T* userInfoValue(const std::string& key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

// Broadcasts notifications by name. Delivery is synchronous, on the posting thread, in the order the observers were
// added. Observers may be added and removed from any thread, also from inside a delivery: one removed during a post
// is not called after its removal, one added during a post first hears the next one.
class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
public:
    using Block = std::function<void(const Notification&)>;

    // Identifies one registration for its removal.
    class Token {
    public:
        Token() = default;
        explicit operator bool() const { return id_ != 0; }
        bool operator==(const Token&) const = default;

    private:
        friend class NotificationCenter;
        explicit Token(std::uint64_t id) : id_(id) {}
        std::uint64_t id_ = 0;
    };

    static std::shared_ptr<NotificationCenter> defaultCenter();
    static std::shared_ptr<NotificationCenter> create();

    // Hears notifications of the name, from the sender only, or from any sender when it is nullptr.
    Token addObserver(std::string name, const void* sender, Block block);
    // Calls the member function while the observer lives; the observer is held weakly.
    template <class T>
    Token addObserver(const std::shared_ptr<T>& observer, void (T::*method)(const Notification&), std::string name,
                      const void* sender = nullptr) {
        std::weak_ptr<T> weak = observer;
        return add(std::move(name), sender, observer.get(), [weak, method](const Notification& notification) {
            if (auto target = weak.lock()) {
                ((*target).*method)(notification);
            }
        });
    }

    void removeObserver(Token token);
    // Removes every registration made with this observer object.
    void removeObserver(const void* observer);

    // The notifications of the name (from the sender, or any when nullptr) as a stream that never ends; cancelling
    // the subscription removes the observer. The centre is held weakly.
    rx::AnyPublisher<Notification, rx::Never> publisher(std::string name, const void* sender = nullptr);

    void post(const Notification& notification);
    void post(std::string name, const void* sender = nullptr, std::map<std::string, std::any> userInfo = {});

private:
    struct Entry {
        std::uint64_t id;
        std::string name;
        const void* sender;
        const void* owner;
        Block block;
        std::atomic<bool> active{true};
    };

    Token add(std::string name, const void* sender, const void* owner, Block block);
    void removeWhere(const std::function<bool(const Entry&)>& matches);

    std::mutex mutex_;
    std::uint64_t nextId_ = 1;
    std::vector<std::shared_ptr<Entry>> entries_;
};

} // namespace fnd
