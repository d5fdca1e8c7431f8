/*
 * Plays a short generated clip on a hand-driven clock and checks the player's time, its announced
 * rates and its end notifications. PlayerClip supplies the clip and the clock, and PlayerWatch
 * records what the player announces from the moment it is built. Loading is waited for by running
 * the main loop, whereas playback moves only when a test advances the clock, so the expected times
 * can be worked out exactly.
 */
#include "MovieFixtures.h"

#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Number.h"
#include "media/Player.h"
#include "support/TempDirectory.h"

#include <fstream>

using namespace media;

namespace {

// The clock is declared before the override that refers to it, so it is built first and destroyed
// last.
struct PlayerClip {
    testsupport::TempDirectory directory;
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};

    // A one-second clip of 30 frames, made with the platform's own writer.
    std::shared_ptr<PlayerItem> clipItem() {
        auto path = directory.path() / "clip.mp4";
        // The file is written once for each fixture; a further call makes a new item from the same
        // clip.
        if (!std::filesystem::exists(path)) {
            mediatest::writeMp4Clip(path, {});
        }
        return PlayerItem::create(fnd::URL::fileURLWithPath(path.string()));
    }

    // Failure ends the wait too, since it is also a status other than unknown. Callers that care
    // which of the two happened check the status afterwards.
    bool waitUntilLoaded(const std::shared_ptr<PlayerItem>& item) {
        return dispatch::runMainUntil([&] { return item->status() != PlayerItemStatus::unknown; },
                                      dispatch::Seconds(20));
    }
};

// What a player announced: its rates in order and the end notifications of its item.
struct PlayerWatch {
    std::vector<float> rates;
    int ends = 0;
    fnd::KeyValueObservation rate;
    fnd::NotificationCenter::Token end;

    // Both callbacks capture this, so the watch must stay where it was built. The end observer is
    // bound to the item that is current now, so the player needs its item first.
    explicit PlayerWatch(const std::shared_ptr<media::Player>& player) {
        rate = player->observe("rate", fnd::ObservingOptions::newValue, [this](fnd::Object&, const auto& change) {
            rates.push_back(std::static_pointer_cast<fnd::Number>(change.newValue)->floatValue());
        });
        end = fnd::NotificationCenter::defaultCenter()->addObserver(
            std::string(PlayerItem::didPlayToEndTimeNotification), player->currentItem().get(),
            [this](const fnd::Notification&) { ++ends; });
    }
    ~PlayerWatch() { fnd::NotificationCenter::defaultCenter()->removeObserver(end); }
};

} // namespace

TEST(Player, PlaysToEndOnClockAndPauses) {
    PlayerClip f;
    auto item = f.clipItem();
    auto player = media::Player::create(item);
    EXPECT_EQ(player->actionAtItemEnd(), PlayerActionAtItemEnd::pause);
    PlayerWatch watch(player);
    // Asked to play before the item is ready: the time waits for it.
    player->play();
    // This quarter second passes before the item has loaded and must not count: the time below is
    // still 0.
    f.clock.advance(dispatch::Seconds(0.25));
    ASSERT_TRUE(f.waitUntilLoaded(item));
    EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);
    EXPECT_EQ(player->status(), PlayerStatus::readyToPlay);
    EXPECT_NEAR(item->duration().seconds(), 1.0, 1e-3);
    EXPECT_EQ(player->currentTime().seconds(), 0);

    f.clock.advance(dispatch::Seconds(0.5));
    EXPECT_NEAR(player->currentTime().seconds(), 0.5, 1e-3);
    EXPECT_EQ(watch.rates, std::vector<float>{1});
    EXPECT_EQ(watch.ends, 0);

    // 0.5 + 0.6 passes the end at 1.0, so the time stops at the duration and the rate drops to 0.
    f.clock.advance(dispatch::Seconds(0.6));
    EXPECT_EQ(watch.rates, (std::vector<float>{1, 0}));
    EXPECT_EQ(watch.ends, 1);
    EXPECT_EQ(item->currentTime(), item->duration());
    EXPECT_EQ(item->currentTime().value, item->duration().value);
    // More time after the end must bring neither a second notification nor a later time.
    f.clock.advance(dispatch::Seconds(2));
    EXPECT_EQ(watch.ends, 1);
    EXPECT_EQ(player->currentTime(), item->duration());
}

TEST(Player, PauseHalfWayKeepsTheTime) {
    PlayerClip f;
    auto item = f.clipItem();
    ASSERT_TRUE(f.waitUntilLoaded(item));
    auto player = media::Player::create(item);
    PlayerWatch watch(player);
    player->play();
    f.clock.advance(dispatch::Seconds(0.5));
    player->pause();
    EXPECT_EQ(watch.rates, (std::vector<float>{1, 0}));
    // Clock time that passes while paused is not made up for later.
    f.clock.advance(dispatch::Seconds(2));
    EXPECT_NEAR(player->currentTime().seconds(), 0.5, 1e-3);
    EXPECT_EQ(watch.ends, 0);
    // Playing on reaches the end from where it stopped.
    player->play();
    // 0.5 + 0.49 stays just short of the end at 1.0; the next 0.02 crosses it.
    f.clock.advance(dispatch::Seconds(0.49));
    EXPECT_EQ(watch.ends, 0);
    f.clock.advance(dispatch::Seconds(0.02));
    EXPECT_EQ(watch.ends, 1);
    EXPECT_EQ(player->currentTime(), item->duration());
}

TEST(Player, WithoutActionAtEndTheRateStays) {
    PlayerClip f;
    auto item = f.clipItem();
    ASSERT_TRUE(f.waitUntilLoaded(item));
    auto player = media::Player::create(item);
    player->setActionAtItemEnd(PlayerActionAtItemEnd::none);
    PlayerWatch watch(player);
    // Setting a rate starts playback without play(). At rate 2, 0.6 seconds of clock cover 1.2
    // seconds of clip, which is past the end, yet no rate of 0 is announced.
    player->setRate(2);
    f.clock.advance(dispatch::Seconds(0.6));
    EXPECT_EQ(watch.ends, 1);
    EXPECT_EQ(watch.rates, std::vector<float>{2});
    EXPECT_EQ(player->currentTime(), item->duration());
    f.clock.advance(dispatch::Seconds(1));
    EXPECT_EQ(watch.ends, 1);
}

TEST(Player, UnplayableItemFails) {
    PlayerClip f;
    auto text = f.directory.path() / "notes.txt";
    std::ofstream(text) << "no pictures here\n";
    auto player = media::Player::create(fnd::URL::fileURLWithPath(text.string()));
    // Collects each status as it is announced, to show that the player goes straight to failed,
    // once, without passing through ready.
    std::vector<PlayerStatus> statuses;
    auto observation = player->observe("status", fnd::ObservingOptions::none,
                                       [&](fnd::Object&, const auto&) { statuses.push_back(player->status()); });
    // The watch takes the current item in its constructor, so even a player of an unplayable file
    // must have one.
    PlayerWatch watch(player);
    player->play();
    ASSERT_TRUE(f.waitUntilLoaded(player->currentItem()));
    EXPECT_EQ(player->currentItem()->status(), PlayerItemStatus::failed);
    ASSERT_TRUE(player->currentItem()->error());
    EXPECT_EQ(statuses, std::vector<PlayerStatus>{PlayerStatus::failed});
    // The earlier play() must not start the time or reach an end once loading has failed.
    f.clock.advance(dispatch::Seconds(5));
    EXPECT_EQ(watch.ends, 0);
    EXPECT_EQ(player->currentTime().seconds(), 0);
}
