/*
 * Lays out the permission card, and the step page that stacks such cards, in a test window, then
 * checks frames, notifications and a rendered picture. fullCard builds a card dressed the way its
 * owner would dress it. PermissionCardFixture pins one card to a window and settles the layout
 * before frames are read. The frame checks are mostly relative, each item against the bottom of
 * the one above, because label heights depend on the text. Posts about the continue flag are
 * collected by a counter that observes the default notification centre for as long as it lives.
 */
#include "Pollaris/Common/Views/PLQRequestPermissionView.h"
#include "ViewsTestSupport.h"
#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

// One flat colour, with the red part chosen by the caller so that icons can differ in the rendered
// picture. The image is 24 pixels a side while the layout test expects a 48-point icon view, so
// the view's size does not follow the pixel count.
std::shared_ptr<ui::Image> permissionIcon(std::uint8_t red) {
    return viewstest::imageFromPixels(24, 24, std::vector<ui::Bitmap::Pixel>(24 * 24, {red, 90, 200, 255}));
}

std::shared_ptr<PLQRequestPermissionView> fullCard(const std::string& title = "Camera") {
    auto card = PLQRequestPermissionView::initWithIconImage(permissionIcon(30), title,
                                                            "Needed to take a picture of your document.");
    // Dressed as an owner would: the card gives its button neither a title nor room around it.
    auto button = card->requestPermissionButton();
    button->setTitle("Allow", ui::ControlState::normal);
    // These insets come from the card itself. They are checked here, before the next lines clear
    // them and put the same 5 and 8 points on the content instead. EXPECT is needed because the
    // ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(button->titleEdgeInsets(), ui::EdgeInsets(5, 8, 5, 8));
    button->setTitleEdgeInsets({});
    button->setContentEdgeInsets({5, 8, 5, 8});
    button->setBackgroundColor(ui::Color::systemGray5());
    return card;
}

// A card alone, 300 points wide, at the top left of a window.
struct PermissionCardFixture : viewstest::PageWindow {
    std::shared_ptr<PLQRequestPermissionView> card;
    explicit PermissionCardFixture(std::shared_ptr<PLQRequestPermissionView> shown)
        : PageWindow(600, 320), card(std::move(shown)) {
        window->addSubview(card);
        // Top, left and width are fixed but nothing sets a height, so the card has to find its
        // height from its own items. The height checks in the tests rely on that.
        ui::LayoutConstraint::activate({card->topAnchor().constraintEqualTo(window->topAnchor()),
                                        card->leftAnchor().constraintEqualTo(window->leftAnchor()),
                                        card->widthAnchor().constraintEqualToConstant(300)});
        settle();
        settle();
    }
};

// Keeps the address of each notification's sender, to be compared and never dereferenced. The
// observer captures this object's address, so a counter must stay where it was built. The vector
// is declared before the token so that it exists by the time the observer is registered.
struct StatusCounter {
    std::vector<const void*> objects;
    fnd::NotificationCenter::Token token = fnd::NotificationCenter::defaultCenter()->addObserver(
        std::string(PLQRequestPermissionsNotificationCardViewStatusChanged), nullptr,
        [this](const fnd::Notification& notification) { objects.push_back(notification.object); });
    // The destructor body runs before the members are destroyed, so no post can reach the vector
    // after it is gone.
    ~StatusCounter() { fnd::NotificationCenter::defaultCenter()->removeObserver(token); }
};

} // namespace

TEST(PLQRequestPermissionView, ACardWithAllThreeItemsShowsA125PointButtonBelowTheDetailText) {
    PermissionCardFixture f(fullCard());
    auto icon = f.card->iconImageView()->frame();
    auto title = f.card->titleLabel()->frame();
    auto detail = f.card->detailTextLabel()->frame();
    auto button = f.card->requestPermissionButton()->frame();
    // A top margin of 15 plus a 48-point icon ends at 63, so the title below has to start at 73.
    EXPECT_EQ(icon, ui::Rect(8, 15, 48, 48));
    EXPECT_DOUBLE_EQ(title.minY(), icon.maxY() + 10);
    EXPECT_DOUBLE_EQ(title.minX(), 8);
    // The card is 300 wide, and a margin of 8 on both sides leaves the title the span from 8 to
    // 292.
    EXPECT_DOUBLE_EQ(title.maxX(), 292);
    EXPECT_DOUBLE_EQ(detail.minY(), title.maxY() + 8);
    EXPECT_DOUBLE_EQ(button.minY(), detail.maxY() + 10);
    EXPECT_DOUBLE_EQ(button.width(), 125);
    EXPECT_DOUBLE_EQ(button.minX(), 8);
    EXPECT_DOUBLE_EQ(f.card->frame().height(), button.maxY() + 15);
    EXPECT_TRUE(f.card->enableContinueButton());
    EXPECT_EQ(f.card->titleLabel()->numberOfLines(), 0);
    EXPECT_TRUE(f.card->titleLabel()->font().isBold());
    EXPECT_DOUBLE_EQ(f.card->layer()->cornerRadius(), 10);
    EXPECT_FALSE(f.card->messageLabel()) << "no message state before it is asked for";
}

TEST(PLQRequestPermissionView, TheMessageStateReplacesTheButtonOnceAndForAll) {
    PermissionCardFixture f(fullCard());
    auto button = f.card->requestPermissionButton();
    f.card->setupMessageStateSubviews();
    auto message = f.card->messageLabel();
    ASSERT_TRUE(message);
    // The second call must change nothing: the label stays the same object and, as the count below
    // shows, is in the card once.
    f.card->setupMessageStateSubviews();
    EXPECT_EQ(f.card->messageLabel(), message) << "no second label";
    EXPECT_EQ(f.card->requestPermissionButton(), button) << "the reference stays";
    // The button leaves the view tree, yet the card still holds it, so an owner's reference to it
    // and the card's own stay equal.
    EXPECT_FALSE(button->superview());
    int labels = 0;
    for (const auto& subview : f.card->subviews()) {
        // The comparison adds 0 or 1, so the sum is the number of times this very label occurs
        // among the subviews.
        labels += subview == message;
    }
    EXPECT_EQ(labels, 1);

    message->setText("Camera allowed");
    f.card->stateImageView()->setImage(permissionIcon(200));
    f.settle();
    auto detail = f.card->detailTextLabel()->frame();
    // The message takes over the button's place in the column, with the same 10 points above it
    // and 15 below it.
    EXPECT_DOUBLE_EQ(message->frame().minY(), detail.maxY() + 10);
    EXPECT_DOUBLE_EQ(f.card->frame().height(), message->frame().maxY() + 15);
    EXPECT_DOUBLE_EQ(f.card->stateImageView()->frame().minX(), message->frame().maxX() + 8);
    EXPECT_DOUBLE_EQ(f.card->stateImageView()->frame().midY(), message->frame().midY());
}

TEST(PLQRequestPermissionView, EverySetOfTheContinueFlagPostsWithTheCard) {
    auto card = fullCard();
    // Created after the card, so that just the three calls below are counted.
    StatusCounter counter;
    card->setEnableContinueButton(true);
    card->setEnableContinueButton(false);
    // Setting false over false still posts, so the three calls give three posts; the setter does
    // not compare with the old value.
    card->setEnableContinueButton(false);
    EXPECT_FALSE(card->enableContinueButton());
    ASSERT_EQ(counter.objects.size(), 3u);
    for (const void* object : counter.objects) {
        EXPECT_EQ(object, static_cast<const void*>(card.get()));
    }
}

TEST(PLQRequestPermissionView, AMissingItemLetsTheNextOneTakeItsPlace) {
    struct Case {
        bool icon, title, detail;
    };
    // The last case leaves the button alone in the card: it starts at 15, and the card is the
    // button's height plus 30.
    for (const Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false},
                         Case{false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "icon " << c.icon << " title " << c.title << " detail " << c.detail);
        PermissionCardFixture f(PLQRequestPermissionView::initWithIconImage(
            c.icon ? permissionIcon(30) : nullptr, c.title ? std::optional<std::string>("Camera") : std::nullopt,
            c.detail ? std::optional<std::string>("Needed for the picture.") : std::nullopt));
        EXPECT_EQ(bool(f.card->iconImageView()), c.icon);
        EXPECT_EQ(bool(f.card->titleLabel()), c.title);
        EXPECT_EQ(bool(f.card->detailTextLabel()), c.detail);
        std::vector<std::pair<std::shared_ptr<ui::View>, double>> column;
        if (c.icon) {
            column.emplace_back(f.card->iconImageView(), 0);
        }
        if (c.title) {
            // Each gap belongs to the lower item of a pair. Without a title, for example, the
            // detail text sits 8 points below the icon, not 10.
            column.emplace_back(f.card->titleLabel(), 10);
        }
        if (c.detail) {
            column.emplace_back(f.card->detailTextLabel(), 8);
        }
        column.emplace_back(f.card->requestPermissionButton(), 10);
        // A negative value marks that nothing has been placed yet. The first item present,
        // whichever it is, is then expected at the top margin of 15 and its own gap is ignored.
        double above = -1;
        for (const auto& [view, gap] : column) {
            EXPECT_DOUBLE_EQ(view->frame().minY(), above < 0 ? 15 : above + gap) << view->typeName();
            EXPECT_DOUBLE_EQ(view->frame().minX(), 8) << view->typeName();
            above = view->frame().maxY();
        }
        EXPECT_DOUBLE_EQ(f.card->frame().height(), above + 15);
    }
}

TEST(PLQRequestPermissionsStepContainerView, StacksItsCards10PointsApart) {
    std::vector<std::shared_ptr<PLQRequestPermissionView>> cards{fullCard("Camera"), fullCard("Microphone"),
                                                                 fullCard("Location")};
    auto page = PLQRequestPermissionsStepContainerView::initWithCardViews(cards);
    viewstest::PageWindow window(844, 390);
    window.show(page);
    ASSERT_EQ(page->customContentView(), page->contentView());
    auto content = page->contentView();
    double above = content->bounds().minY();
    for (const auto& card : cards) {
        ASSERT_EQ(card->superview(), content);
        auto frame = card->frame();
        // The first card too has 10 points above it, measured from the top of the content, and the
        // check after the loop wants the same 10 below the last.
        EXPECT_DOUBLE_EQ(frame.minY(), above + 10);
        EXPECT_DOUBLE_EQ(frame.minX(), 0);
        EXPECT_DOUBLE_EQ(frame.width(), content->bounds().width());
        above = frame.maxY();
    }
    EXPECT_DOUBLE_EQ(content->bounds().height(), above + 10);

    // The list is replaced but the views stay: the cards were added when the page was built, and
    // the setter only changes what cardViews returns.
    page->setCardViews({});
    EXPECT_TRUE(page->cardViews().empty());
    EXPECT_EQ(cards[0]->superview(), content) << "setting the cards later does not rebuild the page";

    auto empty = PLQRequestPermissionsStepContainerView::initWithCardViews({});
    viewstest::PageWindow other(844, 390);
    other.show(empty);
    EXPECT_TRUE(empty->contentView()->subviews().empty());
}

TEST(PLQRequestPermissionsStepContainerView, RendersThreeCardsAsTheReference) {
    auto granted = fullCard("Microphone");
    // The middle card is switched to its message state before the page is built, so one picture
    // covers both states of a card.
    granted->setupMessageStateSubviews();
    granted->messageLabel()->setText("Allowed");
    granted->stateImageView()->setImage(permissionIcon(20));
    auto page = PLQRequestPermissionsStepContainerView::initWithCardViews(
        {fullCard("Camera"), granted, fullCard("Location")});
    page->setStepTitle("Permissions");
    viewstest::PageWindow window(844, 390);
    window.window->setBackgroundColor(ui::Color::systemGroupedBackground());
    window.show(page);
    viewstest::expectMatchesLightAndDarkReferences(*window.window, "permission-cards");
}
