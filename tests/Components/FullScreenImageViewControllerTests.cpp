/*
 * Runs the full-screen image screen end to end: a loopback server answers, the loader and network
 * service fetch, and a window shows the result. SetUp registers the routes before the window
 * appears, and each test asks for one of them by URL. Most of the flow is present, read which of
 * the three stacked views shows, wait until the load answers, and read again. State moves only as
 * the main queue turns, so whether a check stands before or after settle or a wait is part of what
 * it tests.
 */
#include "Components/FullScreenImageViewController.h"

#include "Components/PanZoomImageViewController.h"
#include "Network/CachedImageLoadingService.h"
#include "Network/NetworkAsyncTaskService.h"
#include "Session/SessionFakes.h"
#include "net/URLSession.h"
#include "security/InMemoryKeychain.h"
#include "support/LoopbackServer.h"
#include "support/TempDirectory.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationItem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using brivant::FullScreenImageViewController;
using brivant::PanZoomImageViewController;

namespace {
// Far above the 300 ms that the slowest route holds its answer back, so running into this limit
// means that the awaited state did not come.
constexpr auto patience = 20s;

// A PNG of one colour, wider than it is tall.
std::string widePNG() {
    // Four pixels by two at four bytes each is 32 bytes, with 16 to a row. Every byte is 0x80, so
    // alpha is about half as well.
    std::vector<std::uint8_t> pixels(4 * 2 * 4, 0x80);
    auto image = ui::Image::create(ui::Bitmap::fromRGBA(4, 2, pixels.data(), 4 * 4).value());
    return fnd::stringFromData(image->pngData().value());
}

// One value for each of the stacked views; shown() reads it from their hidden flags.
enum class Shown { loading, image, placeholder };

// The screen over a root screen of a window, loading through the real image loader and network service from a
// loopback server.
class FullScreenImageViewControllerTest : public vctest::WindowFixture {
protected:
    // Outlives the services, so that their URL sessions close before it stops.
    testsupport::LoopbackServer server;
    // Members are destroyed in reverse order, so the directory goes after the file manager, loader
    // and session that work inside it.
    testsupport::TempDirectory directory;
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path() / "container");
    // The cache lies in this fixture's own directory and its keychain lives in memory, so an image
    // stored by one test cannot answer a request of the next.
    std::shared_ptr<brivant::CachedImageLoadingService> loader = brivant::CachedImageLoadingService::create(
        brivant::CacheStorage{files->cachesDirectory(), files,
                              brivant::CryptoManager("AppCryptor", std::make_shared<sec::InMemoryKeychain>())},
        std::make_shared<brivant::NetworkAsyncTaskService>(net::URLSession::create()));
    std::shared_ptr<brivant::Session> session = testsupport::makeSession(files);
    std::shared_ptr<brivant::Theme> theme = brivant::Theme::current();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();

    void SetUp() override {
        server.route("GET", "/wide.png",
                     testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, widePNG()});
        // The delay leaves time to look at the loading state after present() has already turned
        // the main queue. A test that needs that state asks for this route and not for /wide.png.
        server.route("GET", "/slow.png",
                     testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, widePNG(), 300ms});
        // Succeeds as a request but its body is no image, so this load has to fail on the content,
        // where /missing fails on the status.
        server.route("GET", "/text", testsupport::LoopbackResponse{200, {}, "hello"});
        server.route("GET", "/missing", testsupport::LoopbackResponse{404, {}, ""});
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        settle();
    }

    // The window outlives the fixture's members: the screen it holds must let the loader and its URL session go
    // before the server stops.
    void TearDown() override {
        // A test may have closed its screen already, and then there is nothing to dismiss. The
        // settle below is needed either way, to run what is still queued while the members are
        // alive.
        if (root->presentedViewController()) {
            root->dismiss(false);
        }
        settle();
    }

    std::shared_ptr<FullScreenImageViewController> make(const std::string& reference) {
        return FullScreenImageViewController::create(reference, session, loader, theme);
    }
    // Gives null when the top controller is missing or of another type, since the cast of a shared
    // pointer does not throw.
    static std::shared_ptr<PanZoomImageViewController> pageOf(const FullScreenImageViewController& screen) {
        return std::dynamic_pointer_cast<PanZoomImageViewController>(screen.topViewController());
    }
    // The root presents one screen at a time, so a test that calls this again closes the earlier
    // screen first.
    std::shared_ptr<FullScreenImageViewController> present(const std::string& reference) {
        auto screen = make(reference);
        root->present(screen, false);
        settle();
        // The display pass that gives the views their frames.
        window->layoutIfNeeded();
        return screen;
    }
    // Until the load answers, then the turn that puts the image in.
    static void waitForAnswer(PanZoomImageViewController& page) {
        // A failed ASSERT returns from this helper only and the calling test runs on, so the
        // checks after the call still execute.
        ASSERT_TRUE(dispatch::runMainUntil([&] { return !page.isLoading(); }, patience));
        dispatch::drainMain();
    }
    static Shown shown(PanZoomImageViewController& page) {
        // Each visible view adds one, so a correct page gives 1 whichever state it is in. With two
        // views showing, the expectation fails but a state is still returned, loading before image
        // before placeholder.
        int visible = !page.stateView()->isHidden() + !page.scrollView()->isHidden() + !page.placeholder()->isHidden();
        EXPECT_EQ(visible, 1) << "exactly one of the three views shows";
        if (!page.stateView()->isHidden()) {
            return Shown::loading;
        }
        return page.scrollView()->isHidden() ? Shown::placeholder : Shown::image;
    }
};

TEST_F(FullScreenImageViewControllerTest, IsAPortraitFullScreenPageOnBlackWithOnlyACloseButton) {
    auto screen = make(server.url("/wide.png"));
    auto page = pageOf(*screen);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(screen->viewControllers().size(), 1u);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), ui::InterfaceOrientationMask::portrait);
    EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
    // Must be an ASSERT, because the next line dereferences the child. The style is asked of the
    // page, not of the screen that wraps it.
    ASSERT_EQ(screen->childForStatusBarStyle(), page);
    EXPECT_EQ(screen->childForStatusBarStyle()->preferredStatusBarStyle(), ui::StatusBarStyle::lightContent);

    auto& item = page->navigationItem();
    auto close = item.rightBarButtonItem();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->style(), ui::BarButtonItem::Style::done);
    EXPECT_EQ(close->image()->size(), ui::Image::systemNamed("xmark")->size());
    // Built here by the same call and compared by value, so a difference in any compared property
    // of the bar shows up.
    ui::NavigationBarAppearance transparent;
    transparent.configureWithTransparentBackground();
    EXPECT_EQ(item.standardAppearance(), transparent);
    EXPECT_EQ(item.scrollEdgeAppearance(), transparent);

    // Nothing loads before the page appears; its view stacks the loading state over the image over the placeholder.
    EXPECT_EQ(server.requestCount(), 0u);
    auto& view = *page->view();
    EXPECT_EQ(view.backgroundColor(), ui::Color::black());
    std::vector<std::shared_ptr<ui::View>> stacked{page->placeholder(), page->scrollView(), page->stateView()};
    EXPECT_EQ(view.subviews(), stacked);
}

TEST_F(FullScreenImageViewControllerTest, ShowsTheSpinnerThenTheImageFittedToTheScreen) {
    auto screen = present(server.url("/slow.png"));
    auto page = pageOf(*screen);
    EXPECT_EQ(shown(*page), Shown::loading);
    EXPECT_TRUE(page->stateView()->activityIndicator()->isAnimating());
    EXPECT_TRUE(page->stateView()->titleLabel()->isHidden());
    EXPECT_TRUE(page->stateView()->actionButton()->isHidden());

    waitForAnswer(*page);
    EXPECT_EQ(shown(*page), Shown::image);
    auto scrollView = page->scrollView();
    ASSERT_NE(scrollView->image(), nullptr);
    EXPECT_EQ(scrollView->image()->size(), ui::Size(4, 2));
    // 390 points across for 4 pixels: the width decides the fit.
    EXPECT_DOUBLE_EQ(scrollView->zoomScale(), scrollView->bounds().size.width / 4);
    // With 390 points of width the fit is 390 / 4 = 97.5 and the maximum 292.5. The limit is
    // relative to the fit, so it changes with the width of the screen.
    EXPECT_DOUBLE_EQ(scrollView->maximumZoomScale(), 3 * scrollView->zoomScale());
}

TEST_F(FullScreenImageViewControllerTest, EveryFailedLoadShowsThePlaceholder) {
    // Three different ways to fail: an error status, a good status with a body that is not an
    // image, and a reference that is no URL of the server. All must end in the same state.
    for (const std::string& reference : {server.url("/missing"), server.url("/text"), std::string("{nothing.here}")}) {
        SCOPED_TRACE(reference);
        auto screen = present(reference);
        auto page = pageOf(*screen);
        waitForAnswer(*page);
        EXPECT_EQ(shown(*page), Shown::placeholder);
        auto placeholder = page->placeholder();
        EXPECT_EQ(placeholder->backgroundColor(), theme->imagePlaceholderBackgroundColor());
        EXPECT_EQ(placeholder->contentMode(), ui::ContentMode::center);
        ASSERT_NE(placeholder->image(), nullptr);
        EXPECT_EQ(
            placeholder->image()->size(),
            ui::Image::systemNamed("photo", ui::SymbolConfiguration::withTextStyle(ui::TextStyle::largeTitle))->size());
        EXPECT_EQ(page->scrollView()->image(), nullptr);
        // The next round presents over the same root, so this screen has to be gone first.
        screen->closeImage();
        settle();
    }
}

TEST_F(FullScreenImageViewControllerTest, ClosingWhileLoadingDismissesAtOnceAndReleasesThePage) {
    auto screen = present(server.url("/slow.png"));
    // Weak, so that the test itself does not keep the page alive. The pointers from lock() below
    // are temporaries that end with their statements.
    std::weak_ptr<PanZoomImageViewController> page = pageOf(*screen);
    ASSERT_TRUE(page.lock()->isLoading());

    ASSERT_TRUE(page.lock()->navigationItem().rightBarButtonItem()->press());
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Drops the test's own hold on the screen. If the page still lived after this, something else,
    // such as the load in flight, would be holding it strongly.
    screen.reset();
    EXPECT_TRUE(page.expired());
    // The load had started; its late answer has no page to change.
    EXPECT_TRUE(dispatch::runMainUntil([&] { return server.requestCount() == 1; }, patience));
}

TEST_F(FullScreenImageViewControllerTest, AppearingAgainShowsTheSpinnerAndLoadsAgain) {
    auto screen = present(server.url("/wide.png"));
    auto page = pageOf(*screen);
    waitForAnswer(*page);
    ASSERT_EQ(shown(*page), Shown::image);

    auto cover = std::make_shared<ui::ViewController>();
    // A full-screen cover takes the screen below off display, so dismissing it makes the page
    // appear a second time. A style that leaves the screen below visible would not.
    cover->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    screen->present(cover, false);
    settle();
    // Checked before the main queue turns: the cached image answers quickly.
    cover->dismiss(false);
    EXPECT_EQ(shown(*page), Shown::loading);
    EXPECT_TRUE(page->isLoading());
    waitForAnswer(*page);
    EXPECT_EQ(shown(*page), Shown::image);
}

} // namespace
