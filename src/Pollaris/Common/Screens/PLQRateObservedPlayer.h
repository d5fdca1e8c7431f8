#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Object.h"
#include "media/Player.h"
#include "media/PlayerItem.h"

#include <memory>
#include <string_view>

namespace pollaris {

// Receives the key-value changes an object was registered for.
class PLQKeyValueObserving {
public:
    virtual ~PLQKeyValueObserving() = default;
    virtual void observeValueForKeyPath(std::string_view keyPath, fnd::Object& object,
                                        const fnd::KeyValueChange& change) = 0;
};

// A player that tells its observer of every change of its "rate", with the new value, for as long as it exists. It
// keeps the observer alive, so that a screen hears of the stop that ends playback even after it was left.
class PLQRateObservedPlayer : public fnd::Subclass<PLQRateObservedPlayer, media::Player> {
public:
    static void describe(fnd::ClassBuilder<PLQRateObservedPlayer>& builder) { builder.name("PLQRateObservedPlayer"); }

    static std::shared_ptr<PLQRateObservedPlayer> initWithPlayerItem(const std::shared_ptr<media::PlayerItem>& item,
                                                                     std::shared_ptr<PLQKeyValueObserving> observer);

    const std::shared_ptr<PLQKeyValueObserving>& observer() const { return observer_; }

private:
    std::shared_ptr<PLQKeyValueObserving> observer_;
    // Declared after the observer, so that it ends first.
    fnd::KeyValueObservation rateObservation_;
};

} // namespace pollaris
