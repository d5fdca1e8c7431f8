#include "MovieFixtures.h"

#include "media/PlayerViewController.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/ViewRenderer.h"

using namespace media;

namespace {

const std::filesystem::path playerReferenceDirectory = testsupport::sourcePath("tests/platform/media/reference");

class FullScreenDelegate : public PlayerViewControllerDelegate {
public:
    void playerViewControllerWillBeginFullScreenPresentation(PlayerViewController& controller,
                                                             ui::TransitionCoordinator&) override {
        calls.push_back(controller.isFullScreen() ? "begin while full screen" : "begin");
    }
    void playerViewControllerWillEndFullScreenPresentation(PlayerViewController& controller,
                                                           ui::TransitionCoordinator&) override {
        calls.push_back(controller.isFullScreen() ? "end" : "end while inline");
    }
    bool playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(PlayerViewController&) override {
        calls.push_back("should dismiss");
        return dismissAtPictureInPicture;
    }
    std::vector<std::string> calls;
    bool dismissAtPictureInPicture = false;
};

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
    EXPECT_TRUE(controller.simulatePictureInPictureStart());
    fixture.settle();
    EXPECT_TRUE(controller.isPictureInPictureActive());
    EXPECT_EQ(root->presentedViewController(), fixture.controller);
    EXPECT_TRUE(controller.simulatePictureInPictureStop());
    fixture.delegate->dismissAtPictureInPicture = true;
    EXPECT_TRUE(controller.simulatePictureInPictureStart());
    fixture.settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(fixture.delegate->calls, (std::vector<std::string>{"begin", "end", "should dismiss", "should dismiss"}));

    controller.simulatePictureInPictureStop();
    controller.setAllowsPictureInPicturePlayback(false);
    EXPECT_FALSE(controller.simulatePictureInPictureStart());
    EXPECT_EQ(fixture.delegate->calls.size(), 4u);
}

TEST(PlayerViewController, RendersTheFrameAtThePlayersTime) {
    PlayerScreenFixture fixture;
    auto clip = fixture.directory.path() / "clip.mp4";
    mediatest::writeMp4Clip(clip, {});
    auto player = Player::create(fnd::URL::fileURLWithPath(clip.string()));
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
    EXPECT_EQ(image->bitmap().pixel(80, 10), (ui::Bitmap::Pixel{0, 0, 0, 255}));
    testsupport::expectMatchesReference(*image, playerReferenceDirectory, "player-screen");

    fixture.controller->setVideoGravity(LayerVideoGravity::resizeAspectFill);
    player->play();
    fixture.clock.advance(dispatch::Seconds(0.2));
    image = ui::renderToImage(*fixture.controller->view());
    ASSERT_TRUE(image);
    EXPECT_EQ(mediatest::frameIndexOf(image->bitmap().pixel(80, 10), 30), 21);
}
