/*
 * Checks where presented screens are placed and how they look, from two sides. The
 * PresentationPlacement tests call the placement functions directly with tables of sizes, styles
 * and anchors, and compare frames, dimming, corners and arrows. The SheetPresentation tests
 * present real controllers in device windows and then read frames, transforms, traits and pixels,
 * in part against stored reference images. Several of them also dismiss what they presented and
 * check that the presenter underneath is as before.
 */
#include "support/DeviceScreens.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/BezierPath.h"
#include "ui/Label.h"
#include "ui/PresentationPlacement.h"

using namespace ui;

namespace {

const std::filesystem::path sheetReferenceDirectory = testsupport::sourcePath("tests/platform/ui/reference");

// Takes the size classes from Window itself, so a case needs to state just a window size and an
// idiom and cannot disagree with the classes a window of that size would have.
TraitCollection traitsOf(Size size, UserInterfaceIdiom idiom) {
    TraitCollection traits;
    const auto classes = Window::sizeClassesFor(size, idiom);
    traits.userInterfaceIdiom = idiom;
    traits.horizontalSizeClass = classes.horizontal;
    traits.verticalSizeClass = classes.vertical;
    return traits;
}

// A screen with no background of its own, a title and a line of text: what the sheets hold.
class NoteScreen : public ViewController {
public:
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        setTitle("Berth notes");
        navigationItem().setRightBarButtonItem(
            BarButtonItem::system(BarButtonItem::SystemItem::done, Action("done", [] {})));
        note_->setText("Fenders checked at the north quay.");
        note_->setTextColor(Color::label());
        view()->addSubview(note_);
    }
    void viewDidLayoutSubviews() override {
        ViewController::viewDidLayoutSubviews();
        const auto area = view()->bounds();
        // Worked out from the current bounds and safe area, so the label follows the size the
        // sheet is given: 20 in from either side and 20 below the top inset.
        note_->setFrame(Rect(20, view()->safeAreaInsets().top + 20, area.width() - 40, 24));
    }

private:
    std::shared_ptr<Label> note_ = Label::create();
};

} // namespace

TEST(PresentationPlacement, FollowsTheSizeClassesAndStyle) {
    const Size phone{390, 844}, phoneLying{844, 390}, tablet{768, 1024};
    // One placement and its expected result. An empty preferred size leaves the size to the style.
    // pushesBack says whether the presenter gets a transform, and corners is a mask in which 0
    // means square.
    struct Case {
        const char* name;
        ModalPresentationStyle style;
        Size window;
        UserInterfaceIdiom idiom;
        Size preferred;
        Rect frame;
        bool dims;
        bool pushesBack;
        unsigned corners;
    };
    using enum ModalPresentationStyle;
    const auto pad = UserInterfaceIdiom::pad, handset = UserInterfaceIdiom::phone;
    const unsigned top = RectCorner::topLeft | RectCorner::topRight, all = RectCorner::allCorners;
    // The insets passed in the loop are empty, so a phone's card starts at 30, the status bar's 20
    // and a gap of 10, and takes the rest: 844 - 30 = 814, or 900 - 30 = 870 in the narrow tablet
    // window. The form sheet is centred both ways: (768 - 540) / 2 = 114 and (1024 - 620) / 2 =
    // 202. The page sheet is centred across alone, (768 - 672) / 2 = 48, with 40 above it and 20
    // below.
    const Case cases[] = {
        {"phone page sheet: a card 10 below the status bar",
         pageSheet,
         phone,
         handset,
         {},
         {0, 30, 390, 814},
         true,
         true,
         top},
        {"phone form sheet: the same card", formSheet, phone, handset, {}, {0, 30, 390, 814}, true, true, top},
        {"automatic is a page sheet", automatic, phone, handset, {}, {0, 30, 390, 814}, true, true, top},
        {"phone lying: a sheet fills the short screen",
         pageSheet,
         phoneLying,
         handset,
         {},
         {0, 0, 844, 390},
         false,
         false,
         0},
        {"tablet form sheet: centred 540 x 620", formSheet, tablet, pad, {}, {114, 202, 540, 620}, true, false, all},
        {"tablet form sheet of a preferred size",
         formSheet,
         tablet,
         pad,
         {400, 300},
         {184, 362, 400, 300},
         true,
         false,
         all},
        {"tablet page sheet: the readable width", pageSheet, tablet, pad, {}, {48, 40, 672, 964}, true, false, all},
        {"a tablet narrower than regular shows a phone's card",
         formSheet,
         {600, 900},
         pad,
         {},
         {0, 30, 600, 870},
         true,
         true,
         top},
        {"full screen", fullScreen, tablet, pad, {}, {0, 0, 768, 1024}, false, false, 0},
        {"over full screen", overFullScreen, phone, handset, {}, {0, 0, 390, 844}, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placement =
            presentationPlacement(c.style, traitsOf(c.window, c.idiom), Rect({0, 0}, c.window), {}, c.preferred);
        EXPECT_EQ(placement.frame, c.frame);
        EXPECT_EQ(placement.dims, c.dims);
        // Compares only whether there is a transform; its numbers are checked after the loop.
        EXPECT_EQ(placement.presenterTransform.has_value(), c.pushesBack);
        EXPECT_EQ(placement.roundedCorners, c.corners);
    }

    // The pushed-back presenter keeps 16 points either side and its top meets the status bar's foot.
    const auto phoneSheet =
        presentationPlacement(pageSheet, traitsOf(phone, handset), Rect({0, 0}, phone), {47, 0, 34, 0}, {});
    // The inset of 47 and the gap of 10 give 57, and 844 - 57 = 787. The inset of 34 at the foot
    // is not taken off, so the card runs to the bottom edge.
    EXPECT_EQ(phoneSheet.frame, Rect(0, 57, 390, 787));
    ASSERT_TRUE(phoneSheet.presenterTransform);
    // A view's transform works about its centre. The 390 by 844 rectangle is therefore laid with
    // its centre on the origin, transformed, and moved back by half its size.
    const Rect shrunk = phoneSheet.presenterTransform->apply(Rect(-195, -422, 390, 844)).offsetBy(195, 422);
    EXPECT_NEAR(shrunk.minX(), 16, 1e-9);
    EXPECT_NEAR(shrunk.maxX(), 374, 1e-9);
    // A uniform scale of 358 / 390 about the centre would leave the top near 34.6, so the
    // transform also has to move the view down by about 12.4.
    EXPECT_NEAR(shrunk.minY(), 47, 1e-9);
}

TEST(SheetPresentation, SheetsOverAListAsTheReference) {
    for (const auto& device : testsupport::deviceShapes) {
        for (const auto& look : testsupport::appearances) {
            for (auto style : {ModalPresentationStyle::formSheet, ModalPresentationStyle::pageSheet}) {
                const std::string kind = style == ModalPresentationStyle::formSheet ? "form-sheet" : "page-sheet";
                SCOPED_TRACE(testsupport::referenceName(kind, device, look));
                // A new window for every combination, so nothing carries over from the last one.
                testsupport::DeviceWindow shown(device, look.style);
                auto list = shown.window->rootViewController();
                // Wrapped in a navigation controller, so the screen's title and its done button
                // have a bar to appear in.
                auto sheet = NavigationController::create(std::make_shared<NoteScreen>());
                sheet->setModalPresentationStyle(style);
                shown.present(sheet);

                // Opaque however little its screen draws: a point of the card with nothing on it is the background.
                const auto image = renderToImage(*shown.window);
                ASSERT_TRUE(image);
                const auto card = sheet->view()->frame();
                // On the card's middle line and 40 above its foot, well below the label, which
                // ends 44 under the safe area's top. The frame's points serve directly as pixel
                // positions.
                const auto empty = image->bitmap().pixel(int(card.midX()), int(card.maxY()) - 40);
                // The dark value is the elevated background, 28 in red, and not the black of the
                // base level.
                EXPECT_EQ(empty, look.style == UserInterfaceStyle::dark ? (Bitmap::Pixel{28, 28, 30, 255})
                                                                        : (Bitmap::Pixel{255, 255, 255, 255}));
                testsupport::expectMatchesReference(*image, sheetReferenceDirectory,
                                                    testsupport::referenceName(kind, device, look));

                // Dismissed, the list is as it was: in place, square, undimmed.
                sheet->dismiss(false);
                shown.settle();
                EXPECT_TRUE(list->view()->transform().isIdentity());
                EXPECT_EQ(list->view()->layer()->cornerRadius(), 0);
                // The list's view alone is left; what the presentation put into the window has to
                // be gone too.
                EXPECT_EQ(shown.window->subviews().size(), 1u);
            }
        }
    }
}

TEST(SheetPresentation, TurningThePhonePlacesTheSheetAnew) {
    testsupport::DeviceWindow shown(testsupport::phoneShape, UserInterfaceStyle::light);
    auto list = shown.window->rootViewController();
    auto sheet = std::make_shared<NoteScreen>();
    // No style is set on the screen: the default one gives the same card as a page sheet.
    shown.present(sheet);
    ASSERT_EQ(sheet->view()->frame(), Rect(0, 30, 390, 814));
    EXPECT_FALSE(list->view()->transform().isIdentity());

    // No layout call stands between this and the checks, so the new placement has to be in force
    // when setFrame returns.
    shown.window->setFrame(Rect(0, 0, 844, 390));
    EXPECT_EQ(sheet->view()->frame(), Rect(0, 0, 844, 390)) << "lying, the sheet fills the screen";
    EXPECT_TRUE(list->view()->transform().isIdentity());
    EXPECT_EQ(list->view()->frame(), Rect(0, 0, 844, 390)) << "the list took the new size as itself";

    shown.window->setFrame(Rect(0, 0, 390, 844));
    EXPECT_EQ(sheet->view()->frame(), Rect(0, 30, 390, 814));
    // Compares bounds and not the frame, since the list is pushed back again and its bounds do not
    // carry the transform.
    EXPECT_EQ(list->view()->bounds().size, Size(390, 844));
    EXPECT_FALSE(list->view()->transform().isIdentity());
}

TEST(PresentationPlacement, APopoverHangsBesideItsAnchorWhereThereIsRoom) {
    const Rect tablet(0, 0, 768, 1024);
    using enum PopoverArrowDirection;
    // permitted and arrow name the way the arrow points, not the side the card is on: a card below
    // its anchor has an arrow pointing up, and one to the right of it an arrow pointing left.
    struct Case {
        const char* name;
        Rect anchor;
        Size preferred;
        PopoverArrowDirection permitted;
        Rect frame;
        std::optional<PopoverArrow> arrow;
    };
    // The card stands 13 off its anchor, the arrow's height, and 10 off the screen's edges. In the
    // first case the anchor ends at 54, so the card starts at 67. Centred on 732 it would run to
    // 884, so it is moved left to 768 - 10 - 304 = 454, while the arrow stays at 732, the anchor's
    // middle. Above an anchor the sum runs the other way: 950 - 13 - 200 = 737.
    const Case cases[] = {
        {"below a bar item at the top right, kept 10 from the edge",
         {710, 10, 44, 44},
         {304, 200},
         any,
         {454, 67, 304, 200},
         PopoverArrow{up, {732, 54}}},
        {"the default size without a preferred one",
         {710, 10, 44, 44},
         {},
         any,
         {438, 67, 320, 480},
         PopoverArrow{up, {732, 54}}},
        {"above an anchor near the foot",
         {300, 950, 100, 40},
         {304, 200},
         any,
         {198, 737, 304, 200},
         PopoverArrow{down, {350, 950}}},
        {"to the right where only that is permitted",
         {100, 500, 40, 40},
         {304, 200},
         left,
         {153, 420, 304, 200},
         PopoverArrow{left, {140, 520}}},
        {"beside, as neither below nor above leaves the height",
         {300, 400, 100, 40},
         {304, 600},
         any,
         {413, 120, 304, 600},
         PopoverArrow{left, {400, 420}}},
        {"shrunk to the roomier way when none fits",
         {300, 400, 100, 40},
         {304, 600},
         up | down,
         {198, 453, 304, 561},
         PopoverArrow{up, {350, 440}}},
        {"over an anchor that leaves no room, without an arrow",
         {0, 0, 768, 1024},
         {304, 200},
         any,
         {232, 412, 304, 200},
         std::nullopt},
        {"centred on its anchor where no arrow is permitted",
         {300, 400, 100, 40},
         {304, 200},
         none,
         {198, 320, 304, 200},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placement = popoverPlacement(tablet, {}, c.preferred, c.anchor, c.permitted);
        // For the anchor from 400 to 440, the room above is 400 - 13 - 10 = 377 and below 1024 -
        // 10 - 453 = 561. A height of 600 fits neither, so the card goes to the side if that is
        // permitted; otherwise it takes the larger room and is cut to 561.
        EXPECT_EQ(placement.frame, c.frame);
        EXPECT_EQ(placement.arrow, c.arrow);
        EXPECT_FALSE(placement.dims);
        EXPECT_EQ(placement.roundedCorners, RectCorner::allCorners);
    }
}

TEST(SheetPresentation, AnActionSheetFromABarItemIsAnAnchoredCardOnATablet) {
    for (const auto& look : testsupport::appearances) {
        SCOPED_TRACE(look.name);
        testsupport::DeviceWindow shown(testsupport::tabletShape, look.style);
        // The bar item's view is reached through the navigation bar, so the root has to be a
        // navigation controller.
        auto navigation = std::dynamic_pointer_cast<NavigationController>(shown.window->rootViewController());
        ASSERT_TRUE(navigation);
        auto list = navigation->topViewController();
        auto more = BarButtonItem::withTitle("More", BarButtonItem::Style::plain, Action("more", [] {}));
        list->navigationItem().setRightBarButtonItem(more);
        // The bar is laid out with the new item before its view is asked for and measured.
        shown.window->layoutIfNeeded();
        auto itemView = navigation->navigationBar().viewForItem(more);
        ASSERT_TRUE(itemView);
        // A null target converts to the window's coordinates, the ones the card's frame is
        // compared in below.
        const Rect item = itemView->convertTo(itemView->bounds(), nullptr);

        auto sheet = AlertController::create("Fuel dock", std::nullopt, AlertController::Style::actionSheet);
        int cancelled = 0;
        sheet->addAction(AlertAction::create("Swap a shift", AlertAction::Style::default_, [](AlertAction&) {}));
        sheet->addAction(AlertAction::create("Help", AlertAction::Style::default_, [](AlertAction&) {}));
        sheet->addAction(AlertAction::create("Cancel", AlertAction::Style::cancel, [&](AlertAction&) { ++cancelled; }));
        // The anchor is given before presenting, as it decides where the card goes.
        sheet->popoverPresentationController()->setBarButtonItem(more);
        shown.present(sheet);

        // A card just under the item, as tall as its actions, over an undimmed list.
        ASSERT_TRUE(sheet->isShownAsPopoverCard());
        const Rect card = sheet->view()->frame();
        EXPECT_EQ(card.minY(), item.maxY() + popoverArrowHeight);
        // The same 10 from the edge as in the placement cases: 768 - 10.
        EXPECT_LE(card.maxX(), 758);
        EXPECT_EQ(card.size.width, 304);
        EXPECT_LT(card.size.height, 200) << "a title and two actions, the cancel action left out";
        const auto image = renderToImage(*shown.window);
        ASSERT_TRUE(image);
        // A point on the list, well to the left of a 304 wide card hanging from the right bar
        // item.
        const auto listRow = image->bitmap().pixel(100, 300);
        EXPECT_EQ(listRow, look.style == UserInterfaceStyle::dark ? (Bitmap::Pixel{0, 0, 0, 255})
                                                                  : (Bitmap::Pixel{255, 255, 255, 255}))
            << "nothing dimmed";
        testsupport::expectMatchesReference(*image, sheetReferenceDirectory,
                                            testsupport::referenceName("popover", testsupport::tabletShape, look));

        // Its cancel is a touch beside it: gone, with no action taken.
        EXPECT_TRUE(sheet->simulateTap("Cancel"));
        shown.settle();
        EXPECT_EQ(list->presentedViewController(), nullptr);
        EXPECT_EQ(cancelled, 0);
        EXPECT_EQ(shown.window->subviews().size(), 1u) << "its card's shape went with it";
    }

    // Permitted no arrow, it is a card centred on the point it is given, with nothing pointing.
    testsupport::DeviceWindow tablet(testsupport::tabletShape, UserInterfaceStyle::light);
    auto centred = AlertController::create("Open the document", std::nullopt, AlertController::Style::actionSheet);
    centred->addAction(AlertAction::create("In this app", AlertAction::Style::default_, [](AlertAction&) {}));
    auto popover = centred->popoverPresentationController();
    popover->setSourceView(tablet.window->rootViewController()->view());
    // A rectangle without size is a point, so the card's middle must fall exactly on it.
    popover->setSourceRect(Rect(384, 600, 0, 0));
    popover->setPermittedArrowDirections(PopoverArrowDirection::none);
    tablet.present(centred);
    ASSERT_TRUE(centred->isShownAsPopoverCard());
    const Rect card = centred->view()->frame();
    EXPECT_EQ(card.midX(), 384);
    EXPECT_EQ(card.midY(), 600);

    // On a phone the same sheet is the phone's, from the foot of the screen.
    testsupport::DeviceWindow phone(testsupport::phoneShape, UserInterfaceStyle::light);
    // Stays in force to the end of the test. The window is phone shaped and the phone's form is
    // still expected, so the device's idiom alone does not decide it.
    ScopedDeviceIdiom pad(UserInterfaceIdiom::pad);
    auto sheet = AlertController::create("Fuel dock", std::nullopt, AlertController::Style::actionSheet);
    sheet->addAction(AlertAction::create("Help", AlertAction::Style::default_, [](AlertAction&) {}));
    sheet->popoverPresentationController()->setSourceView(phone.window->rootViewController()->view());
    phone.present(sheet);
    EXPECT_FALSE(sheet->isShownAsPopoverCard());
    // Here the sheet's view covers the whole window, where on the tablet its frame was the card
    // itself.
    EXPECT_EQ(sheet->view()->frame(), Rect(0, 0, 390, 844));
}

TEST(SheetPresentation, CardsAreElevatedSoTheirBackgroundsLiftOffTheDark) {
    testsupport::DeviceWindow shown(testsupport::phoneShape, UserInterfaceStyle::dark);
    auto list = shown.window->rootViewController();
    // The page sheet lies as a card over the list and is elevated; the full screen one replaces it
    // from edge to edge and stays at the base level.
    for (auto [style, level] : {std::pair{ModalPresentationStyle::pageSheet, UserInterfaceLevel::elevated},
                                std::pair{ModalPresentationStyle::fullScreen, UserInterfaceLevel::base}}) {
        auto screen = std::make_shared<NoteScreen>();
        // Loads the view first, so viewDidLoad has run before the background is set.
        screen->loadViewIfNeeded();
        screen->view()->setBackgroundColor(Color::systemBackground());
        screen->setModalPresentationStyle(style);
        shown.present(screen);
        // Read once the screen is presented, because its level follows from how it is presented.
        const auto traits = screen->view()->traitCollection();
        EXPECT_EQ(traits.userInterfaceLevel, level);
        const auto background = Color::systemBackground().resolved(traits).getRGBA();
        ASSERT_TRUE(background);
        // The same colour resolves to 28 of 255 in red when elevated and to 0 at the base level,
        // which is what sets a dark card apart from a black list.
        EXPECT_NEAR(background->red * 255, level == UserInterfaceLevel::elevated ? 28 : 0, 1e-9);
        // Presenting must not raise the list underneath.
        EXPECT_EQ(list->view()->traitCollection().userInterfaceLevel, UserInterfaceLevel::base);
        // Dismissed so that the next style is presented from the list alone.
        screen->dismiss(false);
        shown.settle();
    }
}
