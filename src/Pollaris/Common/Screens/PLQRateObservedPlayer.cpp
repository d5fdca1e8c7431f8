/*
 * Builds a player that hands changes of its rate to one observer, which is stored before the
 * observation starts.
 */
#include "Pollaris/Common/Screens/PLQRateObservedPlayer.h"

namespace pollaris {

std::shared_ptr<PLQRateObservedPlayer>
PLQRateObservedPlayer::initWithPlayerItem(const std::shared_ptr<media::PlayerItem>& item,
                                          std::shared_ptr<PLQKeyValueObserving> observer) {
    auto player = std::make_shared<PLQRateObservedPlayer>();
    // Put in before the rate is observed, so a rate change during this call is not forwarded.
    player->replaceCurrentItem(item);
    player->observer_ = std::move(observer);
    // The registration lives inside the player, so the handler never outlives it.
    auto* self = player.get();
    player->rateObservation_ =
        player->observe("rate", fnd::ObservingOptions::newValue, [self](fnd::Object& object, const auto& change) {
            // Without an observer, changes are dropped.
            if (self->observer_) {
                self->observer_->observeValueForKeyPath(change.key, object, change);
            }
        });
    return player;
}

} // namespace pollaris
