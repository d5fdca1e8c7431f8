#include "Network/ImageLoadingService.h"
#include "Session/Session.h"
#include "Steps/Instructions/BVInstructionStep.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "Workflow/StepServices.h"
#include "foundation/FileManager.h"
#include "reactive/Fail.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/Application.h"
#include "ui/Bitmap.h"
#include "ui/Label.h"
#include "ui/LayoutDiagnostics.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using brivant::BVInstructionStepViewController;

namespace {

// Keeps each load's completion for the test to answer; a load ends when its cancellable goes.
class HeldImageLoads : public brivant::ImageLoadingService {
public:
    std::vector<std::string> requests;
    std::vector<Completion> completions;
    int cancelled = 0;

    std::shared_ptr<ui::Image> syncLoad(const std::string&, const std::shared_ptr<brivant::Session>&) override {
        return nullptr;
    }
    std::optional<rx::AnyCancellable> asyncLoad(const std::string& image, const std::shared_ptr<brivant::Session>&,
                                                Completion completion) override {
        // The request and its completion are stored together, so the same index in both lists
        // belongs to the same load.
        requests.push_back(image);
        completions.push_back(std::move(completion));
        // The closure holds a plain pointer to this service, so the service must outlive each
        // cancellable it hands out.
        return rx::AnyCancellable([this] { ++cancelled; });
    }
    rx::AnyPublisher<std::shared_ptr<ui::Image>, fnd::Error>
    loadPublisher(const std::string&, const std::shared_ptr<brivant::Session>&) override {
        // Loads through the publisher end in an error at once; a picture can reach the screen only
        // through asyncLoad's completion.
        return rx::Fail<std::shared_ptr<ui::Image>, fnd::Error>(fnd::Error("HeldImageLoads", 0)).eraseToAnyPublisher();
    }
};

std::shared_ptr<ui::Image> instructionPicture() {
    // Four by four pixels of four channels make 64 bytes, and a row takes 4 x 4 = 16, the stride
    // passed below.
    std::vector<std::uint8_t> rgba(4 * 4 * 4, 200);
    return ui::Image::create(*ui::Bitmap::fromRGBA(4, 4, rgba.data(), 16));
}

struct InstructionScreenFixture : vctest::WindowFixture {
    std::shared_ptr<HeldImageLoads> loads = std::make_shared<HeldImageLoads>();
    std::shared_ptr<brivant::Session> session = std::make_shared<brivant::Session>(
        brivant::Session::ProviderTable{}, fnd::FileManager::defaultManager(), brivant::ValueFormatter(),
        brivant::URLFormatter(), std::nullopt, std::nullopt);
    // Uses loads, so it has to be declared after it: members are initialized in the order they are
    // declared.
    std::shared_ptr<brivant::StepServices> services =
        std::make_shared<brivant::StepServices>(nullptr, nullptr, loads, brivant::LocalizationService{}, nullptr,
                                                nullptr, std::vector<std::shared_ptr<brivant::AsyncTaskService>>{});

    // Runs before the members are destroyed, so the screen is taken down and its transitions end
    // while the load service and session still exist.
    ~InstructionScreenFixture() override {
        window->setRootViewController(nullptr);
        settle();
    }

    std::shared_ptr<BVInstructionStepViewController> show(std::optional<std::string> imageURL,
                                                          std::shared_ptr<ui::Image> image,
                                                          const std::string& title = "Welcome",
                                                          const std::string& body = "Bring your papers.") {
        auto step = std::make_shared<brivant::BVInstructionStep>("intro", body, std::move(imageURL), std::move(image),
                                                                 session, services, brivant::Theme::current());
        // The title is set before the screen is created, so the screen finds it when it first
        // configures itself.
        step->setTitle(title);
        auto screen = std::static_pointer_cast<BVInstructionStepViewController>(step->instantiateViewController());
        window->setRootViewController(ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        settle();
        // Settling may leave layout pending; the frames the tests measure are valid only after
        // this pass.
        window->layoutIfNeeded();
        return screen;
    }

    double heightInWindow(const std::shared_ptr<ui::View>& view) const {
        // Measured in window coordinates, so heights of views with different parents can be
        // compared.
        return view->convertTo(view->bounds(), window).height();
    }
};

} // namespace

using InstructionScreen = InstructionScreenFixture;

TEST_F(InstructionScreen, WithoutAPictureTheLabelsStartAtTheTopAndTheTitleIs45PointsHigh) {
    auto screen = show(std::nullopt, nullptr);
    EXPECT_TRUE(screen->imageView()->isHidden());
    ASSERT_FALSE(screen->contentConstraints().empty());
    // The first content constraint is the one that sizes the picture area; a multiplier of 0 takes
    // its height away, which is why the title can start at the content's top edge.
    EXPECT_EQ(screen->contentConstraints().front()->multiplier(), 0.0);
    EXPECT_DOUBLE_EQ(heightInWindow(screen->titleLabel()), 45);
    auto title = screen->titleLabel()->convertTo(screen->titleLabel()->bounds(), window);
    auto content = screen->contentView()->convertTo(screen->contentView()->bounds(), window);
    EXPECT_DOUBLE_EQ(title.minY(), content.minY());
    EXPECT_DOUBLE_EQ(title.minX(), content.minX() + 16);
    EXPECT_EQ(screen->titleLabel()->text(), "Welcome");
    EXPECT_EQ(screen->bodyLabel()->text(), "Bring your papers.");
    EXPECT_TRUE(loads->requests.empty());
}

TEST_F(InstructionScreen, ALoadedPictureShowsAtOnceAtThreeTenthsOfTheScreen) {
    auto picture = instructionPicture();
    auto screen = show("https://pictures.test/a.png", picture);
    // The step carries both an address and a picture, and the picture wins: nothing is requested.
    EXPECT_TRUE(loads->requests.empty());
    EXPECT_FALSE(screen->imageView()->isHidden());
    EXPECT_EQ(screen->imageView()->image(), picture);
    EXPECT_EQ(screen->imageView()->contentMode(), ui::ContentMode::scaleAspectFill);
    // Half a point of slack allows for rounding: a view 812 points high would give 243.6 for the
    // picture.
    EXPECT_NEAR(heightInWindow(screen->imageView()), 0.3 * heightInWindow(screen->view()), 0.5);
}

TEST_F(InstructionScreen, APictureAddressShowsThePlaceholderUntilTheLoadAnswers) {
    for (bool arrives : {true, false}) {
        SCOPED_TRACE(arrives ? "the picture arrives" : "the load fails");
        // The service is shared by both rounds, so its lists are emptied for the exact comparison
        // with one request to hold.
        loads->requests.clear();
        loads->completions.clear();
        auto screen = show("https://pictures.test/a.png", nullptr);
        ASSERT_EQ(loads->requests, (std::vector<std::string>{"https://pictures.test/a.png"}));
        EXPECT_FALSE(screen->imageView()->isHidden());
        // The placeholder is centred at its own size, while a loaded picture fills the area. The
        // area is already three tenths high, so the labels do not jump when the picture arrives.
        EXPECT_EQ(screen->imageView()->contentMode(), ui::ContentMode::center);
        EXPECT_NEAR(heightInWindow(screen->imageView()), 0.3 * heightInWindow(screen->view()), 0.5);

        auto picture = arrives ? instructionPicture() : nullptr;
        // Answers the held load by hand. A null picture stands for failure and must hide the image
        // view, placeholder included.
        loads->completions.back()(picture);
        window->layoutIfNeeded();
        EXPECT_EQ(screen->imageView()->isHidden(), !arrives);
        EXPECT_EQ(screen->imageView()->image(), picture);
        if (arrives) {
            EXPECT_EQ(screen->imageView()->contentMode(), ui::ContentMode::scaleAspectFill);
        }
        // Takes this round's screen down before the next one is shown, so the two do not share the
        // window.
        window->setRootViewController(nullptr);
        settle();
    }
}

TEST_F(InstructionScreen, AReconfigurationLeavesOneContentStackAndOneConstraintSet) {
    auto screen = show(std::nullopt, nullptr);
    // Both are copies taken before the second configuration. Holding the old stack and constraints
    // keeps them alive, so they can still be asked whether they were taken out of use.
    auto firstStack = screen->contentStackView();
    auto firstConstraints = screen->contentConstraints();
    screen->configureWithTitle("Again", "Other body", "Go", [] {});
    EXPECT_EQ(firstStack->superview(), nullptr);
    ASSERT_NE(screen->contentStackView()->superview(), nullptr);
    // The stack sits in a scrolling page, and the page in the content view, hence two steps up.
    EXPECT_EQ(screen->contentStackView()->superview()->superview(), screen->contentView());
    EXPECT_EQ(screen->contentView()->subviews().size(), 2u) << "one page and the loading view";
    // An old constraint left active would go on pulling at the views next to the new set, so each
    // one is checked, not just the count.
    for (const auto& constraint : firstConstraints) {
        EXPECT_FALSE(constraint->isActive());
    }
    EXPECT_EQ(screen->contentConstraints().size(), firstConstraints.size());
    for (const auto& constraint : screen->contentConstraints()) {
        EXPECT_TRUE(constraint->isActive());
    }
    EXPECT_EQ(screen->titleLabel()->text(), "Again");
    EXPECT_EQ(screen->navigationFooterView()->config().primaryButton.title, "Go");
    EXPECT_FALSE(screen->navigationFooterView()->config().secondaryButton.has_value());
}

// A long title and a text of 900 characters under a picture, on small and large phones: both are whole, the page
// scrolling under the picture until the text's end shows above the footer.
TEST_F(InstructionScreen, ALongTextScrollsWholeUnderThePicture) {
    std::string body;
    // Whole sentences of 98 characters are added until 900 is reached: nine give 882, so a tenth
    // makes it 980.
    while (body.size() < 900) {
        body += "Moor stern first, keep the fenders out and leave the quay's ladders free for the crews of others. ";
    }
    const std::string title = "Before you moor at the visitors' pontoon for the night";
    for (auto size : {ui::Size{320, 568}, ui::Size{390, 844}, ui::Size{430, 932}}) {
        SCOPED_TRACE(std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
        window->setFrame(ui::Rect(ui::Point(), size));
        // The counter runs on across layouts, so only its change from this value says anything
        // about the page shown next.
        const auto unsettled = ui::unsettledLayoutPasses();
        auto screen = show("https://pictures.test/a.png", instructionPicture(), title, body);
        EXPECT_EQ(ui::unsettledLayoutPasses(), unsettled) << "the page settles in one layout";
        for (const auto& label : {std::static_pointer_cast<ui::Label>(screen->titleLabel()),
                                  std::static_pointer_cast<ui::Label>(screen->bodyLabel())}) {
            // The height the text wants at the label's present width, with practically no limit on
            // height. A label lower than this would cut its text.
            const double needed = label->sizeThatFits({label->bounds().width(), 100000}).height;
            EXPECT_GE(label->bounds().height() + 0.5, needed) << "cut: " << label->text().value_or("");
        }
        auto page = std::dynamic_pointer_cast<ui::ScrollView>(screen->contentStackView()->superview());
        ASSERT_NE(page, nullptr);
        EXPECT_NEAR(page->contentSize().width, page->bounds().width(), 0.5) << "it scrolls up and down only";
        // Without this the offset below would be zero or negative, and the check of the text's end
        // would prove nothing about scrolling.
        ASSERT_GT(page->contentSize().height, page->bounds().height());
        // The furthest offset that still fills the page: content 1000 points high in a page of 400
        // would be moved by 600.
        page->setContentOffset({0, page->contentSize().height - page->bounds().height()});
        window->layoutIfNeeded();
        const auto end = screen->bodyLabel()->convertTo(screen->bodyLabel()->bounds(), window);
        const auto footer = screen->navigationFooterView()->convertTo(screen->navigationFooterView()->bounds(), window);
        EXPECT_LE(end.maxY(), footer.minY() + 0.5) << "the text's end shows above the footer";
        window->setRootViewController(nullptr);
        settle();
    }

    // Widths from a small phone's to a large tablet's, every ninth point, settle.
    window->setFrame(ui::Rect(0, 0, 320, 568));
    show("https://pictures.test/a.png", instructionPicture(), title, body);
    // Read after the screen is shown, so only the resizes below are counted.
    const auto unsettled = ui::unsettledLayoutPasses();
    // The widths run 320, 329 and so on up to 1364, 117 in all, on one screen that is resized
    // rather than rebuilt. The assertion stops at the first width that does not settle, since the
    // counter would stay raised for the rest.
    for (int width = 320; width <= 1366; width += 9) {
        window->setFrame(ui::Rect(0, 0, width, 568));
        window->layoutIfNeeded();
        ASSERT_EQ(ui::unsettledLayoutPasses(), unsettled) << "at " << width << " points";
    }
}

TEST_F(InstructionScreen, LoadingDisablesTheFooterButtonsUntilItIsHidden) {
    auto screen = show(std::nullopt, nullptr);
    EXPECT_TRUE(screen->loadingView()->isHidden());
    screen->showLoading();
    EXPECT_FALSE(screen->loadingView()->isHidden());
    // The primary button stays in the footer but is disabled; loading must not bring in a
    // secondary button the step never had.
    EXPECT_FALSE(screen->navigationFooterView()->config().primaryButton.isEnabled);
    EXPECT_FALSE(screen->navigationFooterView()->config().secondaryButton.has_value());
    screen->hideLoading();
    EXPECT_TRUE(screen->loadingView()->isHidden());
    EXPECT_TRUE(screen->navigationFooterView()->config().primaryButton.isEnabled);
}

TEST_F(InstructionScreen, TheFontsFollowTheTextSize) {
    auto screen = show(std::nullopt, nullptr);
    double title = screen->titleLabel()->font().pointSize();
    double body = screen->bodyLabel()->font().pointSize();
    EXPECT_TRUE(screen->titleLabel()->font().isBold());
    // Puts the current traits back when the test ends, even after a failure, so the enlarged text
    // does not reach other tests.
    ui::ScopedTraitCollection restore(ui::TraitCollection::current());
    ui::Application::shared()->sendContentSizeCategoryChange(ui::ContentSizeCategory::accessibilityLarge);
    settle();
    EXPECT_GT(screen->titleLabel()->font().pointSize(), title);
    EXPECT_GT(screen->bodyLabel()->font().pointSize(), body);
    ui::Application::shared()->sendContentSizeCategoryChange(ui::ContentSizeCategory::large);
    settle();
    // Equality holds because the screen began at the large category; the fonts are worked out
    // afresh from it and do not build on the enlarged size.
    EXPECT_DOUBLE_EQ(screen->bodyLabel()->font().pointSize(), body);
}
