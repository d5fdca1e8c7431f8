// The documents are read back and restricted with qpdf, whose headers ask for this setting.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include "Configuration/Localizations.h"
#include "Session/FileResult.h"
#include "Session/SignatureResult.h"
#include "Steps/PDF/PdfAppsService.h"
#include "Steps/PDFOverlay/BVPDFOverlayStep.h"
#include "Steps/PDFOverlay/BVPDFOverlayStepViewController.h"
#include "Steps/StepsTestSupport.h"
#include "pdf/Annotation.h"
#include "pdf/Document.h"
#include "pdf/Page.h"
#include "platform/pdf/PdfFixtures.h"
#include "support/SourceTree.h"
#include "support/TemporaryContainer.h"
#include "ui/AlertController.h"
#include "ui/BezierPathValue.h"
#include "ui/Bitmap.h"

#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::BVPDFOverlayStep;
using brivant::BVPDFOverlayStepError;
using brivant::BVPDFOverlayStepViewController;
using brivant::PDFOverlayPage;

namespace {

using Strokes = std::vector<std::vector<ui::Point>>;

// A "Z" twice as wide as high: 200 x 100 points from (20, 30), in the drawing view's coordinates (y downwards).
const Strokes wideSignature{{{20, 30}, {220, 30}, {20, 130}, {220, 130}}};

// A signature as the signature step leaves it, its image written by the shared file manager.
std::shared_ptr<brivant::SignatureResult> signatureOf(const Strokes& strokes) {
    // Every stroke becomes a path of its own: a move to its first point, then lines to the others.
    // A stroke therefore needs at least one point, while an empty list of strokes is allowed and
    // gives a signature with no paths.
    auto array = fnd::Array::make();
    for (const auto& points : strokes) {
        auto path = ui::BezierPath::create();
        path->moveTo(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            path->addLineTo(points[i]);
        }
        array->addObject(fnd::box(path));
    }
    // The tests look at the strokes, so one opaque black pixel is enough of an image. The 4 is the
    // length in bytes of its single row.
    const std::uint8_t black[] = {0, 0, 0, 255};
    auto image = ui::Image::create(*ui::Bitmap::fromRGBA(1, 1, black, 4));
    return brivant::SignatureResult::create(*image, *array, *fnd::FileManager::shared());
}

// The step's screen outside a workflow, its views loaded, on a session of a fresh app container.
struct OverlayScreen {
    // Declared first, so that the app's directories are there before the session and the screen
    // are made and go after them.
    testsupport::TemporaryContainer container;
    std::shared_ptr<brivant::Session> session = stepstest::freshSession();
    std::shared_ptr<BVPDFOverlayStepViewController> screen;

    explicit OverlayScreen(PDFOverlayPage page, ui::Rect rect, const std::string& identifier = "contract") {
        auto step = std::make_shared<BVPDFOverlayStep>(identifier, "files/contract.pdf", "signature.image", page, rect,
                                                       session, stepstest::servicesWith({}), brivant::Theme::current());
        screen = std::make_shared<BVPDFOverlayStepViewController>(step);
        // The views have to be loaded by hand, as no window shows this screen; the tests use its
        // pdfView() directly.
        screen->loadViewIfNeeded();
    }
    void sign(const Strokes& strokes) {
        auto signature = signatureOf(strokes);
        EXPECT_NE(signature, nullptr);
        // Stored under "signature", the part before the dot in the key "signature.image" that the
        // step was given.
        session->appendProvider(signature, "signature");
    }
};

// Page indexes count from 0 while PDFOverlayPage::specific counts from 1: the ink of specific(2)
// is found at index 1.
std::vector<std::shared_ptr<pdf::Annotation>> inkOn(pdf::Document& document, int pageIndex) {
    std::vector<std::shared_ptr<pdf::Annotation>> found;
    for (const auto& annotation : document.page(pageIndex)->annotations()) {
        if (annotation->type() == pdf::AnnotationSubtype::ink) {
            found.push_back(annotation);
        }
    }
    return found;
}

// The placement scales and shifts floating-point values, so a thousandth of a point is allowed for
// rounding.
void expectNear(const ui::Rect& actual, const ui::Rect& expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-3) << "x";
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-3) << "y";
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3) << "width";
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3) << "height";
}

} // namespace

TEST(BVPDFOverlayStep, BuildReadsTheURLPageRectangleAndSignatureKeyFromTextOnly) {
    auto session = stepstest::freshSession();
    auto services = stepstest::servicesWith({});
    brivant::testing::FakeImageLoadingService images;
    // keys follows a comma in the text, so it has to hold at least one JSON member.
    auto build = [&](const std::string& keys) {
        auto data = brivant::StepData::parse(
            fnd::Json::parse(R"({"type": "pdfOverlay", "identifier": "contract", "uuid": "u", )" + keys + "}"), images,
            session);
        EXPECT_TRUE(data.has_value());
        // Goes through the class registered for the pdfOverlay type and not straight to
        // BVPDFOverlayStep, so the mapping from type to step is tested along with the build.
        return brivant::coreStepClass(brivant::CoreStepType::pdfOverlay)
            .build(brivant::StepInfo{*data,
                                     brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                                     session},
                   services);
    };

    struct Case {
        const char* keys; // the JSON members after the type, identifier and uuid
        PDFOverlayPage page;
        ui::Rect rect;
        std::optional<std::string> overlay;
    };
    // What a page that cannot be used turns into: the build does not fail over it.
    const auto last = PDFOverlayPage::lastPage();
    const std::optional<std::string> none;
    // A page has to be text holding a whole number from 1 up. "+3" is read as 3, while "0", "-1",
    // "two", " 2" with its blank and the JSON number 2 all mean the last page. Absent, empty or
    // non-text coordinates give an empty rectangle. Signs and exponents are read and values
    // outside 0 to 1 are kept: "+.5,1e-1,-0.25,2" is 0.5, 0.1, -0.25, 2.
    const Case cases[] = {
        {R"("pdfURL": "files/c.pdf", "overlayPage": "2", "overlayCoordinates": "0.1,0.5,0.3,0.1",
            "overlay": "signature.image")",
         PDFOverlayPage::specific(2), ui::Rect(0.1f, 0.5f, 0.3f, 0.1f), "signature.image"},
        {R"("pdfURL": "files/c.pdf", "overlayPage": "1")", PDFOverlayPage::specific(1), {}, none},
        {R"("pdfURL": "files/c.pdf", "overlayPage": "+3")", PDFOverlayPage::specific(3), {}, none},
        {R"("pdfURL": "files/c.pdf", "overlayPage": "0")", last, {}, none},
        {R"("pdfURL": "files/c.pdf", "overlayPage": "-1")", last, {}, none},
        {R"("pdfURL": "files/c.pdf", "overlayPage": "two")", last, {}, none},
        {R"("pdfURL": "files/c.pdf", "overlayPage": " 2")", last, {}, none},
        {R"("pdfURL": "files/c.pdf", "overlayPage": 2, "overlay": 7)", last, {}, none},
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": "")", last, {}, none},
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": [0.1, 0.5, 0.3, 0.1])", last, {}, none},
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": "+.5,1e-1,-0.25,2")", last, ui::Rect(0.5f, 0.1f, -0.25f, 2),
         none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto built = build(c.keys);
        ASSERT_TRUE(built.has_value()) << built.error().localizedDescription();
        auto step = std::dynamic_pointer_cast<BVPDFOverlayStep>(*built);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->pdfURL(), "files/c.pdf");
        EXPECT_EQ(step->overlayPage(), c.page);
        // Compared exactly, which is why the table writes its coordinates as float values: a 0.1
        // that has been through float is not the double 0.1.
        EXPECT_EQ(step->overlayRelativeRect(), c.rect);
        EXPECT_EQ(step->overlayIdentifier(), c.overlay);
        EXPECT_EQ(step->title(), std::nullopt);
        EXPECT_EQ(step->session(), session);
        EXPECT_NE(std::dynamic_pointer_cast<BVPDFOverlayStepViewController>(step->instantiateViewController()),
                  nullptr);
    }

    // The table below holds references to these two strings, so they have to be declared before it
    // and live as long.
    const std::string badRect = "Invalid overlayCoordinates", badURL = "Invalid PDF URL";
    // Coordinates are treated more strictly than the page. Once there is text, it has to be
    // exactly four finite decimal numbers with nothing but commas between them: a blank, three or
    // five numbers, an empty field, nan, inf and hexadecimal are all refused. The last two cases
    // fail because of the address, though their page is good.
    const std::pair<const char*, const std::string&> failures[] = {
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": "0.1, 0.5, 0.3, 0.1")", badRect},
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": "0.1,0.5,0.3")", badRect},
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": "0.1,0.5,0.3,0.1,0.2")", badRect},
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": "0.1,0.5,,0.3,0.1")", badRect},
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": "nan,0.5,0.3,0.1")", badRect},
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": "0.1,inf,0.3,0.1")", badRect},
        {R"("pdfURL": "files/c.pdf", "overlayCoordinates": "0.1,0.5,0x1,0.1")", badRect},
        {R"("pdfURL": 4, "overlayPage": "2")", badURL},
        {R"("overlayPage": "2")", badURL},
    };
    for (const auto& [keys, cause] : failures) {
        SCOPED_TRACE(keys);
        auto built = build(keys);
        ASSERT_FALSE(built.has_value());
        EXPECT_EQ(built.error().localizedDescription(), brivant::ParseError::invalidStepData(cause).description());
    }
}

TEST(BVPDFOverlayStepViewController, TheSignatureKeepsItsShapeFillsTheRectangleOneWayAndSitsInItsCentre) {
    struct Case {
        const char* name;
        Strokes strokes;
        // The scale is the smaller of the two that would fill the rectangle of 240 x 80 points.
        // For wideSignature these are 240 / 200 = 1.2 and 80 / 100 = 0.8; 0.8 gives 160 x 80, and
        // centring leaves (240 - 160) / 2 = 40 on either side, so x starts at 340.
        ui::Rect expected; // in page space, y upwards
        // Where the stroke begins tells whether it was turned over. The drawing's y runs downwards
        // and the page's upwards, so the upright line, begun at its top, has to begin at y 160 and
        // not at 80; its bounds would be the same either way.
        ui::Point firstPoint;
    };
    // The rectangle 0.5,0.8,0.4,0.1 of a 600 x 800 page is x 300 to 540 and 640 to 720 below the top: PDF y 80 to
    // 160.
    const Case cases[] = {
        {"twice as wide as high: the height sets the scale", wideSignature, ui::Rect(340, 80, 160, 80), {340, 160}},
        {"a level line: the width sets the scale", {{{20, 50}, {220, 50}}}, ui::Rect(300, 120, 240, 0), {300, 120}},
        {"an upright line: the height sets the scale", {{{50, 20}, {50, 70}}}, ui::Rect(420, 80, 0, 80), {420, 160}},
        {"a dot keeps its size", {{{40, 40}, {40, 40}}}, ui::Rect(420, 120, 0, 0), {420, 120}},
    };
    // A side without length sets no scale. The level line takes 240 / 200 = 1.2 from its width and
    // lies at half the rectangle's height, y 80 + 40 = 120. The upright one takes 80 / 50 = 1.6
    // and stands at x 300 + 120 = 420. The dot has neither side and is only moved to the centre.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayScreen scene(PDFOverlayPage::specific(2), ui::Rect(0.5f, 0.8f, 0.4f, 0.1f));
        scene.sign(c.strokes);
        auto document = pdf::Document::create(pdffixtures::threePages());
        ASSERT_TRUE(scene.screen->addSignature(*document).has_value());
        // The pages before and after the chosen one have to stay as they were.
        EXPECT_TRUE(inkOn(*document, 0).empty());
        EXPECT_TRUE(inkOn(*document, 2).empty());
        auto ink = inkOn(*document, 1);
        ASSERT_EQ(ink.size(), 1u);
        // The annotation covers the whole page from 0, 0, so the coordinates of its path can be
        // read as page coordinates without an offset.
        EXPECT_EQ(ink[0]->bounds(), ui::Rect(0, 0, 600, 800));
        EXPECT_EQ(ink[0]->color(), ui::Color::black());
        // One stroke gives one path; the check also guards the access to the first one below.
        ASSERT_EQ(ink[0]->paths().size(), 1u);
        const auto& path = *ink[0]->paths()[0];
        expectNear(path.bounds(), c.expected);
        EXPECT_NEAR(path.elements().front().points[0].x, c.firstPoint.x, 1e-3);
        EXPECT_NEAR(path.elements().front().points[0].y, c.firstPoint.y, 1e-3);
    }
}

TEST(BVPDFOverlayStepViewController, ThePageNumberChoosesThePageAndUnplaceableSignaturesFail) {
    struct Case {
        const char* name;
        PDFOverlayPage page;
        ui::Rect rect;
        bool restricted;
        // Counted from 0, unlike page: specific(1) signs index 0, and the last of three pages is
        // index 2. It is empty exactly where error is set.
        std::optional<int> signedPage; // the page index that gets the ink
        std::optional<BVPDFOverlayStepError> error;
    };
    const ui::Rect rect(0.1, 0.1, 0.5, 0.2);
    // A page past the end is an error of its own and does not fall back to the last page, unlike a
    // page text that cannot be read when the step is built. A rectangle without an area leaves
    // nothing to scale into and fails like a document that may not be changed.
    const Case cases[] = {
        {"page 1", PDFOverlayPage::specific(1), rect, false, 0, std::nullopt},
        {"page 2", PDFOverlayPage::specific(2), rect, false, 1, std::nullopt},
        {"the last page", PDFOverlayPage::lastPage(), rect, false, 2, std::nullopt},
        {"page 4 of 3", PDFOverlayPage::specific(4), rect, false, std::nullopt,
         BVPDFOverlayStepError::pageForOverlayNotFound},
        {"no rectangle", PDFOverlayPage::lastPage(), ui::Rect(), false, std::nullopt,
         BVPDFOverlayStepError::unableToAddSignature},
        {"no width", PDFOverlayPage::lastPage(), ui::Rect(0.1, 0.1, 0, 0.2), false, std::nullopt,
         BVPDFOverlayStepError::unableToAddSignature},
        {"a document that forbids changes", PDFOverlayPage::lastPage(), rect, true, std::nullopt,
         BVPDFOverlayStepError::unableToAddSignature},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = pdffixtures::threePages();
        if (c.restricted) {
            // This copy still opens, as the assertion on the document below requires, but it may
            // not be changed.
            data = pdffixtures::encrypted(data, "", "owner", false);
        }
        // Each case also runs without a signature. Then there is nothing to place, and even page 4
        // of 3 or the restricted document succeeds.
        for (bool withSignature : {false, true}) {
            SCOPED_TRACE(withSignature ? "signed" : "no signature");
            OverlayScreen scene(c.page, c.rect);
            if (withSignature) {
                scene.sign(wideSignature);
            } else {
                // A value that is no signature is no signature either.
                scene.session->appendSessionValues({{"signature", std::string("Ada")}});
            }
            auto document = pdf::Document::create(data);
            ASSERT_NE(document, nullptr);
            auto added = scene.screen->addSignature(*document);
            if (withSignature && c.error) {
                ASSERT_FALSE(added.has_value());
                EXPECT_EQ(added.error(), *c.error);
            } else {
                EXPECT_TRUE(added.has_value());
            }
            for (int index = 0; index < 3; ++index) {
                // An empty signedPage equals no index, so after a failure all three pages have to
                // be free of ink: an attempt that fails leaves nothing behind.
                bool inked = withSignature && c.signedPage == index;
                EXPECT_EQ(inkOn(*document, index).size(), inked ? 1u : 0u) << "page index " << index;
            }
        }
    }

    // A signature without strokes has nothing to place.
    OverlayScreen blank(PDFOverlayPage::lastPage(), rect);
    // Here the session does hold a signature, but one without paths. Adding it succeeds, as for no
    // signature at all, and puts no annotation on the last page.
    blank.sign({});
    auto document = pdf::Document::create(pdffixtures::threePages());
    EXPECT_TRUE(blank.screen->addSignature(*document).has_value());
    EXPECT_TRUE(inkOn(*document, 2).empty());
}

TEST(BVPDFOverlayStepViewController, TheFileIsNamedAfterTheIdentifierAndStaysInTheCachesDirectory) {
    // The last three would lead out of the directory, into a subdirectory or to no file name at
    // all if they were used as path text.
    for (const char* identifier : {"contract", "../../contract", "a/b", ".."}) {
        SCOPED_TRACE(identifier);
        OverlayScreen scene(PDFOverlayPage::lastPage(), ui::Rect(0.1, 0.1, 0.5, 0.2), identifier);
        auto caches = scene.container.manager()->cachesDirectory();
        // Saving writes what the view shows, so before a document is there it has to fail with an
        // error and not write an empty file.
        EXPECT_EQ(scene.screen->saveDocument(), std::unexpected(BVPDFOverlayStepError::unableToSave))
            << "no document is shown yet";
        // Sets the document directly, without a download or a signature, since only the naming and
        // the result matter here.
        scene.screen->pdfView()->setDocument(pdf::Document::create(pdffixtures::threePages()));
        ASSERT_TRUE(scene.screen->saveDocument().has_value());
        auto result = std::dynamic_pointer_cast<brivant::FileResult>(scene.screen->bvResult());
        ASSERT_NE(result, nullptr);
        // The result keeps the identifier as it was given; just the name of the file is made from
        // it.
        EXPECT_EQ(result->identifier(), identifier);
        const auto& file = result->fileInformation();
        EXPECT_EQ(file.identifier, "pdf");
        EXPECT_EQ(file.contentType, "application/pdf");
        std::filesystem::path path = file.fileURL.path();
        // The parent has to be the caches directory itself, so a subdirectory made from "a/b"
        // would fail as well.
        EXPECT_EQ(path.parent_path(), caches);
        EXPECT_EQ(path.extension(), ".pdf");
        // Only the plain identifier has its file name fixed; for the others the place and the
        // extension are what counts.
        if (std::string(identifier) == "contract") {
            EXPECT_EQ(path.filename(), "contract.pdf");
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        // Both dates have to be there before they are dereferenced. They are equal, so the result
        // covers a moment and not a span.
        ASSERT_TRUE(result->startDate && result->endDate);
        EXPECT_EQ(*result->startDate, *result->endDate);
    }
}

namespace {

// One annotation of a written file as qpdf reads it.
struct WrittenAnnotation {
    std::string subtype;
    // As PDF writes a /Rect: two opposite corners, not an origin and a size.
    std::vector<double> rect;
    // The number of entries tells the colour space of /C; three of them are red, green and blue.
    std::vector<double> color;
    // The bounds of every point of the /InkList, y upwards.
    ui::Rect inkBounds = ui::Rect::null();
};

// Something other than an array gives an empty list. An item that is no number becomes NaN: it
// keeps its place, so the length still fits, and since NaN equals nothing a comparison with
// expected values fails.
std::vector<double> numbersOf(QPDFObjectHandle array) {
    std::vector<double> numbers;
    if (array.isArray()) {
        for (auto& item : array.aitems()) {
            numbers.push_back(item.isNumber() ? item.getNumericValue() : std::nan(""));
        }
    }
    return numbers;
}

// The annotations of each page of the file.
std::vector<std::vector<WrittenAnnotation>> writtenAnnotations(const std::filesystem::path& file) {
    QPDF pdf;
    // Reads the file with another library than the one that wrote it, so an error the writer and
    // its own reader share would still show. A file that qpdf cannot read makes this throw, which
    // fails the test.
    pdf.processFile(file.c_str());
    std::vector<std::vector<WrittenAnnotation>> pages;
    for (auto page : pdf.getAllPages()) {
        // Every page gets an entry, also one without annotations, so that the index in the result
        // is the page index. The reference is used within this round only, as the next
        // emplace_back may move the entries.
        auto& annotations = pages.emplace_back();
        auto annots = page.getKey("/Annots");
        // qpdf returns a null object for an absent key, so a page that has no /Annots at all ends
        // here too.
        if (!annots.isArray()) {
            continue;
        }
        for (auto annotation : annots.aitems()) {
            WrittenAnnotation read;
            auto subtype = annotation.getKey("/Subtype");
            read.subtype = subtype.isName() ? subtype.getName() : "";
            read.rect = numbersOf(annotation.getKey("/Rect"));
            read.color = numbersOf(annotation.getKey("/C"));
            auto inkList = annotation.getKey("/InkList");
            if (inkList.isArray()) {
                for (auto stroke : inkList.aitems()) {
                    auto xy = numbersOf(stroke);
                    // A stroke is a flat list x1, y1, x2, y2 and so on, read in pairs; an odd
                    // number at the end is left out.
                    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
                        // Each point widens the bounds as a rectangle without size. They start
                        // from the null rectangle because an empty one at 0, 0 would draw the
                        // page's corner into them.
                        read.inkBounds = read.inkBounds.unionWith(ui::Rect(xy[i], xy[i + 1], 0, 0));
                    }
                }
            }
            annotations.push_back(read);
        }
    }
    return pages;
}

testsupport::LoopbackResponse contractAnswer(const fnd::Data& data) {
    return testsupport::LoopbackResponse{200, {{"Content-Type", "application/pdf"}}, fnd::stringFromData(data)};
}

// The workflows of fixtures/pdf-overlay.json over a three-page contract from the loopback server, with a session
// signature when asked.
struct OverlayRun {
    // Offers another app for every document, which the step never hands its document to.
    std::shared_ptr<stepstest::PdfAppsService> apps = std::make_shared<stepstest::PdfAppsService>();
    // Declared after apps, because its setup takes that pointer.
    stepstest::FixtureApp app;
    testsupport::WorkflowHarness& harness = app.harness;

    // Static, because the constructor calls it in the initialiser list, while the object is still
    // being built.
    static testsupport::WorkflowHarness::Options windowOf(ui::Size size) {
        testsupport::WorkflowHarness::Options options;
        options.windowSize = size;
        return options;
    }

    explicit OverlayRun(bool signedBefore, const fnd::Data& contract = pdffixtures::threePages(),
                        ui::Size window = {390, 844})
        : app("pdf-overlay", stepstest::FixtureApp::Setup{.harness = windowOf(window),
                                                          .uploadQueueOnline = std::nullopt,
                                                          .asyncServices = {apps},
                                                          .beforeBuild = {}}) {
        apps->apps = std::vector<brivant::PDFAppOption>{brivant::PDFExternalApp{"viewer", "Viewer"}};
        app.server().route("GET", "/files/contract.pdf", contractAnswer(contract));
        // The signature goes into the session before a workflow runs, as it is put on the page
        // during the load and a screen already showing its document would come too late for it.
        if (signedBefore) {
            app.root->appendProvider(signatureOf(wideSignature), "signature");
        }
    }

    // Null when the step on top is not the overlay step, for instance after moving on.
    std::shared_ptr<BVPDFOverlayStepViewController> screen() const {
        return harness.top<BVPDFOverlayStepViewController>();
    }
    // Dereferences screen() without a check, so it is for use while the overlay step is on top.
    bool primaryEnabled() const { return screen()->navigationFooterView()->config().primaryButton.isEnabled; }
    // Until the document shows or an alert is up; the window is laid out on every turn, as the display does.
    bool settled() {
        // The alert is looked for through the harness, and a screen has to be there in either
        // case. A document behind a visible loading view does not count yet.
        return app.pumpUntil([&] {
            harness.window->layoutIfNeeded();
            auto shown = screen();
            return shown && ((shown->pdfView()->document() && shown->loadingView()->isHidden()) || harness.alert());
        });
    }
    // The name saveDocument gives to the file of the identifier "contract".
    std::filesystem::path savedFile() const { return app.container.manager()->cachesDirectory() / "contract.pdf"; }
    // Null when nothing is stored for the step, and also when what is stored is not a file.
    std::shared_ptr<brivant::FileResult> stored() const {
        return std::dynamic_pointer_cast<brivant::FileResult>(harness.session()->provider("contract"));
    }
};

} // namespace

TEST(PdfOverlayEndToEnd, TheSignedPageShowsAndNextStoresThePdfWithTheSignatureAsInk) {
    OverlayRun run(true);
    ASSERT_TRUE(run.app.run("sign"));
    ASSERT_TRUE(run.settled());
    auto screen = run.screen();
    ASSERT_EQ(run.harness.alert(), nullptr);
    // The list is asked for, yet its one external app does not get the document. In the plain PDF
    // step the same kind of list sends the document out of the app.
    EXPECT_EQ(run.apps->listed, 1);
    EXPECT_TRUE(run.apps->opened.empty()) << "the document is never handed to the other app";
    // Opens at the second page, where the signature is, and not at the first.
    EXPECT_EQ(screen->pdfView()->currentPage(), screen->pdfView()->document()->page(1));
    EXPECT_TRUE(run.primaryEnabled());
    run.harness.settle();
    run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "pdf-overlay-signed");

    ASSERT_TRUE(run.harness.tapContinue());
    EXPECT_EQ(run.harness.topIdentifier(), "after");
    // Held until the end of the test, so that the object stored later cannot have the same address
    // and the comparison of the two pointers means something.
    auto first = run.stored();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fileInformation(), (brivant::FileInformation{fnd::URL::fileURLWithPath(run.savedFile().string()),
                                                                  "application/pdf", "pdf"}));
    auto pages = writtenAnnotations(run.savedFile());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[0].empty());
    EXPECT_TRUE(pages[2].empty());
    ASSERT_EQ(pages[1].size(), 1u);
    const auto& ink = pages[1][0];
    EXPECT_EQ(ink.subtype, "/Ink");
    EXPECT_EQ(ink.rect, (std::vector<double>{0, 0, 600, 800}));
    EXPECT_EQ(ink.color, (std::vector<double>{0, 0, 0}));
    // The same place as in the test of addSignature, now read from the file: 200 x 100 points
    // scaled by 0.8 and centred in the rectangle. Saving has neither moved nor turned the strokes.
    expectNear(ink.inkBounds, ui::Rect(340, 80, 160, 80));

    // Back and on again: the document is signed afresh, and file and result are replaced.
    ASSERT_TRUE(run.harness.tapBack());
    ASSERT_TRUE(run.settled());
    ASSERT_TRUE(run.harness.tapContinue());
    EXPECT_EQ(run.harness.topIdentifier(), "after");
    auto second = run.stored();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // A new result object with equal content: address, type and identifier are the same, so the
    // second save wrote over the first file and did not add another beside it.
    EXPECT_EQ(second->fileInformation(), first->fileInformation());
    pages = writtenAnnotations(run.savedFile());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].size(), 1u) << "one signature, not one per save";
}

// A worker that fails after the opening (ended here as a crash would end it) takes the signed document: its error
// shows, Next is disabled and nothing is kept.
TEST(PdfOverlayEndToEnd, AWorkerThatFailsAfterTheOpeningShowsTheErrorAndKeepsNothing) {
    OverlayRun run(true);
    ASSERT_TRUE(run.app.run("sign"));
    ASSERT_TRUE(run.settled());
    auto screen = run.screen();
    // Kept besides the view's hold, as the view lets go of the document once it has failed.
    auto document = screen->pdfView()->document();
    ASSERT_NE(document, nullptr);
    ::kill(document->workerProcessIdentifier(), SIGKILL);
    // Asks the ended worker for the page's text. The call comes back with empty text, and it gives
    // the document occasion to find that its worker is gone.
    EXPECT_EQ(document->page(1)->string(), "");
    ASSERT_TRUE(run.app.pumpUntil([&] { return run.harness.alert() != nullptr; }));
    EXPECT_EQ(run.harness.alert()->message(), brivant::localizations::pdfStep::generalError());
    EXPECT_EQ(screen->pdfView()->document(), nullptr);
    EXPECT_FALSE(run.primaryEnabled());
    // Loading and signing write nothing here; the file and the result come into being when the
    // reader moves on.
    EXPECT_FALSE(std::filesystem::exists(run.savedFile()));
    EXPECT_EQ(run.stored(), nullptr);
}

// On a screen lower than the page, the signature's place is scrolled into sight, not left below the fold.
TEST(PdfOverlayEndToEnd, TheSignaturesPlaceIsInSightOnAScreenLowerThanThePage) {
    // At the full width of 390 points a 600 x 800 page is 390 x 800 / 600 = 520 points high, as
    // high as the whole window, of which the step's footer needs a part.
    OverlayRun run(true, pdffixtures::threePages(), {390, 520});
    ASSERT_TRUE(run.app.run("sign"));
    ASSERT_TRUE(run.settled());
    run.harness.settle();
    auto view = run.screen()->pdfView();
    auto page = view->document()->page(1);
    EXPECT_EQ(view->currentPage(), page);
    // 0.5,0.8,0.4,0.1 of the 600 x 800 page, in page space (y upwards).
    auto signature = view->convert(ui::Rect(300, 80, 240, 80), *page, true);
    // The page's top edge is y 800 in page space and its bottom edge y 0. In the view, where y
    // runs downwards, bottom minus top is the height of the page as shown.
    auto pageTop = view->convert(ui::Point(0, 800), *page, true);
    // If the page fitted into the view, the signature would be in sight without any scrolling and
    // the test would show nothing, so it stops here.
    ASSERT_LT(view->bounds().height(), view->convert(ui::Point(0, 0), *page, true).y - pageTop.y)
        << "the page is taller than the view";
    // The whole rectangle has to be inside, not just a part of it.
    EXPECT_TRUE(view->bounds().contains(signature))
        << "the signature from " << signature.minY() << " to " << signature.maxY() << " of " << view->bounds().height();
}

TEST(PdfOverlayEndToEnd, ASignatureThatCannotBePlacedFailsTheLoadWhileWithoutOneTheDocumentShowsAndSaves) {
    struct Case {
        const char* name;
        const char* workflow;
        bool restricted;
        std::optional<std::string> failure; // the alert's message with a signature
    };
    // The first two fail through what their workflows say about page and rectangle; the third uses
    // the workflow that otherwise succeeds, with a contract that may not be changed.
    const Case cases[] = {
        {"page 4 of 3", "beyond", false, brivant::localizations::pdfOverlayStep::pageForOverlayNotFound()},
        {"no rectangle", "unplaced", false, brivant::localizations::pdfOverlayStep::unableToAddSignature()},
        {"a document that forbids changes", "sign", true,
         brivant::localizations::pdfOverlayStep::unableToAddSignature()},
    };
    for (const auto& c : cases) {
        for (bool withSignature : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withSignature ? ", signed" : ", no signature"));
            auto contract = pdffixtures::threePages();
            OverlayRun run(withSignature,
                           c.restricted ? pdffixtures::encrypted(contract, "", "owner", false) : contract);
            ASSERT_TRUE(run.app.run(c.workflow));
            ASSERT_TRUE(run.settled());
            // A signature that cannot be placed fails the load as a whole: the contract is not
            // shown unsigned, and Next stays disabled so that nobody moves on with it.
            if (withSignature) {
                auto alert = run.harness.alert();
                ASSERT_NE(alert, nullptr);
                EXPECT_EQ(alert->message(), *c.failure);
                EXPECT_EQ(run.screen()->pdfView()->document(), nullptr);
                EXPECT_FALSE(run.primaryEnabled());
                continue;
            }
            // The same three contracts without a signature: there is nothing to place, so page,
            // rectangle and restriction do not matter.
            EXPECT_EQ(run.harness.alert(), nullptr);
            EXPECT_TRUE(run.primaryEnabled());
            // Kept so that the old screen stays alive and the comparison after the tap is with a
            // living object and not with an address used again.
            auto screen = run.screen();
            ASSERT_TRUE(run.harness.tapContinue());
            EXPECT_NE(run.harness.top<BVPDFOverlayStepViewController>(), screen) << "the step moved on";
            ASSERT_NE(run.stored(), nullptr);
            auto pages = writtenAnnotations(run.savedFile());
            ASSERT_EQ(pages.size(), 3u);
            // Nothing was added on the way through the step. This includes the restricted
            // contract, which can still be saved when it is not changed.
            for (const auto& page : pages) {
                EXPECT_TRUE(page.empty());
            }
        }
    }
}

TEST(PdfOverlayEndToEnd, AFailedSaveShowsItsAlertAndStaysUntilMovingOnAgainSaves) {
    OverlayRun run(true);
    ASSERT_TRUE(run.app.run("sign"));
    ASSERT_TRUE(run.settled());
    // A directory where the file should go: the write cannot replace it.
    std::filesystem::create_directories(run.savedFile() / "occupied");
    // The tap itself succeeds, as Next is enabled; it is the save behind it that fails and keeps
    // the step on top.
    ASSERT_TRUE(run.harness.tapContinue());
    EXPECT_EQ(run.harness.topIdentifier(), "contract");
    auto alert = run.harness.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), brivant::localizations::pdfOverlayStep::unableToSaveError());
    // The result is stored only with a file to point to, so a failed save leaves the session
    // without one.
    EXPECT_EQ(run.stored(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(run.savedFile() / "occupied")) << "nothing is removed";

    // The alert has to be answered first, since it covers the screen. Then the directory is
    // cleared away and the same screen, its document still loaded, tries the save again.
    ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::okTitle()));
    std::filesystem::remove_all(run.savedFile());
    ASSERT_TRUE(run.harness.tapContinue());
    EXPECT_EQ(run.harness.topIdentifier(), "after");
    ASSERT_NE(run.stored(), nullptr);
    // One ink annotation: the failed attempt has not put a second signature on the page.
    EXPECT_EQ(writtenAnnotations(run.savedFile()).at(1).size(), 1u);
}
