/*
 * Records camera frames, with a generated tone as sound, into an MP4 file. startRecording accepts
 * or refuses on the caller's thread and publishes the recording under mutex_; opening, writing and
 * finishing the file happen on queue_. frameArrived passes frames to write, which holds one in
 * pending until the next shows its length, and append then writes it with the matching audio.
 * Stopping, reaching the limit and failing to write all meet in end, which closes the file and
 * tells the delegate.
 */
#include "media/CaptureMovieFileOutput.h"

#include "media/CaptureSession.h"
#include "media/Mp4Writer.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <utility>

namespace media {

namespace {

constexpr int audioSampleRate = 44100;
// The stand-in microphone hears a quiet tone.
constexpr double toneFrequency = 440;
constexpr double toneAmplitude = 0.2;

double secondsBetween(dispatch::Clock::TimePoint from, dispatch::Clock::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

int rotationDegrees(CaptureVideoOrientation orientation) {
    switch (orientation) {
    case CaptureVideoOrientation::portrait:
        return 90;
    case CaptureVideoOrientation::portraitUpsideDown:
        return 270;
    case CaptureVideoOrientation::landscapeRight:
        return 0;
    case CaptureVideoOrientation::landscapeLeft:
        return 180;
    }
    return 0;
}

} // namespace

void CaptureFileOutputRecordingDelegate::captureOutputDidStartRecording(
    CaptureFileOutput&, const fnd::URL&, const std::vector<std::shared_ptr<CaptureConnection>>&) {}

// State of one recording, shared by recording_ and the blocks queued for it, so it outlives
// stopAt, which empties recording_ while frames may still be waiting. It stays an aggregate:
// startRecording builds it from the URL alone and fills in the rest.
struct CaptureMovieFileOutput::Recording {
    fnd::URL url;
    std::weak_ptr<CaptureFileOutputRecordingDelegate> delegate;
    dispatch::Clock::TimePoint start;
    std::optional<dispatch::Clock::TimePoint> limit;
    std::vector<std::shared_ptr<CaptureConnection>> connections;
    Mp4WriterSettings settings;
    // Queue only from here on.
    std::unique_ptr<Mp4Writer> writer;
    // Written once the next frame shows how long it lasted, or at the end.
    std::optional<VideoFrame> pending;
    // Set once by end; from then on write and a second end return without effect.
    bool ended = false;
};

CaptureMovieFileOutput::CaptureMovieFileOutput(Private) : queue_("media.movie-file-output") {}

CaptureMovieFileOutput::~CaptureMovieFileOutput() = default;

std::shared_ptr<CaptureMovieFileOutput> CaptureMovieFileOutput::create() {
    return std::make_shared<CaptureMovieFileOutput>(Private{});
}

Time CaptureMovieFileOutput::maxRecordedDuration() const {
    std::lock_guard lock(mutex_);
    return maxDuration_;
}

void CaptureMovieFileOutput::setMaxRecordedDuration(Time duration) {
    std::lock_guard lock(mutex_);
    maxDuration_ = duration;
}

Time CaptureMovieFileOutput::movieFragmentInterval() const {
    std::lock_guard lock(mutex_);
    return fragmentInterval_;
}

void CaptureMovieFileOutput::setMovieFragmentInterval(Time interval) {
    std::lock_guard lock(mutex_);
    fragmentInterval_ = interval;
}

bool CaptureMovieFileOutput::isRecording() const {
    std::lock_guard lock(mutex_);
    return recording_ != nullptr;
}

std::optional<fnd::URL> CaptureMovieFileOutput::outputFileURL() const {
    std::lock_guard lock(mutex_);
    return recording_ ? std::optional(recording_->url) : std::nullopt;
}

void CaptureMovieFileOutput::startRecording(const fnd::URL& fileURL,
                                            const std::shared_ptr<CaptureFileOutputRecordingDelegate>& delegate) {
    auto recording = std::make_shared<Recording>(fileURL);
    recording->delegate = delegate;
    recording->start = dispatch::clock().now();
    recording->connections = connections();
    auto self = std::static_pointer_cast<CaptureMovieFileOutput>(shared_from_this());

    auto session = this->session();
    auto video = connectionWithMediaType(MediaType::video);
    std::optional<fnd::Error> refusal;
    if (!session || !video || !video->isActive()) {
        refusal = AVError::make(AVError::sessionNotRunning, "The capture session is not running.");
    } else if (!fileURL.isFileURL()) {
        refusal = AVError::make(AVError::unknown, "The recording needs a file URL.");
    }
    {
        // Checking for a running recording and publishing the new one share one lock, so of two
        // simultaneous calls just one can win.
        std::lock_guard lock(mutex_);
        if (!refusal && recording_) {
            refusal = AVError::make(AVError::unknown, "A recording is already under way.");
        }
        if (!refusal) {
            // An invalid, zero or negative maximum leaves limit empty, which write takes as no
            // limit.
            if (maxDuration_.isValid() && maxDuration_.seconds() > 0) {
                recording->limit = recording->start + std::chrono::duration_cast<dispatch::Clock::TimePoint::duration>(
                                                          dispatch::Seconds(maxDuration_.seconds()));
            }
            recording_ = recording;
        }
    }
    if (refusal) {
        // Refusals go through the queue too, like the other delegate calls. The refused recording
        // was not published, so one already under way goes on untouched.
        queue_.async([self, recording, refusal] {
            if (auto target = recording->delegate.lock()) {
                target->captureOutputDidFinishRecording(*self, recording->url, recording->connections, refusal);
            }
        });
        return;
    }
    auto device = session->videoDeviceInput()->device();
    recording->settings.videoDimensions = device->activeFormat().dimensions;
    recording->settings.framesPerSecond = device->activeFormat().maxFrameRate;
    recording->settings.rotationDegrees = rotationDegrees(video->videoOrientation());
    if (session->audioDeviceInput() && connectionWithMediaType(MediaType::audio)) {
        recording->settings.audioSampleRate = audioSampleRate;
    }
    queue_.async([self, recording] {
        const auto path = std::filesystem::path(recording->url.path());
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored)) {
            self->end(recording, recording->start,
                      AVError::make(AVError::fileAlreadyExists, "A file already exists at the recording's URL."));
            return;
        }
        auto writer = Mp4Writer::create(path, recording->settings);
        if (!writer) {
            self->end(recording, recording->start, writer.error());
            return;
        }
        recording->writer = std::move(*writer);
        if (auto target = recording->delegate.lock()) {
            target->captureOutputDidStartRecording(*self, recording->url, recording->connections);
        }
    });
}

void CaptureMovieFileOutput::stopRecording() {
    // The time is taken on the caller's thread, so that work waiting on the queue does not
    // lengthen the movie.
    stopAt(dispatch::clock().now());
}

void CaptureMovieFileOutput::stopAt(dispatch::Clock::TimePoint time) {
    std::shared_ptr<Recording> recording;
    {
        std::lock_guard lock(mutex_);
        // Moving leaves recording_ null: frames arriving later are ignored, a second stop does
        // nothing, and a new recording can start while this one is being finished.
        recording = std::move(recording_);
    }
    if (!recording) {
        return;
    }
    auto self = std::static_pointer_cast<CaptureMovieFileOutput>(shared_from_this());
    queue_.async([self, recording, time] { self->end(recording, time, std::nullopt); });
}

void CaptureMovieFileOutput::sessionStopped() {
    stopRecording();
}

std::expected<void, fnd::Error> CaptureMovieFileOutput::append(Recording& recording, const VideoFrame& frame,
                                                               double length) {
    auto& writer = *recording.writer;
    const double at = secondsBetween(recording.start, frame.time);
    auto written = writer.appendVideoFrame(frame.image->bitmap(), at, length);
    if (written && recording.settings.audioSampleRate) {
        // The microphone's samples up to the end of the frame.
        const auto due = std::size_t(std::llround((at + length) * audioSampleRate));
        std::vector<float> samples;
        // The target is a total counted from the start, so rounding does not add up over frames:
        // at 0.5 s with a length of 0.04 s, due is 0.54 * 44100 = 23814. Continuing from the
        // samples already appended keeps the tone's phase unbroken and fills the time before the
        // first frame.
        for (auto n = writer.audioSamplesAppended(); n < due; ++n) {
            samples.push_back(
                float(toneAmplitude * std::sin(2 * std::numbers::pi * toneFrequency * double(n) / audioSampleRate)));
        }
        written = writer.appendAudioSamples(samples);
    }
    return written;
}

void CaptureMovieFileOutput::frameArrived(const VideoFrame& frame) {
    std::shared_ptr<Recording> recording;
    {
        std::lock_guard lock(mutex_);
        recording = recording_;
    }
    if (!recording || frame.time < recording->start) {
        return;
    }
    auto self = std::static_pointer_cast<CaptureMovieFileOutput>(shared_from_this());
    queue_.async([self, recording, frame] { self->write(recording, frame); });
}

void CaptureMovieFileOutput::write(const std::shared_ptr<Recording>& recording, const VideoFrame& frame) {
    // Frames queued before the writer exists or after the end are dropped here.
    if (recording->ended || !recording->writer) {
        return;
    }
    // The limit has no timer; the first frame at or past it ends the recording. That frame is not
    // stored, and end cuts the pending one at the limit: at 30 frames per second, one due at 0.99
    // s with a limit of 1 s lasts 0.01 s.
    if (recording->limit && frame.time >= *recording->limit) {
        end(recording, *recording->limit,
            AVError::make(AVError::maximumDurationReached, "Recording stopped: maximum duration reached.")
                .withUserInfo(std::string(AVError::recordingSuccessfullyFinishedKey), "1"));
        return;
    }
    // The length comes from the gap between due times, so a frame followed by skipped ones lasts
    // longer: with frames at 0 s and 0.1 s, the first gets 0.1 s.
    auto previous = std::exchange(recording->pending, frame);
    if (!previous) {
        return;
    }
    if (auto written = append(*recording, *previous, secondsBetween(previous->time, frame.time)); !written) {
        // Dropping the writer first makes end skip the pending frame and the finishing step, as
        // writing has already failed.
        recording->writer.reset();
        end(recording, frame.time, written.error());
    }
}

void CaptureMovieFileOutput::end(const std::shared_ptr<Recording>& recording, dispatch::Clock::TimePoint endTime,
                                 std::optional<fnd::Error> error) {
    if (recording->ended) {
        return;
    }
    recording->ended = true;
    {
        std::lock_guard lock(mutex_);
        // After stopAt a newer recording may be in place, and it must not be cleared.
        if (recording_ == recording) {
            recording_.reset();
        }
    }
    if (recording->writer) {
        std::expected<void, fnd::Error> written;
        // A frame due exactly at the end time is left out. Otherwise the last frame gets its own
        // duration or the time left, whichever is shorter.
        if (recording->pending && recording->pending->time < endTime) {
            const auto& last = *recording->pending;
            written = append(*recording, last,
                             std::min(std::chrono::duration<double>(last.duration).count(),
                                      secondsBetween(last.time, endTime)));
        }
        if (written) {
            written = recording->writer->finish();
        }
        recording->pending.reset();
        recording->writer.reset();
        // A failed write takes the place of no error or of the limit's success-marked error,
        // because the file is not complete after all; an earlier real error is kept.
        if (!written && (!error || error->userInfo().contains(std::string(AVError::recordingSuccessfullyFinishedKey)))) {
            error = written.error();
        }
    }
    // The mutex is released and recording_ no longer holds this recording, so the delegate may
    // start another one from this call.
    if (auto target = recording->delegate.lock()) {
        target->captureOutputDidFinishRecording(*this, recording->url, recording->connections, error);
    }
}

} // namespace media
