/*
 * Checks that codes in camera frames reach a metadata delegate, and that type selection is held to
 * what the camera offers. A scripted frame source feeds a camera, a session joins that camera to
 * the output, and the output reads frames and reports to the delegate on the main queue. Time is
 * driven by the test, so frames come when the clock is advanced. An output offers no types until a
 * session connects it to a camera, so sessions are made before types are chosen.
 */
#include "MediaTestSupport.h"

#include "foundation/Exception.h"
#include "media/CaptureMetadataOutput.h"
#include "support/CodeImages.h"

#include <algorithm>

using namespace media;

namespace {

// Keeps each report as its own list, so tests can check both that a report came and how many codes
// it held.
class CodeDelegate : public MetadataOutputObjectsDelegate {
public:
    void metadataOutputDidOutput(CaptureMetadataOutput&, const std::vector<std::shared_ptr<MetadataObject>>& objects,
                                 const std::shared_ptr<CaptureConnection>& connection) override {
        // Once false it stays false, so a single call off the main thread is remembered whatever
        // follows.
        onMainThread = onMainThread && dispatch::isMainThread();
        reports.push_back(objects);
        EXPECT_TRUE(connection && connection->isActive());
    }
    std::vector<std::vector<std::shared_ptr<MetadataObject>>> reports;
    bool onMainThread = true;
};

// The source shows a blank picture ten times a second until a test swaps in another with
// setImages.
class CaptureMetadataOutputTest : public mediatest::CaptureTest {
protected:
    std::shared_ptr<CaptureMetadataOutput> output = CaptureMetadataOutput::create();
    std::shared_ptr<CodeDelegate> delegate = std::make_shared<CodeDelegate>();
    std::shared_ptr<FrameSource> source = FrameSource::images({testsupport::blankImage(320, 240)}, 10);

    // Moves the clock on by one frame and waits until that frame was read (or skipped while another was).
    void nextFrame() {
        // The count is taken before the clock moves; taken afterwards, it could already include
        // the new frame and the wait would not end. A step of 0.1 s is one frame at the source's
        // 10 a second. Draining the main queue at the end lets reports already queued there reach
        // the delegate.
        const auto before = output->framesRead();
        advance(0.1);
        ASSERT_TRUE(waitFor([&] { return output->framesRead() > before; }));
        dispatch::drainMain();
    }
};

} // namespace

TEST_F(CaptureMetadataOutputTest, ReportsQRCodeOfGeneratedFrame) {
    const std::string link = "brivant://load?app_id=42&server_id=7";
    auto qr = media::codePicture(media::MetadataObjectType::qrCode, link, 320, 240);
    ASSERT_TRUE(qr);
    EXPECT_TRUE(output->availableMetadataObjectTypes().empty());
    auto session = makeSession({addCamera(source)}, {output});
    const auto available = output->availableMetadataObjectTypes();
    EXPECT_NE(std::ranges::find(available, MetadataObjectType::qrCode), available.end());
    EXPECT_NE(std::ranges::find(available, MetadataObjectType::ean13Code), available.end());
    // No queue is given here, and the check on onMainThread below shows that reports then come on
    // the main one.
    output->setMetadataObjectsDelegate(delegate, std::nullopt);
    output->setMetadataObjectTypes({MetadataObjectType::qrCode});
    session->startRunning();

    // Blank frames: nothing.
    advance(0);
    nextFrame();
    EXPECT_TRUE(delegate->reports.empty());

    // A QR code while only EAN-13 is asked for: nothing.
    output->setMetadataObjectTypes({MetadataObjectType::ean13Code});
    // Changes the picture while the session runs. The two frames that follow give the output more
    // than one chance to report a QR code wrongly.
    source->setImages({qr});
    nextFrame();
    nextFrame();
    EXPECT_TRUE(delegate->reports.empty());

    // Asked for: one code with its text, on the main queue.
    output->setMetadataObjectTypes({MetadataObjectType::qrCode});
    nextFrame();
    ASSERT_TRUE(waitFor([&] { return !delegate->reports.empty(); }));
    EXPECT_TRUE(delegate->onMainThread);
    // One code in the picture must give one object in the first report, not one per type or per
    // corner.
    ASSERT_EQ(delegate->reports.front().size(), 1u);
    auto code = std::dynamic_pointer_cast<MetadataMachineReadableCodeObject>(delegate->reports.front().front());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->type(), MetadataObjectType::qrCode);
    EXPECT_EQ(code->stringValue(), link);
    EXPECT_EQ(code->corners().size(), 4u);
    const auto& bounds = code->bounds();
    // Bounds are fractions of the frame from 0 to 1, not pixels, so a width above 0.2 means more
    // than a fifth of the picture.
    EXPECT_GT(bounds.width(), 0.2);
    EXPECT_GE(bounds.minX(), 0.0);
    EXPECT_LE(bounds.maxX(), 1.0);
    EXPECT_GE(bounds.minY(), 0.0);
    EXPECT_LE(bounds.maxY(), 1.0);
}

TEST_F(CaptureMetadataOutputTest, ReadsLinearCodesAsThePlatformNamesThem) {
    // The last digit is the check digit. The first twelve, weighted 1 and 3 in turn, add up to 20
    // + 3 * 23 = 89, and 1 more makes 90, a multiple of ten. The text reported below includes that
    // digit.
    auto ean = media::codePicture(media::MetadataObjectType::ean13Code, "4006381333931", 320, 120);
    ASSERT_TRUE(ean);
    source->setImages({ean});
    auto session = makeSession({addCamera(source)}, {output});
    output->setMetadataObjectsDelegate(delegate, dispatch::Queue::main());
    output->setMetadataObjectTypes({MetadataObjectType::ean13Code, MetadataObjectType::qrCode});
    session->startRunning();
    advance(0);
    ASSERT_TRUE(waitFor([&] { return !delegate->reports.empty(); }));
    auto code = std::dynamic_pointer_cast<MetadataMachineReadableCodeObject>(delegate->reports.front().front());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->type(), MetadataObjectType::ean13Code);
    EXPECT_EQ(metadataObjectTypeName(code->type()), "org.gs1.EAN-13");
    EXPECT_EQ(code->stringValue(), "4006381333931");
}

TEST_F(CaptureMetadataOutputTest, UnavailableTypeRaisesInvalidArgument) {
    try {
        // No session has been made yet, so the output has no camera and the list of available
        // types is empty.
        output->setMetadataObjectTypes({MetadataObjectType::qrCode});
        ADD_FAILURE() << "a type was taken before the output had a camera";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), fnd::ExceptionName::invalidArgument);
    }
    // The refused call must leave the selection as it was.
    EXPECT_TRUE(output->metadataObjectTypes().empty());
}

TEST_F(CaptureMetadataOutputTest, StoppedSessionReportsNothingMore) {
    source->setImages({media::codePicture(media::MetadataObjectType::qrCode, "first", 320, 240)});
    auto session = makeSession({addCamera(source)}, {output});
    output->setMetadataObjectsDelegate(delegate, std::nullopt);
    output->setMetadataObjectTypes({MetadataObjectType::qrCode});
    session->startRunning();
    nextFrame();
    session->stopRunning();
    // Reports queued before the stop are delivered now and counted in the baseline. Without this
    // they would arrive during the later drain and look like reports from a stopped session.
    dispatch::drainMain();
    const auto reports = delegate->reports.size();
    // A full second would be ten frames at this source's rate.
    advance(1.0);
    dispatch::drainMain();
    EXPECT_EQ(delegate->reports.size(), reports);
}

TEST_F(CaptureMetadataOutputTest, CameraLimitedToSomeTypesOffersOnlyThose) {
    CaptureDeviceDescription description;
    description.metadataObjectTypes = std::vector{MetadataObjectType::ean13Code, MetadataObjectType::code128Code};
    makeSession({addCamera(source, description)}, {output});
    // Compares whole lists, so the order of the description counts as well as its content.
    EXPECT_EQ(output->availableMetadataObjectTypes(), *description.metadataObjectTypes);
    // QR is a type other cameras in these tests offer, but this description leaves it out, so
    // choosing it throws.
    EXPECT_THROW(output->setMetadataObjectTypes({MetadataObjectType::qrCode}), fnd::Exception);
    output->setMetadataObjectTypes({MetadataObjectType::code128Code});
    EXPECT_EQ(output->metadataObjectTypes(), std::vector{MetadataObjectType::code128Code});
}
