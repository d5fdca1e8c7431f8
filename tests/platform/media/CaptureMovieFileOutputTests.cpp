#include "MediaTestSupport.h"

#include "media/CaptureMovieFileOutput.h"
#include "support/TempDirectory.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>

using namespace media;

namespace {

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
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    MovieInfo info;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream* stream = format->streams[i];
            if (stream->codecpar->codec_id == AV_CODEC_ID_H264) {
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

class RecordingDelegate : public CaptureFileOutputRecordingDelegate {
public:
    void captureOutputDidStartRecording(CaptureFileOutput&, const fnd::URL&,
                                        const std::vector<std::shared_ptr<CaptureConnection>>&) override {
        started = true;
    }
    void captureOutputDidFinishRecording(CaptureFileOutput&, const fnd::URL&,
                                         const std::vector<std::shared_ptr<CaptureConnection>>&,
                                         const std::optional<fnd::Error>& error) override {
        std::lock_guard lock(mutex);
        finishError = error;
        queueLabel = dispatch::currentQueueLabel();
        finished = true;
    }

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
        output = CaptureMovieFileOutput::create();
        delegate = std::make_shared<RecordingDelegate>();
        auto session = cameraSession(withMicrophone);
        auto file = directory.path() / (withMicrophone ? "with-sound.mp4" : "silent.mp4");
        output->startRecording(fnd::URL::fileURLWithPath(file.string()), delegate);
        EXPECT_TRUE(output->isRecording());
        advance(2.0);
        output->stopRecording();
        EXPECT_FALSE(output->isRecording());
        ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
        EXPECT_TRUE(delegate->started);
        EXPECT_FALSE(delegate->finishError) << delegate->finishError->localizedDescription();
        EXPECT_EQ(delegate->queueLabel, "media.movie-file-output");

        auto movie = readMovie(file);
        ASSERT_TRUE(movie);
        ASSERT_TRUE(movie->videoSeconds);
        EXPECT_NEAR(*movie->videoSeconds, 2.0, 1e-3);
        EXPECT_EQ(movie->videoFrames, 20);
        EXPECT_EQ(movie->videoWidth, 64);
        EXPECT_EQ(movie->videoHeight, 48);
        EXPECT_EQ(movie->hasAudio, withMicrophone);
        session->stopRunning();
    }
}

TEST_F(CaptureMovieFileOutputTest, MaximumDurationEndsTheFileWithTheFinishedKey) {
    output->setMaxRecordedDuration(Time::makeWithSeconds(1.0f, 30));
    output->setMovieFragmentInterval(Time::invalid());
    cameraSession(false);
    auto file = directory.path() / "limited.mp4";
    output->startRecording(fnd::URL::fileURLWithPath(file.string()), delegate);
    advance(3.0);
    ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
    EXPECT_FALSE(output->isRecording());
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
    std::vector<std::filesystem::path> places{plainFile / "movie.mp4"};
    // The superuser writes into read-only directories.
    if (geteuid() != 0) {
        places.push_back(readOnly / "movie.mp4");
    }
    cameraSession(false);
    for (const auto& place : places) {
        SCOPED_TRACE(place.string());
        delegate = std::make_shared<RecordingDelegate>();
        output->startRecording(fnd::URL::fileURLWithPath(place.string()), delegate);
        advance(0.5);
        ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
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
    makeSession({CaptureDevice::defaultDevice(MediaType::video)}, {output});
    auto file = directory.path() / "never.mp4";
    output->startRecording(fnd::URL::fileURLWithPath(file.string()), delegate);
    ASSERT_TRUE(waitFor([&] { return delegate->finished.load(); }));
    ASSERT_TRUE(delegate->finishError);
    EXPECT_EQ(delegate->finishError->code(), AVError::sessionNotRunning);
    EXPECT_FALSE(std::filesystem::exists(file));
}
