/*
 * Takes photos from a scripted camera and checks the files and settings that reach the delegate. A
 * capture yields one call per photo and then a final call with the resolved settings; tests wait
 * for that last call and then hold the delegate's mutex while they read what it collected. JPEG
 * results are decoded and checked by pixel, and RAW results are read back with libtiff. Requests
 * the camera does not support throw at the call, while a stopped session is reported through the
 * delegate.
 */
#include "MediaTestSupport.h"

#include "foundation/Exception.h"
#include "media/CapturePhotoOutput.h"
#include "support/TempDirectory.h"

#include <tiffio.h>

#include <fstream>
#include <mutex>

using namespace media;

namespace {

// The three lists grow together, so entry i of photos, errors and labels belongs to the same
// callback.
class PhotoDelegate : public CapturePhotoCaptureDelegate {
public:
    void captureOutputDidFinishProcessingPhoto(CapturePhotoOutput&, const std::shared_ptr<CapturePhoto>& photo,
                                               const std::optional<fnd::Error>& error) override {
        std::lock_guard lock(mutex);
        photos.push_back(photo);
        errors.push_back(error);
        labels.push_back(dispatch::currentQueueLabel());
    }
    // The flag is set after the settings and the error, so whoever sees it as true finds both
    // filled in.
    void captureOutputDidFinishCaptureForResolvedSettings(CapturePhotoOutput&, const CaptureResolvedPhotoSettings& s,
                                                          const std::optional<fnd::Error>& error) override {
        std::lock_guard lock(mutex);
        settings = s;
        finishError = error;
        finished = true;
    }

    std::mutex mutex;
    std::vector<std::shared_ptr<CapturePhoto>> photos;
    std::vector<std::optional<fnd::Error>> errors;
    std::vector<std::string> labels;
    CaptureResolvedPhotoSettings settings;
    std::optional<fnd::Error> finishError;
    std::atomic<bool> finished{false};
};

class CapturePhotoOutputTest : public mediatest::CaptureTest {
protected:
    std::shared_ptr<CapturePhotoOutput> output = CapturePhotoOutput::create();
    std::shared_ptr<PhotoDelegate> delegate = std::make_shared<PhotoDelegate>();

    // The raw switch decides whether the camera's description offers RAW. The scene, red in its
    // upper half, is 48 by 64 as a person sees it.
    std::shared_ptr<CaptureSession> runningSession(bool raw) {
        CaptureDeviceDescription description;
        description.supportsRaw = raw;
        auto session =
            makeSession({addCamera(FrameSource::images({mediatest::redTopScene(48, 64)}, 30), description)}, {output});
        session->startRunning();
        // Moves no time, but gives the session its turn at time zero before a photo is asked for.
        advance(0);
        return session;
    }
};

} // namespace

TEST_F(CapturePhotoOutputTest, DeliversJPEGOfScriptedFrame) {
    // Each row names the expected size and a point that must be red. The point mirrored through
    // the centre must not be: portrait has red at (24, 5), so (48 - 1 - 24, 64 - 1 - 5) = (23, 58)
    // is checked as well. A photo turned the wrong way fails at one of the two.
    struct Case {
        CaptureVideoOrientation orientation;
        int width, height;
        // Where the scene's top half shows in the photo.
        int redX, redY;
    };
    const Case cases[] = {
        {CaptureVideoOrientation::portrait, 48, 64, 24, 5},
        {CaptureVideoOrientation::portraitUpsideDown, 48, 64, 24, 58},
        {CaptureVideoOrientation::landscapeRight, 64, 48, 5, 24},
        {CaptureVideoOrientation::landscapeLeft, 64, 48, 58, 24},
    };
    runningSession(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        delegate = std::make_shared<PhotoDelegate>();
        // Changed while the session runs, so each capture has to use the orientation in force when
        // it is taken.
        output->connectionWithMediaType(MediaType::video)->setVideoOrientation(c.orientation);
        output->capturePhoto(CapturePhotoSettings::createWithFormat({VideoCodecType::jpeg, 0.8}), delegate);
        ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
        // Taken after the wait, not before it: the callbacks lock the same mutex, and holding it
        // while waiting would keep the capture from finishing.
        std::lock_guard lock(delegate->mutex);
        ASSERT_EQ(delegate->photos.size(), 1u);
        EXPECT_EQ(delegate->labels.front(), "media.photo-output");
        EXPECT_FALSE(delegate->errors.front());
        EXPECT_FALSE(delegate->finishError);
        const auto& photo = *delegate->photos.front();
        EXPECT_FALSE(photo.isRawPhoto());
        ASSERT_TRUE(photo.fileDataRepresentation());
        auto jpeg = ui::Image::fromData(*photo.fileDataRepresentation());
        ASSERT_TRUE(jpeg);
        EXPECT_EQ(jpeg->bitmap().width(), c.width);
        EXPECT_EQ(jpeg->bitmap().height(), c.height);
        EXPECT_TRUE(mediatest::isRed(jpeg->bitmap().pixel(c.redX, c.redY)));
        EXPECT_FALSE(mediatest::isRed(jpeg->bitmap().pixel(c.width - 1 - c.redX, c.height - 1 - c.redY)));
        // The resolved dimensions are those of the turned photo, not of the sensor.
        EXPECT_EQ(delegate->settings.photoDimensions, (VideoDimensions{c.width, c.height}));
    }
}

TEST_F(CapturePhotoOutputTest, RawCaptureDeliversLinearDNGThenItsJPEG) {
    runningSession(true);
    // The formats offered are checked first, because the capture below takes the first of them.
    ASSERT_EQ(output->availableRawPhotoPixelFormatTypes(), std::vector<PixelFormatType>{pixelFormat48RGB});
    ASSERT_EQ(output->availableRawPhotoFileTypes(), std::vector<std::string>{std::string(rawImageFileType)});
    output->capturePhoto(CapturePhotoSettings::createWithRawPixelFormatType(
                             output->availableRawPhotoPixelFormatTypes().front(), PhotoFormat{VideoCodecType::jpeg, 1}),
                         delegate);
    ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
    std::lock_guard lock(delegate->mutex);
    // One request gives two photos, and the order is fixed: RAW first, processed second.
    ASSERT_EQ(delegate->photos.size(), 2u);
    EXPECT_TRUE(delegate->photos[0]->isRawPhoto());
    EXPECT_FALSE(delegate->photos[1]->isRawPhoto());
    auto processed = ui::Image::fromData(delegate->photos[1]->fileDataRepresentation().value());
    ASSERT_TRUE(processed);
    // The processed photo is already turned upright, 48 wide, while the RAW file below stays 64
    // wide.
    EXPECT_EQ(processed->bitmap().width(), 48);

    testsupport::TempDirectory directory;
    auto path = directory.path() / "photo.dng";
    const auto& dng = delegate->photos[0]->fileDataRepresentation().value();
    // The temporary stream closes at the end of the statement, so the file is complete when
    // libtiff opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(dng.data()), std::streamsize(dng.size()));
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    // The fields start at zero, and TIFFGetField leaves its target alone when a tag is absent, so
    // a missing tag fails the checks below.
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, photometric = 0, orientation = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation);
    // Receives a pointer into memory that libtiff owns, good until the file is closed; the return
    // value of 1 shows that the tag is there.
    std::uint8_t* version = nullptr;
    EXPECT_EQ(TIFFGetField(tiff, TIFFTAG_DNGVERSION, &version), 1);
    // The samples stay as the sensor delivers them, 64 by 48, and the orientation tag tells a
    // reader how to turn them.
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(photometric, 34892); // linear raw
    EXPECT_EQ(orientation, 6);     // the portrait connection: turned a quarter clockwise
    // The scanline size is in bytes and a sample takes two: 64 pixels of 3 samples are 384 bytes,
    // or 192 values.
    std::vector<std::uint16_t> row(std::size_t(TIFFScanlineSize(tiff)) / 2);
    ASSERT_EQ(TIFFReadScanline(tiff, row.data(), 0, 0), 1);
    // The left end of the stored row is red because a quarter turn clockwise brings the left side
    // to the top, where the scene is red.
    EXPECT_EQ(row[0], 65535); // full red, linear
    EXPECT_EQ(row[1], 0);
    // Index 63 * 3 + 2 = 191 is the last value of the row, the blue sample of the last pixel.
    EXPECT_EQ(row[63 * 3 + 2], 65535); // blue at the right
    TIFFClose(tiff);
}

TEST_F(CapturePhotoOutputTest, RawAndFlashNeedACameraThatOffersThem) {
    runningSession(false);
    EXPECT_TRUE(output->availableRawPhotoPixelFormatTypes().empty());
    EXPECT_EQ(output->supportedFlashModes(), std::vector<CaptureFlashMode>{CaptureFlashMode::off});
    auto flash = CapturePhotoSettings::create();
    flash->setFlashMode(CaptureFlashMode::on);
    // Setting the flash mode on the settings is accepted; the refusal comes when they are used
    // with a camera that offers only off.
    EXPECT_THROW(output->capturePhoto(flash, delegate), fnd::Exception);
    try {
        // The pixel format itself is a known one. It is refused because this camera was described
        // without RAW.
        output->capturePhoto(CapturePhotoSettings::createWithRawPixelFormatType(pixelFormat48RGB, std::nullopt),
                             delegate);
        ADD_FAILURE() << "a RAW format the camera does not offer was taken";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), fnd::ExceptionName::invalidArgument);
    }
}

TEST_F(CapturePhotoOutputTest, CaptureWithoutRunningSessionEndsWithAnError) {
    auto session = runningSession(false);
    session->stopRunning();
    output->capturePhoto(CapturePhotoSettings::create(), delegate);
    ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
    std::lock_guard lock(delegate->mutex);
    // A photo object is still delivered, without file data, so a delegate must look at the data or
    // the error before using it.
    ASSERT_EQ(delegate->photos.size(), 1u);
    EXPECT_FALSE(delegate->photos.front()->fileDataRepresentation());
    ASSERT_TRUE(delegate->finishError);
    EXPECT_EQ(delegate->finishError->code(), AVError::sessionNotRunning);
}
