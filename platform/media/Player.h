#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/URL.h"
#include "media/PlayerItem.h"

#include <cstdint>
#include <memory>

namespace media {

// Numbered as the platform numbers them.
enum class PlayerActionAtItemEnd { advance = 0, pause = 1, none = 2 };
enum class PlayerStatus { unknown = 0, readyToPlay = 1, failed = 2 };

// Plays one item. There is no picture or sound output here: while the rate is not 0 and the item is ready, the
// item's current time follows the dispatch clock, and at the item's end its current time is exactly its duration,
// its did-play-to-end notification is posted and the action at item end is taken. "rate", "status" and
// "currentItem" are announced for key-value observation. Playback runs forwards only. Main thread only.
class Player : public fnd::Subclass<Player, fnd::Object> {
public:
    static std::shared_ptr<Player> create(const fnd::URL& url);
    static std::shared_ptr<Player> create(const std::shared_ptr<PlayerItem>& item = nullptr);

    static void describe(fnd::ClassBuilder<Player>& builder) {
        builder.name("Player")
            .readOnly("rate", &Player::rate)
            .readOnly("status", &Player::status)
            .readOnly("currentItem", &Player::currentItem);
    }

    void play() { setRate(1); }
    void pause() { setRate(0); }
    float rate() const { return rate_; }
    void setRate(float rate);

    const std::shared_ptr<PlayerItem>& currentItem() const { return item_; }
    void replaceCurrentItem(const std::shared_ptr<PlayerItem>& item);
    // Pause until set.
    PlayerActionAtItemEnd actionAtItemEnd() const { return actionAtItemEnd_; }
    void setActionAtItemEnd(PlayerActionAtItemEnd action) { actionAtItemEnd_ = action; }

    // The current item's; zero without one.
    Time currentTime() const;
    // Follows the current item: ready to play once it is, failed when it failed.
    PlayerStatus status() const;

    Player() = default;
    ~Player() override;

private:
    void itemStatusChanged();
    // Stops the position where it is and, while playing a ready item, lets it move on until its end.
    void schedule();
    void reachedEnd(std::uint64_t generation);

    std::shared_ptr<PlayerItem> item_;
    fnd::KeyValueObservation itemStatus_;
    float rate_ = 0;
    PlayerActionAtItemEnd actionAtItemEnd_ = PlayerActionAtItemEnd::pause;
    PlayerStatus status_ = PlayerStatus::unknown;
    // Scheduled ends of an earlier schedule are stale.
    std::uint64_t generation_ = 0;
};

} // namespace media
