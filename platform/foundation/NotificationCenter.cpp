#include "foundation/NotificationCenter.h"

#include <algorithm>

namespace fnd {

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    static const std::shared_ptr<NotificationCenter> center = create();
    return center;
}

std::shared_ptr<NotificationCenter> NotificationCenter::create() {
    return std::make_shared<NotificationCenter>();
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* sender, Block block) {
    return add(std::move(name), sender, nullptr, std::move(block));
}

NotificationCenter::Token NotificationCenter::add(std::string name, const void* sender, const void* owner,
                                                  Block block) {
    std::lock_guard lock(mutex_);
    auto entry = std::make_shared<Entry>();
    entry->id = nextId_++;
    entry->name = std::move(name);
    entry->sender = sender;
    entry->owner = owner;
    entry->block = std::move(block);
    entries_.push_back(entry);
    return Token(entry->id);
}

void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& matches) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& entry) {
        if (!matches(*entry)) {
            return false;
        }
        entry->active = false; // a post already under way skips it from now on
        return true;
    });
}

void NotificationCenter::removeObserver(Token token) {
    removeWhere([&](const Entry& entry) { return entry.id == token.id_; });
}

void NotificationCenter::removeObserver(const void* observer) {
    if (observer != nullptr) {
        removeWhere([&](const Entry& entry) { return entry.owner == observer; });
    }
}

rx::AnyPublisher<Notification, rx::Never> NotificationCenter::publisher(std::string name, const void* sender) {
    std::weak_ptr<NotificationCenter> weakCenter = weak_from_this();
    return rx::AnyPublisher<Notification, rx::Never>(
        [weakCenter, name = std::move(name), sender](rx::Observer<Notification, rx::Never> observer) {
            auto center = weakCenter.lock();
            if (!center) {
                return rx::AnyCancellable();
            }
            Token token = center->addObserver(name, sender, std::move(observer.receive));
            return rx::AnyCancellable([weakCenter, token] {
                if (auto center = weakCenter.lock()) {
                    center->removeObserver(token);
                }
            });
        });
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Entry>> receivers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_) {
            if (entry->name == notification.name &&
                (entry->sender == nullptr || entry->sender == notification.object)) {
                receivers.push_back(entry);
            }
        }
    }
    // Called without the lock, so that observers can post, add and remove.
    for (const auto& entry : receivers) {
        if (entry->active) {
            entry->block(notification);
        }
    }
}

void NotificationCenter::post(std::string name, const void* sender, std::map<std::string, std::any> userInfo) {
    post(Notification{std::move(name), sender, std::move(userInfo)});
}

} // namespace fnd
