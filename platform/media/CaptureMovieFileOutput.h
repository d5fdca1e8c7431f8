#pragma once

#include "dispatch/Queue.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "media/CaptureOutput.h"
#include "media/Time.h"

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

class CaptureFileOutput;
class Mp4Writer;

// Told, on the output's capture queue, that a recording started and that it ended. An ending error whose user info
// holds AVError::recordingSuccessfullyFinishedKey still left a complete file (the maximum duration was reached).
class CaptureFileOutputRecordingDelegate {
public:
    virtual ~CaptureFileOutputRecordingDelegate() = default;
    virtual void captureOutputDidStartRecording(CaptureFileOutput& output, const fnd::URL& fileURL,
                                                const std::vector<std::shared_ptr<CaptureConnection>>& connections);
    virtual void captureOutputDidFinishRecording(CaptureFileOutput& output, const fnd::URL& fileURL,
                                                 const std::vector<std::shared_ptr<CaptureConnection>>& connections,
                                                 const std::optional<fnd::Error>& error) = 0;
};

class CaptureFileOutput : public CaptureOutput {};

// Records the session's camera (and microphone, when the session has one) into an MP4 file: H.264 and AAC.
class CaptureMovieFileOutput : public CaptureFileOutput {
public:
    static std::shared_ptr<CaptureMovieFileOutput> create();

    // Invalid (no limit) until set.
    Time maxRecordedDuration() const;
    void setMaxRecordedDuration(Time duration);
    // Kept for callers; the MP4 file is written whole, without fragments.
    Time movieFragmentInterval() const;
    void setMovieFragmentInterval(Time interval);

    // Records the frames due from now on. Ends at once with an error (on the capture queue) when the session is not
    // running, a recording is under way, or the file exists or cannot be made. The delegate is held weakly.
    void startRecording(const fnd::URL& fileURL, const std::shared_ptr<CaptureFileOutputRecordingDelegate>& delegate);
    // Ends the recording with the frames due before now.
    void stopRecording();
    bool isRecording() const;
    std::optional<fnd::URL> outputFileURL() const;

    struct Private {};
    explicit CaptureMovieFileOutput(Private);
    ~CaptureMovieFileOutput();

protected:
    bool takesMediaType(MediaType) const override { return true; }
    void frameArrived(const VideoFrame& frame) override;
    void sessionStopped() override;

private:
    struct Recording;

    // On the queue.
    static std::expected<void, fnd::Error> append(Recording& recording, const VideoFrame& frame, double length);
    void write(const std::shared_ptr<Recording>& recording, const VideoFrame& frame);
    void end(const std::shared_ptr<Recording>& recording, dispatch::Clock::TimePoint end,
             std::optional<fnd::Error> error);
    void stopAt(dispatch::Clock::TimePoint time);

    dispatch::Queue queue_;
    mutable std::mutex mutex_;
    Time maxDuration_ = Time::invalid();
    Time fragmentInterval_ = Time::makeWithSeconds(10, 600);
    std::shared_ptr<Recording> recording_;
};

} // namespace media
