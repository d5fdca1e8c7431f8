/*
 * Exercises the player's screen in three ways: through the calls its delegate receives, through
 * pixels of its rendered view, and through its controls as a user would tap them. The delegate
 * here writes down each call together with the controller's state at that moment, so the order and
 * timing of calls can be compared as a list of strings. Rendering tests load a generated clip,
 * move a hand-driven clock to a known time and pause, which fixes the frame that must appear.
 * Control tests find buttons by accessibility label, in a presented player and in one embedded in
 * another screen.
 */
#include "MovieFixtures.h"

#include "media/PlayerViewController.h"
#include "support/DeviceScreens.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/Control.h"
#include "ui/ViewRenderer.h"

using namespace media;

namespace {

const std::filesystem::path playerReferenceDirectory = testsupport::sourcePath("tests/platform/media/reference");

// Records calls as text. Where the state at the time of the call matters, it goes into the text,
// so a call made too early or too late shows up as a different string.
class FullScreenDelegate : public PlayerViewControllerDelegate {
public:
    void playerViewControllerWillBeginFullScreenPresentation(PlayerViewController& controller,
                                                             ui::TransitionCoordinator&) override {
        // The call has to come before the state changes: a controller that had already switched
        // would be recorded as "begin while full screen".
        calls.push_back(controller.isFullScreen() ? "begin while full screen" : "begin");
    }
    void playerViewControllerWillEndFullScreenPresentation(PlayerViewController& controller,
                                                           ui::TransitionCoordinator&) override {
        // Here too the controller must still be in its old state, full screen, when it tells its
        // delegate.
        calls.push_back(controller.isFullScreen() ? "end" : "end while inline");
    }
    // The test sets the answer through dismissAtPictureInPicture before it starts picture in
    // picture.
    bool playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(PlayerViewController&) override {
        calls.push_back("should dismiss");
        return dismissAtPictureInPicture;
    }
    std::vector<std::string> calls;
    bool dismissAtPictureInPicture = false;
};

// The fixture holds the delegate itself, so tests can read its calls to the end. Members are
// destroyed before the base, so the controller reference is let go while the harness still exists.
struct PlayerScreenFixture : vctest::WindowHarness {
    testsupport::TempDirectory directory;
    std::shared_ptr<PlayerViewController> controller = std::make_shared<PlayerViewController>();
    std::shared_ptr<FullScreenDelegate> delegate = std::make_shared<FullScreenDelegate>();

    PlayerScreenFixture() { controller->setDelegate(delegate); }
};

} // namespace

TEST(PlayerViewController, TellsItsDelegateOfFullScreenAndPictureInPicture) {
    PlayerScreenFixture fixture;
    auto& controller = *fixture.controller;
    EXPECT_EQ(controller.videoGravity(), LayerVideoGravity::resizeAspect);
    EXPECT_TRUE(controller.showsPlaybackControls());
    EXPECT_TRUE(controller.allowsPictureInPicturePlayback());
    EXPECT_FALSE(controller.canStartPictureInPictureAutomaticallyFromInline());

    EXPECT_TRUE(controller.simulateEnterFullScreen());
    EXPECT_TRUE(controller.isFullScreen());
    // Entering twice and leaving twice are refused with false, and the refused calls do not reach
    // the delegate: the list holds one "begin" and one "end".
    EXPECT_FALSE(controller.simulateEnterFullScreen());
    EXPECT_TRUE(controller.simulateExitFullScreen());
    EXPECT_FALSE(controller.simulateExitFullScreen());
    EXPECT_EQ(fixture.delegate->calls, (std::vector<std::string>{"begin", "end"}));

    // Presented, it stays when the delegate says so, and goes otherwise.
    auto root = fixture.screen("root");
    fixture.window->setRootViewController(root);
    fixture.window->makeKeyAndVisible();
    root->present(fixture.controller, false);
    fixture.settle();
    ASSERT_EQ(root->presentedViewController(), fixture.controller);
    // The delegate still answers false here, so the controller must remain presented while picture
    // in picture runs.
    EXPECT_TRUE(controller.simulatePictureInPictureStart());
    fixture.settle();
    EXPECT_TRUE(controller.isPictureInPictureActive());
    EXPECT_EQ(root->presentedViewController(), fixture.controller);
    EXPECT_TRUE(controller.simulatePictureInPictureStop());
    // From here on the delegate agrees to the dismissal, so the same start must now take the
    // controller off the screen.
    fixture.delegate->dismissAtPictureInPicture = true;
    EXPECT_TRUE(controller.simulatePictureInPictureStart());
    fixture.settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(fixture.delegate->calls, (std::vector<std::string>{"begin", "end", "should dismiss", "should dismiss"}));

    // Stopped first, so that the refusal below comes from the setting and not from picture in
    // picture still being active.
    controller.simulatePictureInPictureStop();
    controller.setAllowsPictureInPicturePlayback(false);
    EXPECT_FALSE(controller.simulatePictureInPictureStart());
    // A start that is not allowed does not even ask the delegate, so the count stays at 4.
    EXPECT_EQ(fixture.delegate->calls.size(), 4u);
}

TEST(PlayerViewController, RendersTheFrameAtThePlayersTime) {
    PlayerScreenFixture fixture;
    auto clip = fixture.directory.path() / "clip.mp4";
    mediatest::writeMp4Clip(clip, {});
    auto player = Player::create(fnd::URL::fileURLWithPath(clip.string()));
    // The clock may only be advanced after loading, because a player's time does not move before
    // its item is ready.
    ASSERT_TRUE(
        dispatch::runMainUntil([&] { return player->status() != PlayerStatus::unknown; }, dispatch::Seconds(20)));
    fixture.controller->setPlayer(player);
    fixture.controller->view()->setFrame({0, 0, 160, 160});
    player->play();
    fixture.clock.advance(dispatch::Seconds(0.5));
    player->pause();

    auto image = ui::renderToImage(*fixture.controller->view());
    ASSERT_TRUE(image);
    // 64 by 48 pictures fit 160 by 120, between black bars.
    EXPECT_EQ(mediatest::frameIndexOf(image->bitmap().pixel(10, 80), 30), 15);
    // 64 by 48 scaled by 2.5 is 160 by 120, which leaves bars of 20 rows above and below, and row
    // 10 lies in the upper one. The frame index just checked follows from the time: 0.5 seconds at
    // 30 frames a second is frame 15.
    EXPECT_EQ(image->bitmap().pixel(80, 10), (ui::Bitmap::Pixel{0, 0, 0, 255}));
    testsupport::expectMatchesReference(*image, playerReferenceDirectory, "player-screen");

    // Filling scales by 160 / 48 to about 213 by 160, so the picture covers the full height and
    // its sides are cut off.
    fixture.controller->setVideoGravity(LayerVideoGravity::resizeAspectFill);
    player->play();
    fixture.clock.advance(dispatch::Seconds(0.2));
    image = ui::renderToImage(*fixture.controller->view());
    ASSERT_TRUE(image);
    // The same point that was black before now shows the picture. The time went on from the pause:
    // 0.5 + 0.2 seconds is frame 21.
    EXPECT_EQ(mediatest::frameIndexOf(image->bitmap().pixel(80, 10), 30), 21);
}

namespace {

// The control of the tree that assistive technology reads as `label`.
std::shared_ptr<ui::Control> controlLabelled(const std::shared_ptr<ui::View>& view, const std::string& label) {
    // The view itself is tried before its subviews. A control that is hidden or has another label
    // is passed over, but the search still goes on below it.
    if (auto control = std::dynamic_pointer_cast<ui::Control>(view);
        control && !control->isHidden() && control->accessibilityLabel() == label) {
        return control;
    }
    for (const auto& subview : view->subviews()) {
        // Depth first, in subview order, so the first match wins when several controls share a
        // label.
        if (auto found = controlLabelled(subview, label)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

TEST(PlayerViewController, FullScreenControlsPlayPauseAndClose) {
    testsupport::TempDirectory directory;
    auto clip = directory.path() / "clip.mp4";
    mediatest::writeMp4Clip(clip, {});
    // The clip is written once, while each device gets its own window, player and controller, so
    // no playing state carries over.
    for (const auto& device : testsupport::deviceShapes) {
        SCOPED_TRACE(device.name);
        testsupport::DeviceWindow shown(device, ui::UserInterfaceStyle::light);
        auto player = Player::create(fnd::URL::fileURLWithPath(clip.string()));
        ASSERT_TRUE(
            dispatch::runMainUntil([&] { return player->status() != PlayerStatus::unknown; }, dispatch::Seconds(20)));
        auto controller = std::make_shared<PlayerViewController>();
        controller->setPlayer(player);
        ASSERT_EQ(controller->modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
        shown.present(controller);

        auto play = controlLabelled(controller->view(), "Play");
        ASSERT_TRUE(play) << "paused, the middle control plays";
        ASSERT_TRUE(ui::simulateTap(*play));
        EXPECT_EQ(player->rate(), 1);
        // The control is the same object under a new label, which is why the pointer found as
        // "Play" can be tapped again to pause.
        EXPECT_EQ(play->accessibilityLabel(), "Pause");
        // Pausing after exactly 0.4 seconds fixes both the frame and the time shown, so the
        // picture can be compared with a stored reference.
        shown.clock.advance(dispatch::Seconds(0.4));
        ASSERT_TRUE(ui::simulateTap(*play));
        EXPECT_EQ(player->rate(), 0);
        testsupport::expectMatchesReference(*shown.window, playerReferenceDirectory,
                                            std::string("player-controls-") + device.name);

        controller->setShowsPlaybackControls(false);
        EXPECT_FALSE(controlLabelled(controller->view(), "Close")) << "no controls when they are not shown";
        controller->setShowsPlaybackControls(true);
        // Looked up only after the controls are shown again, since the search does not return
        // hidden controls.
        auto close = controlLabelled(controller->view(), "Close");
        ASSERT_TRUE(close);
        ASSERT_TRUE(ui::simulateTap(*close));
        shown.settle();
        EXPECT_FALSE(shown.window->rootViewController()->presentedViewController()) << "closing dismisses it";
    }
}

TEST(PlayerViewController, InlinePlayerDrawsNoControls) {
    testsupport::TempDirectory directory;
    auto clip = directory.path() / "clip.mp4";
    mediatest::writeMp4Clip(clip, {});
    auto player = Player::create(fnd::URL::fileURLWithPath(clip.string()));
    ASSERT_TRUE(
        dispatch::runMainUntil([&] { return player->status() != PlayerStatus::unknown; }, dispatch::Seconds(20)));
    // Inside a presented screen, as a step shows a recorded video above its footer.
    testsupport::DeviceWindow shown(testsupport::phoneShape, ui::UserInterfaceStyle::light);
    auto page = std::make_shared<ui::ViewController>();
    page->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    shown.present(page);
    auto controller = std::make_shared<PlayerViewController>();
    controller->setPlayer(player);
    controller->view()->setFrame({0, 100, 390, 300});
    // Containment runs in this order: the child is added, its view is put into the page, and then
    // the child is told that it has moved.
    page->addChild(controller);
    page->view()->addSubview(controller->view());
    controller->didMove(page);
    shown.settle();
    // The controls are switched on, so their absence below is due to the player being inline and
    // not to this setting.
    ASSERT_TRUE(controller->showsPlaybackControls());

    EXPECT_FALSE(controlLabelled(controller->view(), "Close"));
    EXPECT_FALSE(controlLabelled(controller->view(), "Play"));
    auto inline_ = ui::renderToImage(*controller->view());
    controller->setShowsPlaybackControls(false);
    // Rendered with the controls switched off, as the measure for both the inline and the
    // full-screen picture.
    auto bare = ui::renderToImage(*controller->view());
    ASSERT_TRUE(inline_ && bare);
    testsupport::ReferenceTolerance exactly;
    // With no tolerance a single differing pixel fails the test, so even a faint overlay would be
    // noticed.
    exactly.tolerance = 0;
    EXPECT_EQ(testsupport::compareImages(inline_->bitmap(), bare->bitmap(), exactly).differing, 0)
        << "no time bar or glyph over an inline frame";

    // Taken full screen, the same player shows them; back inline, they go again.
    controller->setShowsPlaybackControls(true);
    ASSERT_TRUE(controller->simulateEnterFullScreen());
    EXPECT_TRUE(controlLabelled(controller->view(), "Close"));
    auto full = ui::renderToImage(*controller->view());
    ASSERT_TRUE(full);
    // The opposite check, to show that the comparison does notice controls: in full screen more
    // than 100 pixels must differ, under the default tolerance.
    EXPECT_GT(testsupport::compareImages(full->bitmap(), bare->bitmap()).differing, 100);
    // In a player that was taken full screen from inline, Close returns it to its place, whereas a
    // presented player is dismissed by it.
    ASSERT_TRUE(ui::simulateTap(*controlLabelled(controller->view(), "Close")));
    EXPECT_FALSE(controller->isFullScreen()) << "close leaves full screen";
    EXPECT_FALSE(controlLabelled(controller->view(), "Play"));
}
