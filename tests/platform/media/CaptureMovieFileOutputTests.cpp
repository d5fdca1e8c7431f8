/*
 * Records scripted camera frames to MP4 files and checks both the file and what the delegate is
 * told. A session feeds the movie output, the test advances the clock, and the end of a recording
 * arrives on the output's own queue, so tests wait for the delegate's finished flag before they
 * look at the error or the file. Files are read back through libavformat or the image generator.
 * The endings covered are a normal stop, a duration limit, places that cannot be written, a
 * session that is not running and a write that fails partway.
 */
#include "MediaTestSupport.h"

#include "media/AssetImageGenerator.h"
#include "media/CaptureMovieFileOutput.h"
#include "support/TempDirectory.h"
#include "ui/GraphicsImageRenderer.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>

using namespace media;

namespace {

// Starts as a movie with nothing in it. videoSeconds stays empty unless an H.264 stream was found,
// which tells a missing video track from one of zero length.
struct MovieInfo {
    std::optional<double> videoSeconds;
    int videoWidth = 0;
    int videoHeight = 0;
    int videoFrames = 0;
    bool hasAudio = false;
};

// What the demuxer finds in the file.
std::optional<MovieInfo> readMovie(const std::filesystem::path& path) {
    AVFormatContext* format = nullptr;
    // On failure avformat_open_input frees the context itself, so there is nothing to close on
    // this path.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    MovieInfo info;
    // If stream details cannot be read, the file still counts as opened and the result keeps its
    // empty defaults.
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* stream = format->streams[i];
            if (stream->codecpar->codec_id == AV_CODEC_ID_H264) {
                // The duration is counted in units of the stream's time base; 2000 units of 1/1000
                // s, for example, make 2.0 s.
                info.videoSeconds = double(stream->duration) * av_q2d(stream->time_base);
                info.videoWidth = stream->codecpar->width;
                info.videoHeight = stream->codecpar->height;
                info.videoFrames = int(stream->nb_frames);
            } else if (stream->codecpar->codec_id == AV_CODEC_ID_AAC) {
                info.hasAudio = true;
            }
        }
    }
    avformat_close_input(&format);
    return info;
}

// Frames of noise: they do not compress, so the encoded frames reach the file while the recording goes on.
std::vector<std::shared_ptr<ui::Image>> movieNoiseFrames(int count, int width, int height) {
    // The fixed seed gives the same noise on each run.
    std::mt19937 random(7);
    std::vector<std::shared_ptr<ui::Image>> frames;
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int i = 0; i < count; ++i) {
        for (std::size_t at = 0; at < rgba.size(); ++at) {
            // Each fourth byte is alpha and stays 255, so the pictures are opaque; the other three
            // take the low eight bits of a random number.
            rgba[at] = at % 4 == 3 ? 255 : std::uint8_t(random());
        }
        frames.push_back(ui::Image::create(*ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4)));
    }
    return frames;
}

// Files of this process cannot grow beyond `bytes` until destroyed: a write past it fails with EFBIG, as on a full
// disk, instead of raising the signal that would end the process.
class MovieFileSizeLimit {
public:
    explicit MovieFileSizeLimit(std::uintmax_t bytes) {
        // The signal is ignored before the limit is lowered. The other way round, a write on
        // another thread could hit the limit while the signal still ended the process.
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Lowers the soft limit and leaves the hard one alone, because an ordinary process may
        // raise its soft limit again up to the hard one. The destructor depends on that.
        limited.rlim_cur = rlim_t(bytes);
        set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~MovieFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    // Not copyable, since a copy would put the old limit back when it was destroyed, while the
    // first object was still meant to hold it.
    MovieFileSizeLimit(const MovieFileSizeLimit&) = delete;
    MovieFileSizeLimit& operator=(const MovieFileSizeLimit&) = delete;
    // False when the system refused the limit, in which case a test relying on it would prove
    // nothing.
    bool isSet() const { return set_; }

private:
    rlimit previous_{};
    sighandler_t previousHandler_ = SIG_DFL;
    bool set_ = false;
};

class RecordingDelegate : public CaptureFileOutputRecordingDelegate {
public:
    void captureOutputDidStartRecording(CaptureFileOutput&, const fnd::URL&,
                                        const std::vector<std::shared_ptr<CaptureConnection>>&) override {
        started = true;
    }
    // The flag is set last, after the error and the queue label. A test that has seen finished as
    // true can therefore read both, since the atomic store makes the earlier writes visible to it.
    void captureOutputDidFinishRecording(CaptureFileOutput&, const fnd::URL&,
                                         const std::vector<std::shared_ptr<CaptureConnection>>&,
                                         const std::optional<fnd::Error>& error) override {
        std::lock_guard lock(mutex);
        finishError = error;
        queueLabel = dispatch::currentQueueLabel();
        finished = true;
    }

    // Polled or read from the test's thread while the output's queue writes them, hence atomic.
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::optional<fnd::Error> finishError;
    std::string queueLabel;
};

class CaptureMovieFileOutputTest : public mediatest::CaptureTest {
protected:
    std::shared_ptr<CaptureMovieFileOutput> output = CaptureMovieFileOutput::create();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    testsupport::TempDirectory directory;

    // Makes a camera of 64 by 48 pixels at 10 frames a second, adds a microphone if asked, and
    // returns the session already running, ready for startRecording.
    std::shared_ptr<CaptureSession> cameraSession(bool withMicrophone) {
        std::vector<std::shared_ptr<CaptureDevice>> devices{addCamera(FrameSource::pattern({64, 48}, 10))};
        if (withMicrophone) {
            devices.push_back(addMicrophone());
        }
        auto session = makeSession(devices, {output});
        session->startRunning();
        return session;
    }
};

} // namespace

TEST_F(CaptureMovieFileOutputTest, RecordsMP4ThatRereadsWithItsDuration) {
    for (bool withMicrophone : {false, true}) {
        SCOPED_TRACE(withMicrophone ? "with a microphone" : "camera only");
        // Each pass needs a new delegate, because the flags of the first would still say finished
        // and the wait below would end at once. The new output goes into the new session.
        output = CaptureMovieFileOutput::create();
        delegate = std::make_shared<RecordingDelegate>();
        auto session = cameraSession(withMicrophone);
        auto file = directory.path() / (withMicrophone ? "with-sound.mp4" : "silent.mp4");
        output->startRecording(fnd::URL::fileURLWithPath(file.string()), delegate);
        EXPECT_TRUE(output->isRecording());
        advance(2.0);
        output->stopRecording();
        // The state changes as soon as stop is called, although the file may still be on its way
        // to being finished.
        EXPECT_FALSE(output->isRecording());
        ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
        EXPECT_TRUE(delegate->started);
        EXPECT_FALSE(delegate->finishError) << delegate->finishError->localizedDescription();
        EXPECT_EQ(delegate->queueLabel, "media.movie-file-output");

        auto movie = readMovie(file);
        ASSERT_TRUE(movie);
        ASSERT_TRUE(movie->videoSeconds);
        // Two seconds at 10 frames a second are 20 frames, so both the length and the count show
        // whether a frame was lost or written twice at either end.
        EXPECT_NEAR(*movie->videoSeconds, 2.0, 1e-3);
        EXPECT_EQ(movie->videoFrames, 20);
        EXPECT_EQ(movie->videoWidth, 64);
        EXPECT_EQ(movie->videoHeight, 48);
        // Sound must be there with the microphone and absent without it.
        EXPECT_EQ(movie->hasAudio, withMicrophone);
        session->stopRunning();
    }
}

TEST_F(CaptureMovieFileOutputTest, AMovieOfTheSceneInPortraitPlaysUpright) {
    auto session = makeSession({addCamera(FrameSource::images({mediatest::redTopScene(48, 64)}, 10))}, {output});
    session->startRunning();
    // The orientation is chosen before recording starts, so that it holds for the movie from its
    // first frame.
    output->connectionWithMediaType(MediaType::video)->setVideoOrientation(CaptureVideoOrientation::portrait);
    auto file = directory.path() / "portrait.mp4";
    output->startRecording(fnd::URL::fileURLWithPath(file.string()), delegate);
    advance(0.5);
    output->stopRecording();
    ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
    ASSERT_FALSE(delegate->finishError);

    auto generator = AssetImageGenerator::create(Asset::create(fnd::URL::fileURLWithPath(file.string())));
    // Off by default, so without this the frame would not be turned by the track's transform and
    // the size check below would not describe upright playback.
    generator->setAppliesPreferredTrackTransform(true);
    auto frame = generator->copyImageAtTime(Time::zero());
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->image->size(), (ui::Size{48, 64}));
    // With a scale of 1 a point is one pixel, so the coordinates read below do not depend on the
    // renderer's default scale.
    ui::GraphicsImageRendererFormat onePixelAPoint;
    onePixelAPoint.scale = 1;
    // Drawing puts the picture the way it is shown, orientation included. Row 8 then lies in the
    // upper half of the 64 rows and must be red, and row 56 in the lower half and must not.
    auto shown = ui::GraphicsImageRenderer({48, 64}, onePixelAPoint).image([&](ui::GraphicsContext& context) {
        frame->image->draw(context, {0, 0, 48, 64});
    });
    EXPECT_TRUE(mediatest::isRed(shown->bitmap().pixel(24, 8)));
    EXPECT_FALSE(mediatest::isRed(shown->bitmap().pixel(24, 56)));
}

TEST_F(CaptureMovieFileOutputTest, MaximumDurationEndsTheFileWithTheFinishedKey) {
    // One second, written as 30 units of 1/30 s.
    output->setMaxRecordedDuration(Time::makeWithSeconds(1.0f, 30));
    output->setMovieFragmentInterval(Time::invalid());
    cameraSession(false);
    auto file = directory.path() / "limited.mp4";
    output->startRecording(fnd::URL::fileURLWithPath(file.string()), delegate);
    // Runs two seconds beyond the limit without calling stop, so the output has to end the
    // recording itself and leave the later frames out of the file.
    advance(3.0);
    ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
    EXPECT_FALSE(output->isRecording());
    // Reaching the limit is reported as an error even though the movie is complete. The key in
    // userInfo is what tells this ending from a real failure.
    ASSERT_TRUE(delegate->finishError);
    EXPECT_EQ(delegate->finishError->domain(), AVError::domain);
    EXPECT_EQ(delegate->finishError->code(), AVError::maximumDurationReached);
    EXPECT_TRUE(delegate->finishError->userInfo().contains(std::string(AVError::recordingSuccessfullyFinishedKey)));
    auto movie = readMovie(file);
    ASSERT_TRUE(movie && movie->videoSeconds);
    EXPECT_NEAR(*movie->videoSeconds, 1.0, 1e-3);
}

TEST_F(CaptureMovieFileOutputTest, UnwritablePlacesEndWithoutTheFinishedKey) {
    auto readOnly = directory.path() / "locked";
    std::filesystem::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0500);
    auto plainFile = directory.path() / "plain";
    std::ofstream(plainFile) << "not a directory";
    // A path below a plain file cannot be opened by anyone, the superuser included, so this case
    // is present whoever runs the tests.
    std::vector<std::filesystem::path> places{plainFile / "movie.mp4"};
    // The superuser writes into read-only directories.
    if (geteuid() != 0) {
        places.push_back(readOnly / "movie.mp4");
    }
    cameraSession(false);
    for (const auto& place : places) {
        SCOPED_TRACE(place.string());
        // A new delegate for each place, so that the finished flag and the error of the last one
        // do not answer for this one. The output and its running session are shared, so it must
        // accept a new recording after a failed one.
        delegate = std::make_shared<RecordingDelegate>();
        output->startRecording(fnd::URL::fileURLWithPath(place.string()), delegate);
        advance(0.5);
        ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
        // The start must not be announced for a file that could not be opened.
        EXPECT_FALSE(delegate->started);
        ASSERT_TRUE(delegate->finishError);
        EXPECT_EQ(delegate->finishError->domain(), AVError::domain);
        EXPECT_FALSE(
            delegate->finishError->userInfo().contains(std::string(AVError::recordingSuccessfullyFinishedKey)));
        EXPECT_FALSE(output->isRecording());
    }
    ::chmod(readOnly.c_str(), 0700);
}

TEST_F(CaptureMovieFileOutputTest, StartingWithoutARunningSessionEndsWithAnError) {
    addCamera(FrameSource::pattern({64, 48}, 10));
    // The session is built but not started. The mistake comes back through the delegate as an
    // error, not as an exception.
    makeSession({CaptureDevice::defaultDevice(MediaType::video)}, {output});
    auto file = directory.path() / "never.mp4";
    output->startRecording(fnd::URL::fileURLWithPath(file.string()), delegate);
    ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
    ASSERT_TRUE(delegate->finishError);
    EXPECT_EQ(delegate->finishError->code(), AVError::sessionNotRunning);
    // The refusal must come before the file is created.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(CaptureMovieFileOutputTest, AWriteFailingPartwayEndsWithTheFailureAndKeepsWhatWasWritten) {
    // Seventy frames at 10 a second last 7 s, and the test advances 2.5 + 4.0 = 6.5 s, so there is
    // fresh noise for the whole recording.
    addCamera(FrameSource::images(movieNoiseFrames(70, 320, 240), 10));
    makeSession({CaptureDevice::defaultDevice(MediaType::video)}, {output})->startRunning();
    auto file = directory.path() / "partial.mp4";
    output->startRecording(fnd::URL::fileURLWithPath(file.string()), delegate);

    // Once frames are in the file (the writer holds a few hundred kilobytes before it writes), it can grow no further.
    auto sizeOfFile = [&] {
        // Before the file exists file_size reports an error and returns the largest possible
        // value, which would pass the size check below; zero is used instead.
        std::error_code ec;
        auto size = std::filesystem::file_size(file, ec);
        return ec ? std::uintmax_t(0) : size;
    };
    advance(2.5);
    ASSERT_TRUE(waitFor([&] { return sizeOfFile() > 100'000; })) << "no frames reached the file";
    // The limit is set to the size just seen, so the next write that would make the file longer
    // fails.
    const auto written = sizeOfFile();
    bool ended = false;
    {
        // Lifted before anything is checked: it would also cut short the test's own report to a file.
        MovieFileSizeLimit limit(written);
        // If this stops the test, leaving the block still runs the destructor and lifts the limit.
        ASSERT_TRUE(limit.isSet());
        // Forty more frames of noise, each 320 * 240 * 4 = 307,200 bytes before encoding, push the
        // writer past what it holds in memory and make it write.
        advance(4.0);
        // The recording ends by itself, without a stop: the failure ended it.
        ended = waitFor([&] { return delegate->finished.load(); });
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(delegate->started);
    EXPECT_FALSE(output->isRecording());
    std::lock_guard lock(delegate->mutex);
    ASSERT_TRUE(delegate->finishError) << "a failed write was reported as a finished movie";
    EXPECT_EQ(delegate->finishError->domain(), AVError::domain);
    EXPECT_FALSE(delegate->finishError->userInfo().contains(std::string(AVError::recordingSuccessfullyFinishedKey)));
    // The outer error belongs to the media domain; the system's own reason must survive beneath
    // it, so a caller can tell a size limit from other write failures.
    ASSERT_TRUE(delegate->finishError->underlyingError());
    EXPECT_EQ(delegate->finishError->underlyingError()->code(), EFBIG);
    // What was written before the failure stays in the file.
    EXPECT_GE(sizeOfFile(), written);
}
