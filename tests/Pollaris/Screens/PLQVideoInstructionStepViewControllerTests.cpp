/*
 * Shows a workflow whose first step is a video instruction and follows that step from its
 * placeholder to the thumbnail, into the presented player screen and on to the result stored in
 * the session. The clip is a real file in a temporary directory, with a colour for each frame, so
 * one pixel tells which frame an image shows. Reading the file happens off the main queue and has
 * to be waited for, while presentation and playback follow the harness clock. Playing therefore
 * means waiting for the thumbnail, tapping it, and advancing the clock past the transition. The
 * player that reports its rate is also tested alone, and the last test measures the layout in a
 * tablet sheet.
 */
#include "Pollaris/Common/Model/PLQVideoInstructionStep.h"
#include "Pollaris/Common/Model/PLQVideoInstructionStepResult.h"
#include "Pollaris/Common/Screens/PLQRateObservedPlayer.h"
#include "Pollaris/Common/Screens/PLQVideoInstructionStepViewController.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "Session/InMemorySession.h"
#include "Session/PollarisResultBridge.h"
#include "dispatch/MainLoop.h"
#include "media/PlayerViewController.h"
#include "platform/media/MovieFixtures.h"
#include "support/DeviceScreens.h"
#include "support/TempDirectory.h"
#include "ui/PresentationPlacement.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ten flat frames at four a second, each its own colour: 2.5 seconds, frame i shown from i / 4 seconds on.
constexpr int videoInstructionClipFrames = 10;

struct VideoInstructionScreenFixture : ::testing::Test {
    // Members are built before this body runs, so the temporary directory is already there to take
    // the clip.
    VideoInstructionScreenFixture() {
        mediatest::writeMp4Clip(clipPath(), {.frames = videoInstructionClipFrames, .framesPerSecond = 4});
    }
    ~VideoInstructionScreenFixture() override {
        // A shown player holds the screen; it lets go once dismissed.
        if (screen && screen->presentedViewController()) {
            // The guard above also covers a test that failed before it had a screen. Settling lets
            // the dismissal finish while the harness still exists.
            screen->dismiss(false);
            harness.settle();
        }
    }

    std::filesystem::path clipPath() const { return movies.path() / "quay.mp4"; }

    // fixtures/video-instruction.json with the clip as the video of its first step, changed as a test says.
    std::string definition(const std::function<void(fnd::Json&)>& change = {}) const {
        auto json = screenstest::readFixture("video-instruction");
        // A reference into the parsed JSON, so what is written here and by the caller's change
        // ends up in the dumped text.
        auto& step = json["steps"][0];
        step["videoURL"] = fnd::URL::fileURLWithPath(clipPath().string()).absoluteString();
        // The change runs after the URL is filled in, so a test can override that as well, for
        // example by erasing the video.
        if (change) {
            change(step);
        }
        return json.dump();
    }

    // The workflow in the window with its first screen loaded; nothing has run on the main queue yet.
    void show(const std::function<void(fnd::Json&)>& change = {},
              const std::function<void(pollaris::PLQVideoInstructionStep&)>& prepare = {}) {
        auto workflow = harness.build(definition(change));
        ASSERT_NE(workflow, nullptr);
        // The workflow holds adapters. The step whose image the tests watch is the one wrapped by
        // the first adapter.
        auto adapter = std::dynamic_pointer_cast<pollaris::PLQStepAdapter>(workflow->bvSteps().front());
        ASSERT_NE(adapter, nullptr);
        step = std::dynamic_pointer_cast<pollaris::PLQVideoInstructionStep>(adapter->plqStep());
        ASSERT_NE(step, nullptr);
        // Has to happen before the workflow is shown: the screen looks at the step's image when it
        // loads and decides then whether it needs a placeholder.
        if (prepare) {
            prepare(*step);
        }
        harness.show(workflow);
        screen = harness.top<pollaris::PLQVideoInstructionStepViewController>();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->stepView(), nullptr);
    }

    // The placeholder turning null is the sign that the frame has arrived. A screen that never had
    // one passes at once, so this alone does not prove that there is a thumbnail.
    bool waitForThumbnail() {
        return dispatch::runMainUntil([&] { return screen->placeholder() == nullptr; }, dispatch::Seconds(20));
    }

    // The index of the clip's frame that an image shows.
    static int frameShown(const std::shared_ptr<ui::Image>& image) {
        // The frames are flat, so the middle pixel is enough to name the frame and stays clear of
        // anything at the edges.
        const auto& bitmap = image->bitmap();
        return mediatest::frameIndexOf(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2),
                                       videoInstructionClipFrames);
    }

    // The tap on the thumbnail presents the player screen; the video plays once the presentation has ended.
    std::shared_ptr<media::PlayerViewController> playFromTheThumbnail() {
        // The image view is checked too, because the wait also succeeds on a screen that has
        // neither placeholder nor video.
        if (!waitForThumbnail() || !screen->imageView()) {
            ADD_FAILURE() << "no thumbnail";
            return nullptr;
        }
        // Settling and layout come before the measuring; a frame read earlier could put the tap
        // beside the image.
        harness.settle();
        harness.window->layoutIfNeeded();
        // Converting to nullptr gives window coordinates, which are what the touch delivery on the
        // window takes.
        const auto image = screen->imageView()->convertTo(screen->imageView()->bounds(), nullptr);
        ui::TouchDelivery(harness.window).tap({image.midX(), image.midY()});
        auto player = std::dynamic_pointer_cast<media::PlayerViewController>(screen->presentedViewController());
        if (!player) {
            ADD_FAILURE() << "the tap presented no player screen";
            return nullptr;
        }
        // The item reads the file off the main queue; the presentation ends on the clock.
        EXPECT_TRUE(dispatch::runMainUntil(
            [&] { return player->player()->status() == media::PlayerStatus::readyToPlay; }, dispatch::Seconds(20)));
        EXPECT_EQ(player->player()->rate(), 0) << "not before the presentation has ended";
        // Advances by just the length of the transition, so playback starts with none of the clip
        // used up. Tests that advance the clock afterwards can count the playing time from zero.
        harness.clock.advance(dispatch::Seconds(ui::ViewController::transitionDuration));
        dispatch::drainMain();
        EXPECT_EQ(player->player()->rate(), 1);
        return player;
    }

    // Continues to the next step and answers the video result the session then holds under the step's identifier.
    std::shared_ptr<pollaris::PLQVideoInstructionStepResult> continueAndReadTheStoredResult() {
        // A player still on screen is dismissed first, so that the tap on the continue button
        // meets the step's own page. A test that played nothing skips this.
        if (auto player = screen->presentedViewController()) {
            player->dismiss(false);
            harness.settle();
        }
        EXPECT_TRUE(harness.tapContinue());
        EXPECT_EQ(harness.topIdentifier(), "after");
        // The session stores a wrapper, and the video result sits inside it. If either is missing
        // or of another type, the answer is null, which callers check with ASSERT_NE.
        auto stored = std::dynamic_pointer_cast<brivant::PollarisStepResult>(harness.session()->provider("intro"));
        return stored ? std::dynamic_pointer_cast<pollaris::PLQVideoInstructionStepResult>(stored->result()) : nullptr;
    }

    // Declared before the harness and so destroyed after it: the clip stays on disk for as long as
    // a screen might read it.
    testsupport::TempDirectory movies;
    screenstest::StepScreenHarness harness;
    std::shared_ptr<pollaris::PLQVideoInstructionStep> step;
    // Null until show() sets it, or until the tablet test does, which presents the runner itself.
    // A further show() in the same test replaces both this and the step.
    std::shared_ptr<pollaris::PLQVideoInstructionStepViewController> screen;
};

} // namespace

using PLQVideoInstructionStepViewController = VideoInstructionScreenFixture;

TEST_F(PLQVideoInstructionStepViewController, ThePlaceholderGivesWayToTheFrameAtTheThumbnailTimeOrTheLastWholeSecond) {
    struct Case {
        int thumbnailTime;
        int frame;
    };
    // At four frames a second, time 0 gives frame 0 and time 1 gives 1 * 4 = 4. Time 10 lies
    // beyond the 2.5 seconds of the clip, so the last whole second, 2, is used: 2 * 4 = 8.
    for (auto [thumbnailTime, frame] : {Case{0, 0}, Case{1, 4}, Case{10, 8}}) {
        SCOPED_TRACE(thumbnailTime);
        show([&](fnd::Json& json) { json["thumbnailTime"] = thumbnailTime; });
        ASSERT_NE(screen->placeholder(), nullptr);
        // Until the frame arrives the placeholder itself is the step's image, so the page has a
        // picture to show and to put the symbol on.
        EXPECT_EQ(step->image, screen->placeholder());
        EXPECT_EQ(screen->placeholder()->size(), ui::Size(100, 100));
        EXPECT_NE(screen->imageView(), nullptr);
        EXPECT_NE(screen->playImageView(), nullptr) << "the symbol shows over the placeholder too";

        ASSERT_TRUE(waitForThumbnail());
        harness.settle();
        ASSERT_NE(step->image, nullptr);
        // The size tells the two pictures apart: the placeholder was 100 by 100, the frame of the
        // clip is 64 by 48.
        EXPECT_EQ(step->image->size(), ui::Size(64, 48));
        EXPECT_EQ(frameShown(step->image), frame);
        ASSERT_NE(screen->imageView(), nullptr);
        // Checked on the view as well as on the step, since a new image in the step is of no use
        // if the page still shows the old one.
        EXPECT_EQ(frameShown(screen->imageView()->image()), frame);
        ASSERT_NE(screen->playImageView(), nullptr);
        EXPECT_EQ(screen->playImageView()->superview(), screen->stepView());
        EXPECT_NE(screen->playTapGestureRecognizer(), nullptr);
    }
}

TEST_F(PLQVideoInstructionStepViewController, SwitchingToDarkWhileTheFrameIsPendingMakesANewPlaceholderAndAsksAgain) {
    show();
    auto light = screen->placeholder();
    ASSERT_NE(light, nullptr);
    // The middle of the 100 by 100 placeholder: bright in the light style, and below 60 after the
    // switch to dark.
    EXPECT_GT(light->bitmap().pixel(50, 50).red, 200);

    // The switch comes before any wait for the thumbnail, so it meets a page that still shows its
    // placeholder.
    harness.setInterfaceStyle(ui::UserInterfaceStyle::dark);
    auto dark = screen->placeholder();
    ASSERT_NE(dark, nullptr);
    EXPECT_NE(dark, light);
    EXPECT_LT(dark->bitmap().pixel(50, 50).red, 60);
    EXPECT_EQ(step->image, dark);

    ASSERT_TRUE(waitForThumbnail());
    harness.settle();
    // Frame 4 begins at 4 / 4 = 1 second, so the request made after the switch still uses the
    // step's thumbnail time.
    EXPECT_EQ(frameShown(step->image), 4);
}

TEST_F(PLQVideoInstructionStepViewController, AStepWithItsOwnImageKeepsIt) {
    auto own = ui::Image::create(mediatest::colourFrame(7, 30, 20));
    // The image goes in through the prepare callback, because set after show() it would come too
    // late to keep the placeholder away.
    show({}, [&](pollaris::PLQVideoInstructionStep& prepared) { prepared.image = own; });
    EXPECT_EQ(screen->placeholder(), nullptr);
    harness.settle();
    // The same pointer after settling: no frame from the clip has taken its place later on. The
    // video is still there, so the symbol and the tap remain.
    EXPECT_EQ(step->image, own);
    EXPECT_NE(screen->playImageView(), nullptr);
    EXPECT_NE(screen->playTapGestureRecognizer(), nullptr);
}

TEST_F(PLQVideoInstructionStepViewController, WithoutAVideoThereIsNoImageNoPlaySymbolAndNoTap) {
    show([](fnd::Json& json) { json.erase("videoURL"); });
    harness.settle();
    EXPECT_EQ(step->image, nullptr);
    EXPECT_EQ(screen->placeholder(), nullptr);
    EXPECT_EQ(screen->imageView(), nullptr);
    EXPECT_EQ(screen->playImageView(), nullptr);
    EXPECT_EQ(screen->playTapGestureRecognizer(), nullptr);
    EXPECT_TRUE(screen->stepView()->gestureRecognizers().empty());
    // There is no image view to aim at, so the tap goes to a fixed point of the window and must
    // present nothing.
    ui::TouchDelivery(harness.window).tap({195, 200});
    harness.settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(PLQVideoInstructionStepViewController, PlayedToTheEndTheStopIsTheDurationAndCompleted) {
    show();
    auto player = playFromTheThumbnail();
    ASSERT_NE(player, nullptr);
    // NaN means that no stop has been noted; starting to play does not count as one.
    EXPECT_TRUE(std::isnan(screen->playbackStoppedTime()));
    // The clip lasts 10 / 4 = 2.5 seconds, so 3 seconds run half a second past its end. The stop
    // has to read 2.5, not 3.
    harness.clock.advance(dispatch::Seconds(3.0));
    dispatch::drainMain();
    EXPECT_EQ(player->player()->rate(), 0);
    EXPECT_DOUBLE_EQ(screen->playbackStoppedTime(), 2.5);
    EXPECT_TRUE(screen->playbackCompleted());

    // Continuing dismisses the player first, and neither that nor the step change may alter the
    // stop already noted.
    auto video = continueAndReadTheStoredResult();
    ASSERT_NE(video, nullptr);
    EXPECT_DOUBLE_EQ(video->playbackStoppedTime, 2.5);
    EXPECT_TRUE(video->playbackCompleted);
}

TEST_F(PLQVideoInstructionStepViewController, StoppedBeforeTheEndTheStopIsNotedButNotCompleted) {
    show();
    auto player = playFromTheThumbnail();
    ASSERT_NE(player, nullptr);
    harness.clock.advance(dispatch::Seconds(1.0));
    // The main queue is not drained before the next check: the screen has to note the stop while
    // the pause changes the rate.
    player->player()->pause();
    EXPECT_NEAR(screen->playbackStoppedTime(), 1.0, 1e-3);
    EXPECT_FALSE(screen->playbackCompleted());

    // The later dismissal of the paused player must not move the stop away from 1 second or turn
    // it into a completed one.
    auto video = continueAndReadTheStoredResult();
    ASSERT_NE(video, nullptr);
    EXPECT_NEAR(video->playbackStoppedTime, 1.0, 1e-3);
    EXPECT_FALSE(video->playbackCompleted);
}

TEST_F(PLQVideoInstructionStepViewController, AResultTakenBeforePlayingHoldsNoStopAndTheSessionSnapshotIsStillMade) {
    show();
    harness.settle();
    auto video = continueAndReadTheStoredResult();
    ASSERT_NE(video, nullptr);
    // NaN equals nothing, not even itself, so this has to be asked with isnan and not with a
    // comparison.
    EXPECT_TRUE(std::isnan(video->playbackStoppedTime));
    EXPECT_FALSE(video->playbackCompleted);

    // JSON has no number for NaN, which makes the result of an unplayed video the one to try a
    // snapshot with.
    auto snapshot = harness.session()->makeInMemorySnapshot();
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error().localizedDescription();
    // Only answers write themselves into the session's JSON; the unplayed stop cannot spoil it.
    EXPECT_EQ(snapshot->payload(), fnd::Json::object());
}

TEST_F(PLQVideoInstructionStepViewController, RendersTheThumbnailUnderThePlaySymbol) {
    show();
    // Without this wait the picture could be taken while the placeholder is still showing.
    ASSERT_TRUE(waitForThumbnail());
    harness.settle();
    harness.expectMatchesLightAndDarkReferences("video-instruction");
}

namespace {

// Writes down the rates in the order they are reported. A change that carries no number is kept as
// -1, so it shows up as a mismatch instead of being lost.
struct RateRecorder : pollaris::PLQKeyValueObserving {
    std::vector<double> rates;
    void observeValueForKeyPath(std::string_view keyPath, fnd::Object&, const fnd::KeyValueChange& change) override {
        auto rate = std::dynamic_pointer_cast<fnd::Number>(change.newValue);
        EXPECT_EQ(keyPath, "rate");
        rates.push_back(rate ? rate->doubleValue() : -1);
    }
};

} // namespace

TEST(PLQRateObservedPlayer, TellsItsObserverOfEveryRateAndKeepsItUntilItGoes) {
    auto observer = std::make_shared<RateRecorder>();
    std::weak_ptr<RateRecorder> watched = observer;
    // The move gives away the test's only strong pointer, so from here on the weak pointer tells
    // whether the player keeps the observer alive. There is no item to play: the rates are
    // reported without one.
    auto player = pollaris::PLQRateObservedPlayer::initWithPlayerItem(nullptr, std::move(observer));
    player->play();
    player->setRate(2);
    player->pause();
    ASSERT_FALSE(watched.expired()) << "the player keeps its observer";
    // play() gives 1, setRate(2) gives 2 and pause() gives 0, each reported once and in that
    // order.
    EXPECT_EQ(watched.lock()->rates, (std::vector<double>{1, 2, 0}));
    // Letting go of the player has to free the observer too, which fails if the two hold each
    // other.
    player.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(PLQVideoInstructionStepViewController, InATabletSheetTheFooterIsWholeAndEveryTextScrollsClearOfIt) {
    // Holds the tablet idiom for the length of the test; the window's traits are set to match it
    // in the loop.
    ui::ScopedDeviceIdiom idiom(ui::UserInterfaceIdiom::pad);
    // Taller than the sheet on both tablets: a picture sized for the screen, three texts and a bullet.
    const auto withDetail = [](fnd::Json& s) {
        s["detailText"] = "This first screen is the onboarding workflow: it shows until it is completed once.";
        s["bodyItems"] = fnd::Json::array(
            {{{"_class", "PLQBodyItem"}, {"text", "Tap the picture to play the video."}, {"bodyItemStyle", 1}}});
    };
    for (auto size : {ui::Size{768, 1024}, ui::Size{1024, 1366}}) {
        SCOPED_TRACE(std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
        harness.window->setFrame(ui::Rect(ui::Point(), size));
        auto traits = harness.window->traitCollection();
        // The size classes are worked out from the window's new size, so that the layout sees the
        // same traits as a tablet of that size.
        const auto classes = ui::Window::sizeClassesFor(size, ui::UserInterfaceIdiom::pad);
        traits.userInterfaceIdiom = ui::UserInterfaceIdiom::pad;
        traits.horizontalSizeClass = classes.horizontal;
        traits.verticalSizeClass = classes.vertical;
        traits.displayScale = 1;
        harness.window->setTraitCollection(traits);
        // A sheet needs a screen to be presented over, so a plain list becomes the root and the
        // runner goes on top of it.
        auto list = ui::NavigationController::create(std::make_shared<testsupport::PlacesList>());
        harness.showRoot(list);
        harness.settle();
        auto runner = harness.makeRunner(harness.build(definition(withDetail)));
        runner->setModalPresentationStyle(ui::ModalPresentationStyle::formSheet);
        list->present(runner, false);
        // The runner is presented here and not by the harness, so the harness is given it before
        // being asked for the top screen.
        harness.runner = runner;
        harness.settle();
        screen = harness.top<pollaris::PLQVideoInstructionStepViewController>();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitForThumbnail());
        harness.settle();
        harness.window->layoutIfNeeded();

        const auto sheet = runner->view()->convertTo(runner->view()->bounds(), nullptr);
        ASSERT_LT(sheet.height(), size.height) << "shown as a card";
        const auto& page = screen->stepView();
        const auto& scroll = page->scrollView();
        const auto& footer = page->navigationFooterView();
        const auto button = footer->continueButton()->convertTo(footer->continueButton()->bounds(), nullptr);
        // The inset takes the corner radius off the top and the bottom of the sheet, so a button
        // reaching into the band of the rounded corners fails.
        EXPECT_TRUE(sheet.insetBy(0, ui::sheetCornerRadius).contains(button))
            << "the button lies whole inside the sheet, clear of its rounded corners";

        // Each text has an offset within the scroll's reach at which it shows between the bar and the footer (read
        // at the top of the content, where the scroll's points are the content's).
        ASSERT_EQ(scroll->contentOffset().y, 0);
        // The bar and the footer are measured in the scroll view's points, the same as the texts
        // below, so that the numbers can be subtracted directly.
        const double barBottom = runner->navigationBar().convertTo(runner->navigationBar().bounds(), scroll).maxY();
        const double footerTop = footer->convertTo(footer->bounds(), scroll).minY();
        const double reach =
            std::max(0.0, scroll->contentSize().height + scroll->contentInset().bottom - scroll->bounds().height());
        const auto content = page->stepContentView();
        std::vector<std::shared_ptr<ui::View>> texts{content->titleLabel(), content->textLabel(),
                                                     content->detailTextLabel(), content->bodyContainerView()};
        for (const auto& text : texts) {
            ASSERT_NE(text, nullptr);
            const auto frame = text->convertTo(text->bounds(), scroll);
            // The smallest offset that lifts the text's lower edge to the footer, and then the
            // largest that keeps its upper edge below the bar. With the footer at 600, the bar
            // ending at 50, a reach of 300 and a text from 650 to 700, that is 100 to 300, so it
            // can be seen. With a reach of 80 the range would be empty.
            const double from = std::max(0.0, frame.maxY() - footerTop);
            const double to = std::min(reach, frame.minY() - barBottom);
            EXPECT_LE(from, to) << "never in sight: " << text->objectClass().name() << " at " << frame.minY();
        }
        // If everything fitted without scrolling, the loop above would say nothing about texts
        // hidden by the footer.
        ASSERT_GT(reach, 0) << "the texts under the footer can be scrolled to";
        // Scrolls to the very end, where the last text has to stand clear of the footer in the
        // picture.
        scroll->setContentOffset({0, reach});
        harness.window->layoutIfNeeded();
        // The smaller tablet alone has reference pictures; the larger one is covered by the
        // measurements above.
        if (size.width == 768) {
            harness.expectMatchesLightAndDarkReferences("video-instruction-tablet-sheet");
        }
        // Takes the sheet down before the next size gives the window a new frame and a new root.
        runner->dismiss(false);
        harness.settle();
    }
}
