/*
 * Drives a video capture step by keeping two sides apart: the page and the file fields belong to
 * the main queue, the capture session and its output to a serial session queue. Building the page
 * creates a SessionState and queues the camera setup, so later work on that queue finds the setup
 * done. A press names the target file on the main queue and then records on the session queue; the
 * recording reports back to the main queue as started, failed, finished or copied. The result
 * names the file only while fileComplete_ is set, and updateFileURL clears that flag.
 */
#include "Pollaris/Common/Screens/PLQVideoCaptureStepViewController.h"

#include "Network/BVFileStreamManager.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Session/FileResult.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/FileManager.h"
#include "media/CaptureDevice.h"
#include "media/CaptureInput.h"
#include "media/CaptureMovieFileOutput.h"
#include "media/Player.h"
#include "ui/Accessibility.h"

namespace pollaris {

// What the session queue works on. The main queue fills it before the setup is queued and from
// then on only passes the pointer along; the queued blocks do the reading and writing. Each block
// shares ownership, so the state outlives the screen or a rebuilt page while work is still
// waiting.
struct PLQVideoCaptureStepViewController::SessionState {
    std::shared_ptr<media::CaptureSession> captureSession;
    std::shared_ptr<media::CaptureMovieFileOutput> movieFileOutput;
    // The step's, copied on the main queue.
    media::CaptureDevicePosition position = media::CaptureDevicePosition::back;
    media::CaptureTorchMode torchMode = media::CaptureTorchMode::off;
    double duration = 120;
    bool audioMute = false;
};

namespace {

// One recording's callbacks, on the movie output's queue: the outcome goes to the screen on the main queue, and a
// finished recording is copied into the video file there and then. Keeps itself alive until the recording ends,
// since the output may hold its delegate weakly.
class VideoCaptureRecording final : public media::CaptureFileOutputRecordingDelegate,
                                    public std::enable_shared_from_this<VideoCaptureRecording> {
public:
    explicit VideoCaptureRecording(std::weak_ptr<PLQVideoCaptureStepViewController> screen)
        : screen_(std::move(screen)) {}

    // Needs an owning shared_ptr already, since shared_from_this has nothing to share without one.
    // The self-reference is set before recording starts, so an early callback finds it in place.
    void start(media::CaptureMovieFileOutput& output, const fnd::URL& ephemeralURL) {
        self_ = shared_from_this();
        output.startRecording(ephemeralURL, self_);
    }

    void captureOutputDidStartRecording(media::CaptureFileOutput&, const fnd::URL&,
                                        const std::vector<std::shared_ptr<media::CaptureConnection>>&) override {
        onMain([](PLQVideoCaptureStepViewController& screen) { screen.recordingStarted(); });
    }

    void captureOutputDidFinishRecording(media::CaptureFileOutput&, const fnd::URL& fileURL,
                                         const std::vector<std::shared_ptr<media::CaptureConnection>>&,
                                         const std::optional<fnd::Error>& error) override {
        // Breaks the self-reference but keeps the object alive to the end of this call, on every
        // return path.
        auto keep = std::move(self_);
        // An error with this key in its user info can still come with a usable movie, as
        // AVFoundation reports when the maximum duration ends a recording, so it goes on as
        // finished.
        if (error && !error->userInfo().contains(std::string(media::AVError::recordingSuccessfullyFinishedKey))) {
            onMain([failure = *error](PLQVideoCaptureStepViewController& screen) { screen.recordingFailed(failure); });
            return;
        }
        const auto video = brivant::BVFileStreamManager::extractOriginalFileURLFromEphemeralURL(fileURL);
        if (!video) {
            return;
        }
        // Posted before the copy so that the page can play the ephemeral file meanwhile. It also
        // has to reach the main queue ahead of the copy's outcome: recordingFinished clears
        // fileComplete_ through setFileURL, and recordingCopied sets it.
        onMain([video = *video](PLQVideoCaptureStepViewController& screen) { screen.recordingFinished(video); });
        auto copied =
            brivant::BVFileStreamManager::create(fnd::FileManager::defaultManager(), fnd::FileManager::shared())
                ->copyFileFromURL(fileURL, *video);
        std::optional<fnd::Error> failure;
        if (!copied) {
            failure = copied.error();
        }
        onMain([video = *video, failure](PLQVideoCaptureStepViewController& screen) {
            screen.recordingCopied(video, failure);
        });
    }

private:
    // The weak pointer is locked on the main queue, not here, so work for a screen that has gone
    // by then is dropped.
    void onMain(std::function<void(PLQVideoCaptureStepViewController&)> work) {
        dispatch::Queue::main().async([screen = screen_, work = std::move(work)] {
            if (auto owner = screen.lock()) {
                work(*owner);
            }
        });
    }

    std::weak_ptr<PLQVideoCaptureStepViewController> screen_;
    std::shared_ptr<VideoCaptureRecording> self_;
};

} // namespace

void PLQVideoCaptureStepViewController::initWithStep(std::shared_ptr<PLQStep> step) {
    Subclass::initWithStep(std::move(step));
    setFileURL(std::nullopt);
}

void PLQVideoCaptureStepViewController::initWithStep(std::shared_ptr<PLQStep> step,
                                                     std::shared_ptr<PLQStepResult> result) {
    Subclass::initWithStep(std::move(step), result);
    if (!result || result->results().empty()) {
        return;
    }
    if (auto file = std::dynamic_pointer_cast<brivant::FileResult>(result->results().front())) {
        // setFileURL clears fileComplete_, so the flag has to be set after it. viewWillAppear
        // hands the URL to the page later.
        setFileURL(file->getFileURL());
        fileComplete_ = true;
    }
}

void PLQVideoCaptureStepViewController::onSessionQueue(
    std::function<void(const std::shared_ptr<media::CaptureSession>&)> work) const {
    if (sessionQueue_) {
        // The session is read inside the block, not at the call, so work queued behind the setup
        // sees the session the setup made, or null after a failure.
        sessionQueue_->async([state = sessionState_, work = std::move(work)] { work(state->captureSession); });
    }
}

void PLQVideoCaptureStepViewController::updateFileURL(std::optional<fnd::URL> url, bool notifyChanges) {
    fileURL_ = std::move(url);
    ephemeralFileURL_ = brivant::BVFileStreamManager::createEphemeralURLForFileURL(fileURL_);
    // A new URL has no complete copy behind it yet. Callers that know better, initWithStep and
    // viewWillAppear, set the flag again afterwards.
    fileComplete_ = false;
    if (!notifyChanges) {
        return;
    }
    if (videoCaptureView_) {
        videoCaptureView_->setVideoFileURL(ephemeralFileURL_);
    }
    notifyDelegateOnResultChange();
}

void PLQVideoCaptureStepViewController::setRecording(bool recording) {
    recording_ = recording;
    if (videoCaptureView_) {
        videoCaptureView_->setRecording(recording);
    }
}

void PLQVideoCaptureStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    stepDidChange();
}

// Builds the page and the capture state anew for the current step. A step set before the view is
// loaded returns early here, which is why viewDidLoad calls this again.
void PLQVideoCaptureStepViewController::stepDidChange() {
    Subclass::stepDidChange();
    auto step = std::dynamic_pointer_cast<PLQVideoCaptureStep>(this->step());
    if (!step || !isViewLoaded()) {
        return;
    }
    if (videoCaptureView_) {
        videoCaptureView_->removeFromSuperview();
        videoCaptureView_.reset();
    }
    auto self = std::static_pointer_cast<PLQVideoCaptureStepViewController>(shared_from_this());
    videoCaptureView_ = PLQVideoCaptureView::create();
    videoCaptureView_->setVideoCaptureStep(step);
    videoCaptureView_->setDelegate(self);
    videoCaptureView_->setCancelButtonItem(cancelButtonItem());
    view()->addSubview(videoCaptureView_);
    setNavigationFooterView(videoCaptureView_->navigationFooterView());
    videoCaptureStep_ = step;

    // A new state rather than a reset one: blocks still waiting on an earlier queue hold the
    // earlier state and cannot touch this one.
    sessionState_ = std::make_shared<SessionState>();
    // Unspecified becomes the back camera. Other positions, and the torch mode below, are
    // converted by number, so both pairs of enums have to keep matching values.
    sessionState_->position = step->devicePosition == PLQCaptureDevicePosition::unspecified
                                  ? media::CaptureDevicePosition::back
                                  : media::CaptureDevicePosition(step->devicePosition);
    sessionState_->torchMode = media::CaptureTorchMode(step->torchMode);
    sessionState_->duration = step->duration ? step->duration->doubleValue() : 120;
    sessionState_->audioMute = step->audioMute;
    sessionState_->movieFileOutput = media::CaptureMovieFileOutput::create();
    setUpConstraints();
    sessionQueue_.emplace("session queue");
    std::weak_ptr<PLQVideoCaptureStepViewController> weak = self;
    // Setup is the first block on a new serial queue, so viewWillAppear can queue startRunning
    // behind it without waiting.
    sessionQueue_->async([state = sessionState_, weak] { queue_SetupCaptureSession(*state, weak); });
}

void PLQVideoCaptureStepViewController::setUpConstraints() {
    const auto& page = view();
    videoCaptureView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::LayoutConstraint::activate({
        videoCaptureView_->topAnchor().constraintEqualTo(page->topAnchor()),
        videoCaptureView_->leftAnchor().constraintEqualTo(page->leftAnchor()),
        videoCaptureView_->rightAnchor().constraintEqualTo(page->rightAnchor()),
        videoCaptureView_->bottomAnchor().constraintEqualTo(page->bottomAnchor()),
    });
}

// Runs on the session queue, configures the session as one batch and hands the outcome to the
// page. A missing camera, or a refused input or output, leaves a null session in the state and
// posts an error to the screen, followed by a null session for the page.
void PLQVideoCaptureStepViewController::queue_SetupCaptureSession(
    SessionState& state, const std::weak_ptr<PLQVideoCaptureStepViewController>& weak) {
    auto session = media::CaptureSession::create();
    state.captureSession = session;
    session->beginConfiguration();
    session->setAutomaticallyConfiguresCaptureDeviceForWideColor(false);
    // Clears only the state's pointer; the local one keeps the session alive for the
    // commitConfiguration that has to pair with beginConfiguration.
    auto fail = [&](const char* key) {
        state.captureSession = nullptr;
        dispatch::Queue::main().async([weak, error = PLQCaptureError(key, PLQCaptureCameraErrorCode)] {
            if (auto screen = weak.lock()) {
                screen->handleError(error);
            }
        });
    };
    const auto devices =
        media::CaptureDeviceDiscoverySession::create({media::CaptureDeviceType::builtInWideAngleCamera},
                                                     media::MediaType::video, state.position)
            ->devices();
    if (devices.empty()) {
        fail("CAPTURE_ERROR_CAMERA_NOT_FOUND");
    } else {
        const auto& device = devices.front();
        // AVFoundation allows torch changes only under the configuration lock. An unsupported mode
        // or a failed lock leaves the torch as it is, and setup goes on.
        if (device->isTorchModeSupported(state.torchMode) && device->lockForConfiguration()) {
            device->setTorchMode(state.torchMode);
            device->unlockForConfiguration();
        }
        auto input = media::CaptureDeviceInput::create(device);
        auto output = media::CaptureMovieFileOutput::create();
        // A time scale of 30 counts in thirtieths of a second, so 120 seconds become 3600 units.
        // This limit, not the page's countdown, ends a recording that runs its full length.
        output->setMaxRecordedDuration(media::Time::makeWithSeconds(static_cast<float>(state.duration), 30));
        output->setMovieFragmentInterval(media::Time::invalid());
        if (input && session->canAddInput(*input) && session->canAddOutput(output)) {
            session->addInput(*input);
            session->addOutput(output);
            if (!state.audioMute) {
                auto microphone = media::CaptureDevice::defaultDevice(media::MediaType::audio);
                // Sound is optional: no microphone, or one the session refuses, gives a silent
                // video and not an error.
                auto audio = microphone ? media::CaptureDeviceInput::create(microphone) : std::unexpected(fnd::Error());
                if (audio && session->canAddInput(*audio)) {
                    session->addInput(*audio);
                }
            }
            state.movieFileOutput = output;
        } else {
            fail("CAPTURE_ERROR_NO_PERMISSIONS");
        }
    }
    session->commitConfiguration();
    dispatch::Queue::main().async([weak, given = state.captureSession] {
        if (auto screen = weak.lock(); screen && screen->videoCaptureView_) {
            screen->videoCaptureView_->setSession(given);
        }
    });
}

void PLQVideoCaptureStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    if (!fileURL_) {
        onSessionQueue([](const std::shared_ptr<media::CaptureSession>& session) {
            if (session) {
                session->startRunning();
            }
        });
    } else {
        // setFileURL gives the page a new player but marks the file incomplete. Nothing about the
        // file has changed, so the flag is put back.
        const bool complete = fileComplete_;
        setFileURL(fileURL_);
        fileComplete_ = complete;
    }
}

void PLQVideoCaptureStepViewController::viewWillDisappear(bool animated) {
    // Whether the session runs is asked inside the block, because a start queued earlier may not
    // have been carried out when the view disappears.
    onSessionQueue([](const std::shared_ptr<media::CaptureSession>& session) {
        if (session && session->isRunning()) {
            session->stopRunning();
        }
    });
    if (videoCaptureView_) {
        if (const auto& player = videoCaptureView_->playerViewController()->player()) {
            player->pause();
        }
    }
    Subclass::viewWillDisappear(animated);
}

void PLQVideoCaptureStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    Subclass::setContinueButtonItem(item);
    if (videoCaptureView_) {
        videoCaptureView_->setContinueButtonItem(std::move(item));
    }
}

void PLQVideoCaptureStepViewController::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    Subclass::setSkipButtonItem(item);
    if (videoCaptureView_) {
        videoCaptureView_->setSkipButtonItem(std::move(item));
    }
}

void PLQVideoCaptureStepViewController::setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    Subclass::setCancelButtonItem(item);
    if (videoCaptureView_) {
        videoCaptureView_->setCancelButtonItem(std::move(item));
    }
}

// Names the target, clears old files and starts a recording. The URL is set without notifying the
// page, which therefore stays on the camera preview: a file URL in the page would switch it to the
// player.
void PLQVideoCaptureStepViewController::capturePressed(std::function<void()> handler) {
    std::weak_ptr<PLQVideoCaptureStepViewController> weak =
        std::static_pointer_cast<PLQVideoCaptureStepViewController>(shared_from_this());
    const auto directory = outputDirectory();
    const auto target =
        directory ? PLQCaptureFileURL(*directory, step() ? step()->identifier() : "", "mp4") : std::nullopt;
    // Without an output directory, or a file URL to be had in it, nothing is queued: handler runs
    // first, then the matching error shows.
    if (!target) {
        if (handler) {
            handler();
        }
        handleError(directory ? PLQCaptureError("VIDEO_CAPTURE_ERROR_CANNOT_WRITE_FILE", PLQCaptureFileErrorCode)
                              : PLQCaptureError("VIDEO_CAPTURE_ERROR_NO_OUTPUT_DIRECTORY", PLQCaptureFileErrorCode));
        return;
    }
    // Named here and handed over, so that the session queue never shares the screen's fields.
    updateFileURL(target);
    if (!sessionQueue_) {
        return;
    }
    sessionQueue_->async([state = sessionState_, weak, video = *target, ephemeral = *ephemeralFileURL_, handler] {
        const auto& defaults = fnd::FileManager::defaultManager();
        // AVFoundation does not record over an existing file, so leftovers of an earlier take are
        // removed first, the finished video as well as its companion.
        if (defaults->fileExists(ephemeral.path())) {
            (void)defaults->removeItem(ephemeral.path());
        }
        const auto& shared = fnd::FileManager::shared();
        if (shared->fileExists(video.path())) {
            (void)shared->removeItem(video.path());
        }
        const auto& output = state->movieFileOutput;
        const auto connection = output ? output->connectionWithMediaType(media::MediaType::video) : nullptr;
        // After a failed setup at least the session is gone, so ready is false and the press ends
        // in the permissions error below.
        const bool ready = state->captureSession && connection && connection->isActive();
        if (ready) {
            std::make_shared<VideoCaptureRecording>(weak)->start(*output, ephemeral);
        } else if (PLQLoggingEnabled()) {
            fnd::DiagnosticsLog::info("Connection not ready");
        }
        // Handler runs whether or not a recording was started, and even if the screen has gone, so
        // the press is completed either way.
        dispatch::Queue::main().async([weak, handler, ready] {
            if (handler) {
                handler();
            }
            auto screen = weak.lock();
            if (screen && !ready) {
                screen->handleError(PLQCaptureError("CAPTURE_ERROR_NO_PERMISSIONS", PLQCaptureCameraErrorCode));
            }
        });
    });
}

void PLQVideoCaptureStepViewController::stopCapturePressed(std::function<void()> handler) {
    if (!sessionQueue_) {
        if (handler) {
            handler();
        }
        return;
    }
    sessionQueue_->async([state = sessionState_, handler] {
        // Only requests the stop. The handler below may run before the file is finished, which
        // captureOutputDidFinishRecording reports on its own.
        if (state->movieFileOutput && state->movieFileOutput->isRecording()) {
            state->movieFileOutput->stopRecording();
        }
        dispatch::Queue::main().async([handler] {
            if (handler) {
                handler();
            }
        });
    });
}

void PLQVideoCaptureStepViewController::retakePressed(std::function<void()> handler) {
    std::weak_ptr<PLQVideoCaptureStepViewController> weak =
        std::static_pointer_cast<PLQVideoCaptureStepViewController>(shared_from_this());
    // The camera is started before the URL is cleared, so the page returns to a preview whose
    // session has been told to run. No file is deleted here; capturePressed does that for its
    // target.
    onSessionQueue([weak, handler](const std::shared_ptr<media::CaptureSession>& session) {
        if (session) {
            session->startRunning();
        }
        dispatch::Queue::main().async([weak, handler] {
            if (auto screen = weak.lock()) {
                screen->setFileURL(std::nullopt);
            }
            if (handler) {
                handler();
            }
        });
    });
}

void PLQVideoCaptureStepViewController::videoOrientationDidChange(media::CaptureVideoOrientation orientation) {
    if (!sessionQueue_) {
        return;
    }
    // The output is looked up on the session queue, since setup may be replacing it. With no
    // connections the orientation is not applied.
    sessionQueue_->async([state = sessionState_, orientation] {
        const auto connections = state->movieFileOutput ? state->movieFileOutput->connections()
                                                        : std::vector<std::shared_ptr<media::CaptureConnection>>{};
        if (!connections.empty()) {
            connections.front()->setVideoOrientation(orientation);
        }
    });
}

void PLQVideoCaptureStepViewController::recordingStarted() {
    setRecording(true);
}

void PLQVideoCaptureStepViewController::recordingFailed(const fnd::Error& error) {
    // Nothing finished lies at the file's name, so nothing names it.
    updateFileURL(std::nullopt);
    if (videoCaptureView_) {
        videoCaptureView_->setError(error);
    }
}

void PLQVideoCaptureStepViewController::recordingFinished(const fnd::URL& videoFileURL) {
    setRecording(false);
    // Switches the page to the player and clears fileComplete_, so the result leaves the file out
    // until recordingCopied arrives.
    setFileURL(videoFileURL);
    if (ui::accessibility::isScreenReaderRunning()) {
        ui::accessibility::post(ui::AccessibilityNotification::announcement,
                                PLQLocalizedString("AX_VIDEO_CAPTURE_COMPLETE"));
    }
}

void PLQVideoCaptureStepViewController::recordingCopied(const fnd::URL& videoFileURL, std::optional<fnd::Error> error) {
    // A retake or an error may have changed the URL while the copy ran; the outcome then belongs
    // to a recording no longer shown and is ignored.
    if (fileURL_ != videoFileURL) {
        return;
    }
    if (error) {
        if (videoCaptureView_) {
            videoCaptureView_->setError(error);
        }
        // The URL stays set, but fileComplete_ is still false, so the result goes without the
        // file.
        return;
    }
    fileComplete_ = true;
    notifyDelegateOnResultChange();
}

std::shared_ptr<PLQStepResult> PLQVideoCaptureStepViewController::result() const {
    auto stepResult = Subclass::result();
    if (!fileURL_ || !fileComplete_ || !step()) {
        return stepResult;
    }
    auto children = stepResult->results();
    // The file takes the step's identifier and the step result's own dates, and follows the
    // children the base class supplied.
    auto file = brivant::FileResult::create(step()->identifier(), *fileURL_, "video/mp4");
    file->startDate = stepResult->startDate;
    file->endDate = stepResult->endDate;
    children.push_back(file);
    stepResult->setResults(std::move(children));
    return stepResult;
}

// Gives up the camera for this page. The teardown waits behind work already on the session queue,
// while the file fields and the page are cleared at once. No new session is built here, so capture
// and retake find none until stepDidChange runs again.
void PLQVideoCaptureStepViewController::handleError(const fnd::Error& error) {
    if (sessionQueue_) {
        sessionQueue_->async([state = sessionState_] {
            if (state->captureSession && state->captureSession->isRunning()) {
                state->captureSession->stopRunning();
            }
            state->captureSession = nullptr;
            state->movieFileOutput = nullptr;
        });
    }
    fileURL_.reset();
    ephemeralFileURL_.reset();
    fileComplete_ = false;
    if (videoCaptureView_) {
        videoCaptureView_->setSession(nullptr);
        videoCaptureView_->setVideoFileURL(std::nullopt);
        videoCaptureView_->setError(error);
    }
}

} // namespace pollaris
