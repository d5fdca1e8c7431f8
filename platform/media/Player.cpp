/*
 * Drives a PlayerItem by the dispatch clock and announces the changes. A new rate, a new item or a
 * change of the item's status leads to schedule(), which stops the item, restarts it if it can
 * play and books reachedEnd for the moment it should finish. reachedEnd pins the position, posts
 * the notification and takes the end action. generation_ ties a booked callback to its schedule,
 * so an outdated one does nothing. The player must be owned by a shared_ptr, as its callbacks hold
 * it weakly.
 */
#include "media/Player.h"

#include "dispatch/Queue.h"
#include "foundation/NotificationCenter.h"

namespace media {

std::shared_ptr<Player> Player::create(const fnd::URL& url) {
    return create(PlayerItem::create(url));
}

std::shared_ptr<Player> Player::create(const std::shared_ptr<PlayerItem>& item) {
    auto player = std::make_shared<Player>();
    player->replaceCurrentItem(item);
    return player;
}

Player::~Player() {
    // The item is shared and may outlive the player; without this its position would go on
    // following the clock.
    if (item_) {
        item_->hold();
    }
}

Time Player::currentTime() const {
    return item_ ? item_->currentTime() : Time::zero();
}

PlayerStatus Player::status() const {
    return status_;
}

void Player::setRate(float rate) {
    if (rate == rate_) {
        return;
    }
    willChangeValueForKey("rate");
    rate_ = rate;
    // Comes before the announcement, so that observers of "rate" find the item already moving or
    // stopped.
    schedule();
    didChangeValueForKey("rate");
}

void Player::replaceCurrentItem(const std::shared_ptr<PlayerItem>& item) {
    if (item == item_) {
        return;
    }
    if (item_) {
        item_->hold();
    }
    itemStatus_.invalidate();
    willChangeValueForKey("currentItem");
    item_ = item;
    if (item_) {
        std::weak_ptr<Player> weak = std::static_pointer_cast<Player>(shared_from_this());
        itemStatus_ = item_->observe("status", fnd::ObservingOptions::none, [weak](fnd::Object&, const auto&) {
            if (auto player = weak.lock()) {
                player->itemStatusChanged();
            }
        });
    }
    didChangeValueForKey("currentItem");
    // The observer hears of later changes; an item that is ready already is taken up here.
    itemStatusChanged();
}

void Player::itemStatusChanged() {
    const auto status = !item_                                             ? PlayerStatus::unknown
                        : item_->status() == PlayerItemStatus::readyToPlay ? PlayerStatus::readyToPlay
                        : item_->status() == PlayerItemStatus::failed      ? PlayerStatus::failed
                                                                           : PlayerStatus::unknown;
    if (status != status_) {
        willChangeValueForKey("status");
        status_ = status;
        didChangeValueForKey("status");
    }
    // Needed even when the status is unchanged: a ready item that replaces another ready one still
    // has to be started.
    schedule();
}

void Player::schedule() {
    const auto generation = ++generation_;
    if (!item_) {
        return;
    }
    item_->hold();
    if (rate_ <= 0 || item_->status() != PlayerItemStatus::readyToPlay) {
        return;
    }
    item_->run(rate_);
    std::weak_ptr<Player> weak = std::static_pointer_cast<Player>(shared_from_this());
    auto& clock = dispatch::clock();
    // An item at 4 of 10 seconds with rate 2 has 3 seconds left, so its end is booked 3 seconds
    // from now.
    const auto deadline = clock.now() + std::chrono::duration_cast<dispatch::Clock::TimePoint::duration>(
                                            dispatch::Seconds(item_->secondsLeft(rate_)));
    clock.schedule(deadline, dispatch::Queue::main(), [weak, generation] {
        if (auto player = weak.lock()) {
            player->reachedEnd(generation);
        }
    });
}

void Player::reachedEnd(std::uint64_t generation) {
    if (generation != generation_ || !item_) {
        return;
    }
    // Keeps the item alive during the post, since an observer may replace the current item.
    auto item = item_;
    // Exactly the end, whatever the clock's rounding.
    item->holdAt(item->duration());
    if (actionAtItemEnd_ == PlayerActionAtItemEnd::none) {
        // Stays at the end with its rate.
        ++generation_;
    }
    fnd::NotificationCenter::defaultCenter()->post(std::string(PlayerItem::didPlayToEndTimeNotification), item.get());
    switch (actionAtItemEnd_) {
    case PlayerActionAtItemEnd::pause:
        setRate(0);
        break;
    case PlayerActionAtItemEnd::advance:
        // A player of one item has nothing to go on to.
        replaceCurrentItem(nullptr);
        setRate(0);
        break;
    case PlayerActionAtItemEnd::none:
        break;
    }
}

} // namespace media
