#pragma once

#include "dispatch/Clock.h"
#include "foundation/ClassBuilder.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "media/Asset.h"
#include "media/Time.h"

#include <memory>
#include <optional>
#include <string_view>

namespace media {

// Numbered as the platform numbers them.
enum class PlayerItemStatus { unknown = 0, readyToPlay = 1, failed = 2 };

// What a player plays: an asset and the position in it. Its status moves from unknown to ready to play or failed
// once the asset has been read (off the main thread); the change is announced for key-value observation of
// "status" on the main queue. Main thread only.
class PlayerItem : public fnd::Subclass<PlayerItem, fnd::Object> {
public:
    // Posted on the default notification centre, with the item as sender, when playback reaches its end.
    static constexpr std::string_view didPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

    static std::shared_ptr<PlayerItem> create(const fnd::URL& url);
    // None without an asset.
    static std::shared_ptr<PlayerItem> create(const std::shared_ptr<Asset>& asset);

    static void describe(fnd::ClassBuilder<PlayerItem>& builder) {
        builder.name("PlayerItem").readOnly("status", &PlayerItem::status);
    }

    const std::shared_ptr<Asset>& asset() const { return asset_; }
    PlayerItemStatus status() const { return status_; }
    // Why it failed.
    const std::optional<fnd::Error>& error() const { return error_; }
    // The asset's, once ready; invalid before.
    Time duration() const { return duration_; }
    // Follows the dispatch clock while its player plays it; exactly the duration at the end.
    Time currentTime() const;

    explicit PlayerItem(std::shared_ptr<Asset> asset);

private:
    friend class Player;

    void startLoading();
    void finishLoading();
    // The player's side: the position stops where it is, or moves on from now at the rate.
    void hold();
    void holdAt(Time time);
    void run(double rate);
    bool isAtEnd() const;
    // Seconds of playback left at the rate; 0 at the end.
    double secondsLeft(double rate) const;

    std::shared_ptr<Asset> asset_;
    PlayerItemStatus status_ = PlayerItemStatus::unknown;
    std::optional<fnd::Error> error_;
    Time duration_ = Time::invalid();
    Time position_ = Time::zero();
    double rate_ = 0;
    dispatch::Clock::TimePoint anchor_{};
};

} // namespace media
