/*
 * Checks the step classes and the body and learn-more items they carry: which properties take part
 * in archiving, copying and comparing, what a new step starts with, and which misuse raises. The
 * table tests hand a factory and a list of keys with sample values to a shared helper, while the
 * others set fields directly and follow them through a copy or an archive round trip. Tests that
 * deal with file URLs need a temporary container alive, since it acts as the home directory to
 * which archived paths are relative.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQBodyItem.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Model/PLQStep.h"
#include "foundation/Array.h"
#include "foundation/Exception.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"
#include "support/TemporaryContainer.h"
#include "ui/AttributedStringValue.h"
#include "ui/ImageValue.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;
using testing::Participation;
using ImageBox = fnd::Boxed<std::shared_ptr<ui::Image>>;

using testing::copyOf;

// Builds an item with a text and nothing else, for tests that care only about the identity or
// number of items.
std::shared_ptr<PLQBodyItem> textItem(const std::string& text) {
    return PLQBodyItem::create(text, std::nullopt, nullptr, nullptr, PLQBodyItemStyle::text);
}

// Returns the array as a plain object because the property tables set their values by key. It
// mixes a text item with a rule, so an item without any text goes through the same checks.
fnd::Id bodyItemsArray() {
    return fnd::Array::of({textItem("one"), PLQBodyItem::horizontalRule()});
}

// Passes only if the action raises a fnd::Exception whose name and reason both match exactly. An
// exception of another type isn't caught here and travels on to the test framework, which reports
// it as a failure.
void expectException(const std::function<void()>& action, std::string_view name, const std::string& reason) {
    try {
        action();
        ADD_FAILURE() << "no exception";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), name);
        EXPECT_EQ(exception.reason(), reason);
    }
}

// A sample value equal to the default could not show whether a property is carried over, which is
// why showsProgress, true in a new step, is tried with false. The rows differ in their flags on
// purpose: disableBackOnNextStep takes part in nothing, while uuid, the images, shouldTintImages
// and useSurveyMode lack the last flag only.
TEST(PLQStepModel, PropertiesTakePartAsTheirTableSays) {
    auto image = ImageBox::make(testing::solidImage(200));
    testing::expectParticipation([] { return PLQStep::create("step"); },
                                 {
                                     {"identifier", makeString("other"), true, true, true, true},
                                     {"uuid", makeString("u-1"), true, true, true, false},
                                     {"disableBackOnNextStep", Number::boolean(true), false, false, false, false},
                                     {"title", makeString("Title"), true, true, true, true},
                                     {"text", makeString("Text"), true, true, true, true},
                                     {"detailText", makeString("Detail"), true, true, true, true},
                                     {"footnote", makeString("Foot"), true, true, true, true},
                                     {"headerTextAlignment", Number::integer(1), true, true, true, true},
                                     {"bodyItems", bodyItemsArray(), true, true, true, true},
                                     {"bodyItemTextAlignment", Number::integer(2), true, true, true, true},
                                     {"buildInBodyItems", Number::boolean(true), true, true, true, true},
                                     {"image", image, true, true, true, false},
                                     {"imageContentMode", Number::integer(4), true, true, true, true},
                                     {"auxiliaryImage", image, true, true, true, false},
                                     {"iconImage", image, true, true, true, false},
                                     {"optional", Number::boolean(true), true, true, true, true},
                                     {"showsProgress", Number::boolean(false), true, true, true, true},
                                     {"useExtendedPadding", Number::boolean(true), true, true, true, true},
                                     {"shouldTintImages", Number::boolean(true), true, true, true, false},
                                     {"useSurveyMode", Number::boolean(true), true, true, true, false},
                                 });
}

TEST(PLQStepModel, SubclassPropertiesTakePartAsTheirTablesSay) {
    // Has to outlive the PDF checks below, because the URL lies under this root and is archived
    // relative to it.
    testsupport::TemporaryContainer container;
    auto pdf = fnd::URL::fileURLWithPath((container.root() / "Documents" / "a b.pdf").string());
    // attributedDetailText has only its first flag set, in keeping with the later test where it
    // survives an archive but not a copy.
    testing::expectParticipation(
        [] { return PLQInstructionStep::create("i"); },
        {{"attributedDetailText", fnd::Boxed<ui::AttributedString>::make(ui::AttributedString("rich")), true, false,
          false, false},
         {"centerImageVertically", Number::boolean(true), true, true, true, true}});
    testing::expectParticipation([] { return PLQWaitStep::create("w"); },
                                 {{"indicatorType", Number::integer(1), true, true, true, false}});
    testing::expectParticipation([] { return PLQPDFViewerStep::create("p"); },
                                 {{"pdfURL", fnd::Boxed<fnd::URL>::make(pdf), true, true, true, false},
                                  {"actionBarOption", Number::integer(5), false, false, false, false}});
    testing::expectParticipation([] { return PLQCustomStep::customStepWithIdentifier("c", nullptr); },
                                 {{"contentView", ui::View::create(), false, false, false, false},
                                  {"pinNavigationContainer", Number::boolean(true), true, true, true, false}});
}

// Unlike steps, whose create() without arguments raises, both item classes can be built empty, so
// the factories here use the default constructor.
TEST(PLQStepModel, ItemPropertiesTakePartAsTheirTablesSay) {
    auto learnMore = PLQLearnMoreItem::learnMoreItemWithText("More", PLQLearnMoreInstructionStep::create("lm"));
    testing::expectParticipation([] { return std::make_shared<PLQBodyItem>(); },
                                 {{"text", makeString("t"), true, true, true, true},
                                  {"detailText", makeString("d"), true, true, true, true},
                                  {"image", ImageBox::make(testing::solidImage(9)), true, true, true, true},
                                  {"learnMoreItem", learnMore, true, true, true, true},
                                  {"bodyItemStyle", Number::integer(7), true, true, true, false},
                                  {"useCardStyle", Number::boolean(true), true, true, true, false},
                                  {"useSecondaryColor", Number::boolean(true), true, true, true, false}});
    testing::expectParticipation(
        [] { return std::make_shared<PLQLearnMoreItem>(); },
        {{"text", makeString("t"), true, true, true, true},
         {"learnMoreInstructionStep", PLQLearnMoreInstructionStep::create("s"), true, true, true, true}});
}

// Steps share their starting values but differ in their screen and in back navigation, which only
// the wait step refuses. The custom step has no screen class of its own and uses that of the plain
// step.
TEST(PLQStepModel, NewStepsStartWithTheirDefaultsAndScreens) {
    struct Case {
        std::shared_ptr<PLQStep> step;
        std::string_view screen;
        bool allowsBack;
    };
    const Case cases[] = {
        {PLQStep::create("s"), "PLQStepViewController", true},
        {PLQInstructionStep::create("s"), "PLQInstructionStepViewController", true},
        {PLQLearnMoreInstructionStep::create("s"), "PLQLearnMoreStepViewController", true},
        {PLQCompletionStep::create("s"), "PLQCompletionStepViewController", true},
        {PLQWaitStep::create("s"), "PLQWaitStepViewController", false},
        {PLQPDFViewerStep::create("s"), "PLQPDFViewerStepViewController", true},
        {PLQSignatureStep::create("s"), "PLQSignatureStepViewController", true},
        {PLQCustomStep::customStepWithIdentifier("s", nullptr), "PLQStepViewController", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step->objectClass().name());
        EXPECT_EQ(c.step->identifier(), "s");
        EXPECT_EQ(c.step->stepViewControllerClass(), c.screen);
        EXPECT_EQ(c.step->allowsBackNavigation(), c.allowsBack);
        EXPECT_EQ(c.step->headerTextAlignment, ui::TextAlignment::natural);
        EXPECT_TRUE(c.step->showsProgress);
        EXPECT_EQ(c.step->requestedPermissions(), 0);
        EXPECT_FALSE(c.step->isRestorable());
        EXPECT_FALSE(c.step->disableBackOnNextStep);
        // The value must also be readable by key, and must agree with what the method returns.
        EXPECT_TRUE(fnd::isEqual(c.step->valueForKey("allowsBackNavigation"), Number::boolean(c.allowsBack)));
    }
}

// Two kinds of misuse are told apart: an absent identifier is an invalid argument, while create()
// without arguments is an internal inconsistency. Copying under a new identifier obeys the same
// rule as creating.
TEST(PLQStepModel, MissingIdentifiersAndPlainInitialisersRaise) {
    const std::string nilReason = "identifier cannot be nil.";
    expectException([] { PLQStep::create(std::nullopt); }, fnd::ExceptionName::invalidArgument, nilReason);
    expectException([] { PLQWaitStep::create(std::nullopt); }, fnd::ExceptionName::invalidArgument, nilReason);
    expectException([] { PLQStep::create(); }, fnd::ExceptionName::internalInconsistency, "method unavailable");
    auto step = PLQStep::create("s");
    expectException([&] { step->copyWithIdentifier(std::nullopt); }, fnd::ExceptionName::invalidArgument, nilReason);
}

// The identifiers are the same throughout, so only the class can make a difference. A step and its
// subclass are compared both ways round, since a check for mere kinship would accept one of the
// two orders.
TEST(PLQStepModel, EqualityNeedsIdenticalClasses) {
    EXPECT_TRUE(PLQInstructionStep::create("s")->isEqual(*PLQInstructionStep::create("s")));
    EXPECT_FALSE(PLQInstructionStep::create("s")->isEqual(*PLQStep::create("s")));
    EXPECT_FALSE(PLQStep::create("s")->isEqual(*PLQInstructionStep::create("s")));
    EXPECT_FALSE(PLQCompletionStep::create("s")->isEqual(*PLQInstructionStep::create("s")));
}

TEST(PLQStepModel, CopiesShareBodyItemsAndDropTheAppFields) {
    auto step = PLQInstructionStep::create("s");
    step->title = "Title";
    step->bodyItems = {{textItem("a"), textItem("b")}};
    step->disableBackOnNextStep = true;
    step->setAuxiliaryImage(testing::solidImage(1));
    // Has to come after the auxiliary image, whose setter turns tinting on. The copy therefore
    // holds an image with tinting off, a state it would lose if it set the image last and let the
    // setter have its way.
    step->shouldTintImages = false;

    auto copy = copyOf(step);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*step));
    EXPECT_EQ(copy->hash(), step->hash());
    // Compares pointers: the copy has the same item objects, so a change to an item shows in both
    // steps.
    EXPECT_EQ((*copy->bodyItems)[0], (*step->bodyItems)[0]);
    EXPECT_FALSE(copy->disableBackOnNextStep);
    EXPECT_FALSE(copy->shouldTintImages) << "the source's flag, set after the auxiliary image";

    // The call returns a base pointer, and the cast succeeds only if the copy kept the class of
    // its source.
    auto renamed = std::dynamic_pointer_cast<PLQInstructionStep>(step->copyWithIdentifier("t"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->identifier(), "t");
    EXPECT_EQ(renamed->title, "Title");
    EXPECT_EQ(step->identifier(), "s");
}

// The setter works in one direction only. An image switches tinting on, but passing null neither
// switches it on nor takes it back, so whoever removes the image must reset the flag separately.
TEST(PLQStepModel, AnAuxiliaryImageTurnsTintingOn) {
    auto step = PLQStep::create("s");
    step->setAuxiliaryImage(nullptr);
    EXPECT_FALSE(step->shouldTintImages);
    step->setAuxiliaryImage(testing::solidImage(3));
    EXPECT_TRUE(step->shouldTintImages);
    step->setAuxiliaryImage(nullptr);
    EXPECT_TRUE(step->shouldTintImages);
}

TEST(PLQStepModel, DescribesItselfWithIdentifierAndTitle) {
    auto step = PLQStep::create("intro");
    // Addresses change from run to run, so they are replaced by ADDR before comparing. An absent
    // title is printed as (null).
    EXPECT_EQ(testing::withoutAddresses(step->description()), "<<PLQStep: ADDR> intro (null)>");
    step->title = "Hello";
    EXPECT_EQ(testing::withoutAddresses(step->description()), "<<PLQStep: ADDR> intro Hello>");
}

TEST(PLQStepModel, ArchivesRoundTripWithImagesAndBodyItems) {
    auto step = PLQInstructionStep::create("s");
    step->title = "T";
    step->centerImageVertically = true;
    step->disableBackOnNextStep = true;
    step->bodyItems = {{PLQBodyItem::create("b", "d", testing::solidImage(5), nullptr, PLQBodyItemStyle::image)}};
    step->image = testing::solidImage(40);
    // Wraps the same pixels again with scale 3 and a turned orientation, two values that the
    // archive has to record besides the bitmap for the checks below to hold.
    step->image = ui::Image::create(step->image->bitmap(), 3.0, ui::Image::Orientation::left);

    auto decoded = testsupport::archiveRoundTrip(step);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*step));
    // The flag was set to true above, so false here shows that it is left out of the archive.
    EXPECT_FALSE(decoded->disableBackOnNextStep);
    ASSERT_TRUE(decoded->image);
    EXPECT_NE(decoded->image, step->image) << "a new image";
    EXPECT_EQ(decoded->image->scale(), 3.0);
    EXPECT_EQ(decoded->image->orientation(), ui::Image::Orientation::left);
    EXPECT_EQ(decoded->image->bitmap().pixel(1, 1), step->image->bitmap().pixel(1, 1));
}

// Edits the archive by hand to get a body items array that the classes themselves would not write.
// Decoding must then give no object at all, instead of a step with a wrong element in its list.
TEST(PLQStepModel, ArchivesRejectBodyItemsOfOtherClasses) {
    auto step = PLQStep::create("s");
    auto archive = fnd::KeyedArchiver::archivedJson(step);
    // The body items' array holds a step instead of an item.
    archive["objects"][0]["bodyItems"] = fnd::Json{{"$ref", 2}};
    archive["objects"].push_back({{"$class", "Array"}, {"elements", fnd::Json::array({fnd::Json{{"$ref", 0}}})}});
    // The misplaced element is itself a PLQStep, the very class allowed here, so the refusal can't
    // come from this list leaving it out.
    const fnd::Class* allowed[] = {&PLQStep::staticClass()};
    EXPECT_FALSE(fnd::KeyedUnarchiver::unarchivedObjectFromJson(archive, allowed).has_value());
}

TEST(PLQInstructionFamily, SignatureStepsStartWithTheFrameworkTexts) {
    auto step = PLQSignatureStep::create("sign");
    EXPECT_EQ(step->title, PLQLocalizedString("CONSENT_SIGNATURE_TITLE"));
    EXPECT_EQ(step->text, PLQLocalizedString("CONSENT_SIGNATURE_INSTRUCTION"));
    EXPECT_NE(step->title, "CONSENT_SIGNATURE_TITLE") << "the table has the key";
    step->title = "Changed";
    // An absent text must stay absent in the copy. Copying only the values that are present could
    // leave the default instruction of a new signature step in its place.
    step->text = std::nullopt;
    auto copy = copyOf(step);
    EXPECT_EQ(copy->title, "Changed");
    EXPECT_EQ(copy->text, std::nullopt);
}

// The path is stored relative to the home directory, so a document is still found after that
// directory has moved. The file name has a space and a non-ASCII letter to show that the archive
// holds the plain path without percent escapes.
TEST(PLQInstructionFamily, PdfUrlsArchiveRelativeToTheHomeDirectory) {
    testsupport::TemporaryContainer container;
    auto file = container.root() / "Documents" / "Form ü 1.pdf";
    auto step = PLQPDFViewerStep::create("pdf", fnd::URL::fileURLWithPath(file.string()));
    step->actionBarOption = PLQPDFViewerStep::excludeSearch | PLQPDFViewerStep::excludeShare;

    auto archive = fnd::KeyedArchiver::archivedJson(step);
    EXPECT_EQ(archive["objects"][0]["pdfURL"], "Documents/Form ü 1.pdf");

    auto other = PLQPDFViewerStep::create("pdf", step->pdfURL);
    EXPECT_TRUE(other->isEqual(*step)) << "the action bar is not compared";

    // The data must be written before the second container exists, because from then on the home
    // directory is the new root. Decoding joins the stored relative path to that root, not to the
    // one it was saved under.
    auto data = fnd::KeyedArchiver::archivedData(step);
    testsupport::TemporaryContainer moved;
    auto decoded = fnd::KeyedUnarchiver::unarchivedObjectOfClass<PLQPDFViewerStep>(data);
    ASSERT_TRUE(decoded && *decoded && (*decoded)->pdfURL);
    EXPECT_EQ((*decoded)->pdfURL->path(), (moved.root() / "Documents" / "Form ü 1.pdf").string());
    // Both exclusions set above are gone, since the option isn't archived and a decoded step
    // starts without them.
    EXPECT_EQ((*decoded)->actionBarOption, 0u);

    auto withoutURL = testsupport::archiveRoundTrip(PLQPDFViewerStep::create("none"));
    ASSERT_TRUE(withoutURL);
    EXPECT_FALSE(withoutURL->pdfURL);
}

TEST(PLQInstructionFamily, AttributedDetailTextSurvivesArchivesButNotCopies) {
    auto step = PLQInstructionStep::create("i");
    ui::AttributedString rich("Bold and red");
    // The attributes cover only the first four characters, the word Bold, so the text has a styled
    // and an unstyled run to restore.
    rich.addAttributes({.font = ui::Font::systemFont(17, ui::FontWeight::bold),
                        .foregroundColor = ui::Color::rgba(1, 0, 0),
                        .paragraphStyle = ui::ParagraphStyle{ui::TextAlignment::center, 2, 0},
                        .attachment = std::nullopt,
                        .kern = std::nullopt},
                       0, 4);
    rich.append(ui::AttributedString::withAttachment({testing::solidImage(7), ui::Rect(0, -2, 4, 4)}));
    step->attributedDetailText = rich;

    auto decoded = testsupport::archiveRoundTrip(step);
    ASSERT_TRUE(decoded && decoded->attributedDetailText);
    const auto& back = *decoded->attributedDetailText;
    EXPECT_EQ(back.string(), rich.string());
    EXPECT_EQ(back.attributesAt(0).font, rich.attributesAt(0).font);
    EXPECT_EQ(back.attributesAt(0).foregroundColor, rich.attributesAt(0).foregroundColor);
    EXPECT_EQ(back.attributesAt(0).paragraphStyle, rich.attributesAt(0).paragraphStyle);
    // Position 5 is the start of the second word, outside the styled range, and checks that the
    // bold font did not spread.
    EXPECT_EQ(back.attributesAt(5).font, rich.attributesAt(5).font);
    // The attachment was appended last, so it sits at the final position of the string.
    auto attachment = back.attributesAt(rich.length() - 1).attachment;
    ASSERT_TRUE(attachment && attachment->image);
    EXPECT_EQ(attachment->bounds, ui::Rect(0, -2, 4, 4));
    EXPECT_EQ(attachment->image->bitmap().pixel(0, 0).red, 7);

    // Copies leave this text out, so code that copies a step must set it again if it is still
    // wanted.
    EXPECT_FALSE(copyOf(step)->attributedDetailText);
}

TEST(PLQBodyItemModel, HorizontalRulesAreEqualAndHashAlike) {
    auto a = PLQBodyItem::horizontalRule();
    auto b = PLQBodyItem::horizontalRule();
    EXPECT_EQ(a->bodyItemStyle, PLQBodyItemStyle::horizontalRule);
    // One joined condition is enough, since a single field that is set would make it true.
    EXPECT_FALSE(a->text || a->detailText || a->image || a->learnMoreItem || a->useCardStyle);
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
}

// Copying goes two levels deep here: the learn-more item and the instruction step inside it are
// both new objects. This differs from copying a step, which shares its body items.
TEST(PLQBodyItemModel, CopiesHoldCopiesOfTheLearnMoreItem) {
    auto learnMore = PLQLearnMoreItem::learnMoreItemWithText("Why?", PLQLearnMoreInstructionStep::create("why"));
    auto item = PLQBodyItem::create("t", "d", testing::solidImage(2), learnMore, PLQBodyItemStyle::bulletPoint, true);
    auto copy = copyOf(item);
    EXPECT_TRUE(copy->isEqual(*item));
    ASSERT_TRUE(copy->learnMoreItem);
    EXPECT_NE(copy->learnMoreItem, item->learnMoreItem);
    EXPECT_NE(copy->learnMoreItem->learnMoreInstructionStep, learnMore->learnMoreInstructionStep);
    // Changes the nested step through the copy; the original's title must stay absent, as it would
    // not if the step were shared.
    copy->learnMoreItem->learnMoreInstructionStep->title = "changed";
    EXPECT_FALSE(learnMore->learnMoreInstructionStep->title);
}

// The style is carried as its number, so 7 must come back unchanged instead of being mapped to a
// known style or rejected.
TEST(PLQBodyItemModel, UnknownStylesAreKept) {
    auto item = PLQBodyItem::create("t", std::nullopt, nullptr, nullptr, static_cast<PLQBodyItemStyle>(7));
    auto decoded = testsupport::archiveRoundTrip(item);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(static_cast<std::int64_t>(decoded->bodyItemStyle), 7);
    EXPECT_TRUE(decoded->isEqual(*item));
}

} // namespace
} // namespace pollaris
