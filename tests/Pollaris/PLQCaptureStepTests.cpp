/*
 * Checks how the image capture, video capture and video instruction steps carry their properties
 * through copy, equality, hash and keyed archive. The first test hands expectParticipation one
 * table per step class, where each row changes a single property and states which of the four
 * operations must notice it. The other tests pin what a table cannot show: the defaults of a new
 * step, image identity as against image equality, the archived form of insets, and file URLs that
 * follow the home directory when it moves.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQCaptureSteps.h"
#include "Pollaris/Common/Model/PLQVideoInstructionStep.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"
#include "support/TemporaryContainer.h"
#include "ui/GeometryValues.h"
#include "ui/ImageValue.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using fnd::Number;
using testing::copyOf;
using ImageBox = fnd::Boxed<std::shared_ptr<ui::Image>>;
using InsetsBox = fnd::Boxed<ui::EdgeInsets>;

// The four flags of a row are archived, copied, compared and hashed, in that order. A row's value
// must differ from the class default, or the changed step would still equal the fresh one and a
// row marked as compared would fail.
TEST(PLQCaptureStepModel, PropertiesTakePartAsTheirTablesSay) {
    auto image = ImageBox::make(testing::solidImage(120));
    // One side apart is enough to tell two steps apart.
    auto insets = InsetsBox::make(ui::EdgeInsets{0, 0, 0.25, 0});
    // Each hashed flag is false here, which demands equal hashes from unequal steps; that is
    // legal, since only equal objects must share a hash. The picker hint and showGalleryOption are
    // copied and archived but not compared, so two equal steps can differ in them.
    // compressionQuality takes part in nothing: 0.5 is gone after a copy or a decode.
    testing::expectParticipation([] { return PLQImageCaptureStep::create("photo"); },
                                 {
                                     {"templateImage", image, true, true, true, false},
                                     {"templateImageInsets", insets, true, true, true, false},
                                     {"accessibilityInstructions", makeString("Hold still"), true, true, true, false},
                                     {"accessibilityHint", makeString("Takes"), true, true, true, false},
                                     {"accessibilityImagePickerHint", makeString("Pick"), true, true, false, false},
                                     {"captureRaw", Number::boolean(true), true, true, true, false},
                                     {"devicePosition", Number::integer(2), true, true, true, false},
                                     {"compressionQuality", Number::floating(0.5), false, false, false, false},
                                     {"showGalleryOption", Number::boolean(true), true, true, false, false},
                                 });
    // Unlike the image step, this class hashes its properties, apart from the insets, which are
    // only compared. The row with torchMode 0 counts as a change because a new step starts at
    // automatic, a different value.
    testing::expectParticipation([] { return PLQVideoCaptureStep::create("video"); },
                                 {
                                     {"templateImage", image, true, true, true, true},
                                     {"templateImageInsets", insets, true, true, true, false},
                                     {"duration", Number::floating(30.5), true, true, true, true},
                                     {"audioMute", Number::boolean(true), true, true, true, true},
                                     {"torchMode", Number::integer(0), true, true, true, true},
                                     {"devicePosition", Number::integer(2), true, true, true, true},
                                     {"accessibilityInstructions", makeString("Film"), true, true, true, true},
                                     {"accessibilityHint", makeString("Records"), true, true, true, true},
                                 });
    // The container has to exist before the URL is built and stay alive through the table, because
    // a video URL is archived relative to the home directory and resolved against it again on
    // decoding.
    testsupport::TemporaryContainer container;
    auto video = fnd::URL::fileURLWithPath((container.root() / "Documents" / "intro.mp4").string());
    // thumbnailTime is compared but left out of the hash, so steps that differ only in it fall
    // into the same hash bucket.
    testing::expectParticipation([] { return PLQVideoInstructionStep::create("intro"); },
                                 {
                                     {"videoURL", fnd::Boxed<fnd::URL>::make(video), true, true, true, true},
                                     {"thumbnailTime", Number::integer(7), true, true, true, false},
                                 });
}

TEST(PLQCaptureStepModel, NewStepsStartWithTheirClassDefaults) {
    // Photo and video steps start as optional, while the video instruction step below does not.
    auto photo = PLQImageCaptureStep::create("photo");
    EXPECT_EQ(photo->stepViewControllerClass(), "PLQImageCaptureStepViewController");
    EXPECT_TRUE(photo->optional);
    EXPECT_EQ(photo->devicePosition, PLQCaptureDevicePosition::back);
    EXPECT_EQ(photo->compressionQuality, 1.0);
    EXPECT_FALSE(photo->showGalleryOption);
    EXPECT_FALSE(photo->captureRaw);
    EXPECT_EQ(photo->templateImageInsets, ui::EdgeInsets{});
    EXPECT_FALSE(photo->templateImage);

    auto video = PLQVideoCaptureStep::create("video");
    EXPECT_EQ(video->stepViewControllerClass(), "PLQVideoCaptureStepViewController");
    EXPECT_TRUE(video->optional);
    // The longest recording is the integer number 120.
    ASSERT_TRUE(video->duration);
    EXPECT_TRUE(video->duration->isEqual(*Number::integer(120)));
    // Number equality can hold across flavours, as integer 1 equals boolean true in the choice
    // tests, so the flavour needs a check of its own.
    EXPECT_EQ(video->duration->flavour(), Number::Flavour::integer);
    EXPECT_FALSE(video->isAudioMute());
    EXPECT_EQ(video->torchMode, PLQTorchMode::automatic);
    EXPECT_EQ(video->devicePosition, PLQCaptureDevicePosition::back);

    auto instruction = PLQVideoInstructionStep::create("intro");
    EXPECT_EQ(instruction->stepViewControllerClass(), "PLQVideoInstructionStepViewController");
    EXPECT_FALSE(instruction->optional);
    EXPECT_FALSE(instruction->videoURL);
    EXPECT_EQ(instruction->thumbnailTime, 0u);
    EXPECT_TRUE(instruction->showsProgress) << "the base defaults apply first";

    // The steps are called through their common base type. An instruction step without a video URL
    // must validate too, and raisedReason puts the name and reason of an exception into the
    // failure message.
    for (const std::shared_ptr<PLQStep>& step :
         {std::static_pointer_cast<PLQStep>(photo), std::static_pointer_cast<PLQStep>(video),
          std::static_pointer_cast<PLQStep>(instruction)}) {
        EXPECT_EQ(testing::raisedReason([&] { step->validateParameters(); }), "no exception");
    }
}

TEST(PLQCaptureStepModel, ImageCaptureQualityIsNeitherCopiedNorComparedNorArchived) {
    auto step = PLQImageCaptureStep::create("photo");
    step->compressionQuality = 0.5;
    step->devicePosition = PLQCaptureDevicePosition::front;
    step->templateImage = testing::solidImage(40);

    auto copy = copyOf(step);
    // The copy falls back to the class default of 1.0 instead of taking the 0.5 set above, yet it
    // still equals its source with the same hash, because neither operation looks at the quality.
    EXPECT_EQ(copy->compressionQuality, 1.0);
    EXPECT_EQ(copy->devicePosition, PLQCaptureDevicePosition::front);
    EXPECT_EQ(copy->templateImage, step->templateImage) << "the template is held by reference";
    EXPECT_TRUE(copy->isEqual(*step));
    EXPECT_EQ(copy->hash(), step->hash());

    auto restored = testsupport::archiveRoundTrip(step);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->compressionQuality, 1.0);
    EXPECT_TRUE(restored->isEqual(*step)) << "the template comes back as an image of the same bitmap";
    // This compares pointers: decoding builds a new image object, so the equality above can only
    // come from comparing image contents.
    EXPECT_NE(restored->templateImage, step->templateImage);

    auto gallery = copyOf(step);
    gallery->showGalleryOption = true;
    gallery->accessibilityImagePickerHint = "Choose a photo";
    EXPECT_TRUE(gallery->isEqual(*step));
}

TEST(PLQCaptureStepModel, InsetsArchiveAsTheirFourSides) {
    auto step = PLQVideoCaptureStep::create("video");
    step->templateImageInsets = {0.1, 0.2, 0.3, 0.4};
    step->duration = Number::integer(45);
    // The JSON form lists the archived objects with the root at index 0. The root holds a "$ref"
    // index into that list in place of the insets, so the test follows it to reach the sides.
    auto archive = fnd::KeyedArchiver::archivedJson(step);
    const auto& objects = archive["objects"];
    const auto& root = objects[0];
    ASSERT_TRUE(root.contains("templateImageInsets"));
    const auto& insets = objects[root["templateImageInsets"]["$ref"].get<std::size_t>()];
    // The sides were given as top 0.1, left 0.2, bottom 0.3, right 0.4, all different, so a
    // swapped pair would show up.
    EXPECT_EQ(insets["left"], 0.2);
    EXPECT_EQ(insets["right"], 0.4);

    auto restored = testsupport::archiveRoundTrip(step);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->templateImageInsets, (ui::EdgeInsets{0.1, 0.2, 0.3, 0.4}));
    EXPECT_TRUE(restored->isEqual(*step));
}

TEST(PLQCaptureStepModel, VideoUrlsArchiveRelativeToTheHomeDirectory) {
    testsupport::TemporaryContainer container;
    auto step = PLQVideoInstructionStep::create("intro");
    step->videoURL = fnd::URL::fileURLWithPath((container.root() / "Library" / "Clips" / "intro 1.mp4").string());
    step->thumbnailTime = 3;
    step->centerImageVertically = true;

    // The root of the container is cut from the path and the space in the file name stays a plain
    // space.
    EXPECT_EQ(fnd::KeyedArchiver::archivedJson(step)["objects"][0]["videoURL"], "Library/Clips/intro 1.mp4");

    // The data is archived while the first container is still the home directory; the second one
    // then takes over, and decoding joins the stored relative path to the new root.
    auto data = fnd::KeyedArchiver::archivedData(step);
    testsupport::TemporaryContainer moved;
    auto decoded = fnd::KeyedUnarchiver::unarchivedObjectOfClass<PLQVideoInstructionStep>(data);
    // The decoding result, the object and its URL are checked together because the lines below
    // dereference all three.
    ASSERT_TRUE(decoded && *decoded && (*decoded)->videoURL);
    EXPECT_EQ((*decoded)->videoURL->path(), (moved.root() / "Library" / "Clips" / "intro 1.mp4").string());
    EXPECT_EQ((*decoded)->thumbnailTime, 3u);
    EXPECT_TRUE((*decoded)->centerImageVertically);

    // A copy keeps the instruction step's fields as well as its own.
    auto copy = copyOf(step);
    EXPECT_TRUE(copy->isEqual(*step));
    EXPECT_TRUE(copy->centerImageVertically);
    EXPECT_FALSE(copy->isEqual(*PLQInstructionStep::create("intro"))) << "classes must be identical";
}

} // namespace
} // namespace pollaris
