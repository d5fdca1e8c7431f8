/*
 * Takes a still picture with the camera, or accepts one from the photo library, and turns it into
 * a file result of the step. Camera work runs as jobs on a session queue that share a
 * SessionState, while the picture, its preview and the file address stay on the main queue;
 * results cross over by posting to it. Every new or cleared picture passes through
 * setCapturedImageData, which drops the file of the previous one. The file is written in
 * goForward, and result() reports it from then on. The session queue exists from viewDidLoad, and
 * camera requests made earlier are ignored.
 */
#include "Pollaris/Common/Screens/PLQImageCaptureStepViewController.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Session/FileResult.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/FileManager.h"
#include "media/CaptureDevice.h"
#include "media/CaptureInput.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace pollaris {

namespace {

// One capture's photos, gathered on the photo output's queue and handed to the screen on the main queue as a
// whole, so that no field is shared between the queues. Keeps itself alive until the capture ends, since the
// output holds its delegate weakly.
class ImageCapturePhotoDelivery final : public media::CapturePhotoCaptureDelegate,
                                        public std::enable_shared_from_this<ImageCapturePhotoDelivery> {
public:
    // raw tells how this capture was really requested, which can differ from what the step asked
    // for when the output offers no raw format.
    ImageCapturePhotoDelivery(std::weak_ptr<PLQImageCaptureStepViewController> screen, dispatch::Queue sessionQueue,
                              std::shared_ptr<media::CaptureSession> session, bool raw, std::string extension)
        : screen_(std::move(screen)), sessionQueue_(std::move(sessionQueue)), session_(std::move(session)), raw_(raw),
          extension_(std::move(extension)) {}

    void start(const std::shared_ptr<media::CapturePhotoOutput>& output,
               const std::shared_ptr<media::CapturePhotoSettings>& settings) {
        // Set before the request goes out, because the caller's own pointer is a temporary that
        // ends with the statement. The cycle this makes is broken when the capture finishes.
        self_ = shared_from_this();
        output->capturePhoto(settings, self_);
    }

    void captureOutputDidFinishProcessingPhoto(media::CapturePhotoOutput&,
                                               const std::shared_ptr<media::CapturePhoto>& photo,
                                               const std::optional<fnd::Error>&) override {
        const auto& data = photo->fileDataRepresentation();
        // A raw capture can deliver two photos, the raw one and a processed one. The raw one is
        // kept as the data and returns early, and the processed one then supplies the preview.
        // Without raw, a single photo serves as both.
        if (raw_ && photo->isRawPhoto()) {
            rawImageData_ = data;
            return;
        }
        if (!raw_) {
            compressedImageData_ = data;
        }
        previewImage_ = data ? ui::Image::fromData(*data) : nullptr;
    }

    void captureOutputDidFinishCaptureForResolvedSettings(media::CapturePhotoOutput&,
                                                          const media::CaptureResolvedPhotoSettings&,
                                                          const std::optional<fnd::Error>&) override {
        auto held = raw_ ? rawImageData_ : compressedImageData_;
        // Without data the camera is left running, and the screen is still told below, with an
        // empty optional.
        if (held) {
            // A retake starts it again.
            sessionQueue_.async([session = session_] { session->stopRunning(); });
        }
        // The values are copied or moved into the closure, so the main queue never reads this
        // object's fields.
        dispatch::Queue::main().async(
            [screen = screen_, held = std::move(held), preview = previewImage_, extension = extension_] {
                if (auto owner = screen.lock()) {
                    owner->photoCaptured(held, preview, extension);
                }
            });
        // Has to come last: dropping this pointer may destroy the object, so no member may be
        // touched after it.
        self_.reset();
    }

private:
    std::weak_ptr<PLQImageCaptureStepViewController> screen_;
    dispatch::Queue sessionQueue_;
    std::shared_ptr<media::CaptureSession> session_;
    const bool raw_;
    const std::string extension_;
    std::optional<fnd::Data> rawImageData_;
    std::optional<fnd::Data> compressedImageData_;
    std::shared_ptr<ui::Image> previewImage_;
    std::shared_ptr<ImageCapturePhotoDelivery> self_;
};

media::CaptureFlashMode imageCaptureFlashMode(const media::CapturePhotoOutput& output) {
    // Support for "on" is taken as the sign of a usable flash, and the photo then gets automatic
    // flash, not a forced one. Modes {off, on} give automatic; {off} gives off.
    const auto modes = output.supportedFlashModes();
    return std::ranges::find(modes, media::CaptureFlashMode::on) != modes.end() ? media::CaptureFlashMode::automatic
                                                                                : media::CaptureFlashMode::off;
}

media::CaptureDevicePosition imageCapturePosition(PLQCaptureDevicePosition position) {
    // The cast carries the number over unchanged, so the remaining values of the two enums must
    // stay equal. A missing preference becomes the back camera.
    return position == PLQCaptureDevicePosition::unspecified ? media::CaptureDevicePosition::back
                                                             : media::CaptureDevicePosition(position);
}

} // namespace

// What the session queue's jobs work on. Jobs hold it by shared_ptr, so it outlives the screen if
// one is still waiting. The main queue fills in the step's settings before the first job is
// queued; from then on the fields are touched on the session queue alone, which is why there is no
// lock.
struct PLQImageCaptureStepViewController::SessionState {
    std::shared_ptr<media::CaptureSession> captureSession;
    std::shared_ptr<media::CapturePhotoOutput> photoOutput;
    // Starts as the step's wish and turns false as soon as a capture falls back to JPEG, so later
    // captures use JPEG too.
    bool captureRaw = false;
    // The step's, copied on the main queue.
    bool stepCaptureRaw = false;
    media::CaptureDevicePosition position = media::CaptureDevicePosition::back;
    double compressionQuality = 1.0;
};

void PLQImageCaptureStepViewController::initWithStep(std::shared_ptr<PLQStep> step) {
    Subclass::initWithStep(std::move(step));
    auto self = std::static_pointer_cast<PLQImageCaptureStepViewController>(shared_from_this());
    imageCaptureView_ = PLQImageCaptureView::create();
    imageCaptureView_->setImageCaptureStep(imageCaptureStep());
    imageCaptureView_->setDelegate(self);
    setNavigationFooterView(imageCaptureView_->navigationFooterView());
    // viewDidLoad makes the same check, so whichever of the two runs first creates the state and
    // the other keeps it.
    if (!sessionState_) {
        sessionState_ = std::make_shared<SessionState>();
    }
    const auto& page = view();
    page->addSubview(imageCaptureView_);
    imageCaptureView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::LayoutConstraint::activate({
        imageCaptureView_->topAnchor().constraintEqualTo(page->topAnchor()),
        imageCaptureView_->leftAnchor().constraintEqualTo(page->leftAnchor()),
        imageCaptureView_->rightAnchor().constraintEqualTo(page->rightAnchor()),
        imageCaptureView_->bottomAnchor().constraintEqualTo(page->bottomAnchor()),
    });
    if (auto s = imageCaptureStep(); s && s->showGalleryOption) {
        // The screen holds the button and the button holds this action, so a strong pointer in the
        // closure would keep the screen alive.
        std::weak_ptr<PLQImageCaptureStepViewController> weak = self;
        setUtilityButtonItem(ui::BarButtonItem::withImage(ui::Image::systemNamed("photo.on.rectangle"),
                                                          ui::BarButtonItem::Style::plain,
                                                          ui::Action("imagePickerPressed:",
                                                                     [weak] {
                                                                         if (auto screen = weak.lock()) {
                                                                             screen->imagePickerPressed({});
                                                                         }
                                                                     }),
                                                          self));
        utilityButtonItem()->setAccessibilityLabel("Photo library");
    }
}

void PLQImageCaptureStepViewController::initWithStep(std::shared_ptr<PLQStep> step,
                                                     std::shared_ptr<PLQStepResult> result) {
    Subclass::initWithStep(std::move(step), result);
    // Restoring looks at the first child result alone. If that is no file result, or its file
    // cannot be opened, the screen starts without a picture.
    if (!result || result->results().empty()) {
        return;
    }
    auto file = std::dynamic_pointer_cast<brivant::FileResult>(result->results().front());
    if (!file) {
        return;
    }
    const auto& url = file->getFileURL();
    std::ifstream in(url.path(), std::ios::binary);
    if (!in) {
        return;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Its kind is not known: the extension it was written with tells, else it counts as a JPEG.
    imageDataExtension_ = url.pathExtension() == "dng" ? "dng" : "jpg";
    // The order matters: setCapturedImageData deletes the file that fileURL_ names, so setting the
    // address first would remove the very file being restored. With the address set afterwards,
    // goForward does not write the picture again.
    setCapturedImageData(fnd::Data(std::move(bytes)));
    fileURL_ = url;
}

std::shared_ptr<PLQImageCaptureStep> PLQImageCaptureStepViewController::imageCaptureStep() const {
    return std::dynamic_pointer_cast<PLQImageCaptureStep>(step());
}

// Runs work on the session queue with the session as it is when the job starts, not when it was
// queued. That session can be null, before set-up or after an error, so work must check it. Before
// viewDidLoad there is no queue, and work is dropped without being called.
void PLQImageCaptureStepViewController::onSessionQueue(
    std::function<void(const std::shared_ptr<media::CaptureSession>&)> work) const {
    if (!sessionQueue_) {
        return;
    }
    sessionQueue_->async([state = sessionState_, work = std::move(work)] { work(state->captureSession); });
}

void PLQImageCaptureStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    sessionQueue_.emplace("session queue");
    if (!sessionState_) {
        sessionState_ = std::make_shared<SessionState>();
    }
    if (auto s = imageCaptureStep()) {
        sessionState_->stepCaptureRaw = s->captureRaw;
        sessionState_->position = imageCapturePosition(s->devicePosition);
        sessionState_->compressionQuality = s->compressionQuality;
    }
    std::weak_ptr<PLQImageCaptureStepViewController> weak =
        std::static_pointer_cast<PLQImageCaptureStepViewController>(shared_from_this());
    // Queued before viewWillAppear can queue its start, so with jobs run in order the session is
    // set up by the time it is asked to run.
    sessionQueue_->async([state = sessionState_, weak] { queue_SetupCaptureSession(*state, weak); });
}

// Runs on the session queue and has no screen of its own to touch: it writes to the state it is
// given and reaches the screen by posting to the main queue, where the weak pointer is locked.
void PLQImageCaptureStepViewController::queue_SetupCaptureSession(
    SessionState& state, const std::weak_ptr<PLQImageCaptureStepViewController>& weak) {
    auto session = media::CaptureSession::create();
    state.captureSession = session;
    session->beginConfiguration();
    session->setAutomaticallyConfiguresCaptureDeviceForWideColor(false);
    session->setSessionPreset(media::CaptureSession::Preset::photo);
    state.captureRaw = state.stepCaptureRaw;

    // Clears the session in the shared state, so later jobs find null and do nothing. The local
    // pointer keeps the object alive until its configuration is committed below.
    auto fail = [&](const char* key) {
        state.captureSession = nullptr;
        dispatch::Queue::main().async([weak, error = PLQCaptureError(key, PLQCaptureCameraErrorCode)] {
            if (auto screen = weak.lock()) {
                screen->handleError(error);
            }
        });
    };
    auto device = media::CaptureDevice::defaultDevice(media::CaptureDeviceType::builtInWideAngleCamera,
                                                      media::MediaType::video, state.position);
    if (!device) {
        fail("CAPTURE_ERROR_CAMERA_NOT_FOUND");
    } else {
        auto input = media::CaptureDeviceInput::create(device);
        auto output = media::CapturePhotoOutput::create();
        // Input and output are both checked before either is added, so the session is never left
        // with one and not the other.
        if (input && session->canAddInput(*input) && session->canAddOutput(output)) {
            session->addInput(*input);
            session->addOutput(output);
            state.photoOutput = output;
        } else {
            fail("CAPTURE_ERROR_NO_PERMISSIONS");
        }
    }
    // Reached on the failing paths as well, so the beginConfiguration above always has its
    // counterpart.
    session->commitConfiguration();
    // Hands over the state's pointer, not the local one: after a failure the view gets null. The
    // error was posted earlier, so it reaches the screen first.
    dispatch::Queue::main().async([weak, given = state.captureSession] {
        if (auto screen = weak.lock()) {
            screen->imageCaptureView_->setSession(given);
        }
    });
}

void PLQImageCaptureStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    onSessionQueue([](const std::shared_ptr<media::CaptureSession>& session) {
        if (session) {
            session->startRunning();
        }
    });
}

void PLQImageCaptureStepViewController::viewWillDisappear(bool animated) {
    // Queued, not waited for: the camera may still be running when this method returns.
    onSessionQueue([](const std::shared_ptr<media::CaptureSession>& session) {
        if (session && session->isRunning()) {
            session->stopRunning();
        }
    });
    Subclass::viewWillDisappear(animated);
}

void PLQImageCaptureStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    // The base class gets a copy and the view the moved original, so both hold the same button.
    // The null check covers a button set before initWithStep has made the view; the skip and
    // cancel setters work the same way.
    Subclass::setContinueButtonItem(item);
    if (imageCaptureView_) {
        imageCaptureView_->setContinueButtonItem(std::move(item));
    }
}

void PLQImageCaptureStepViewController::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    Subclass::setSkipButtonItem(item);
    if (imageCaptureView_) {
        imageCaptureView_->setSkipButtonItem(std::move(item));
    }
}

void PLQImageCaptureStepViewController::setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    Subclass::setCancelButtonItem(item);
    if (imageCaptureView_) {
        imageCaptureView_->setCancelButtonItem(std::move(item));
    }
}

// Asks for a photo on the session queue and returns at once. The picture arrives later through
// photoCaptured. The handler is posted to the main queue after the request and is told whether a
// picture is held at that moment; it is also called when there is no output to shoot with.
void PLQImageCaptureStepViewController::capturePressed(std::function<void(bool)> handler) {
    if (!sessionQueue_) {
        return;
    }
    std::weak_ptr<PLQImageCaptureStepViewController> weak =
        std::static_pointer_cast<PLQImageCaptureStepViewController>(shared_from_this());
    sessionQueue_->async([weak, queue = *sessionQueue_, state = sessionState_, handler = std::move(handler)] {
        if (const auto& output = state->photoOutput) {
            std::shared_ptr<media::CapturePhotoSettings> settings;
            const media::PhotoFormat jpeg{media::VideoCodecType::jpeg, state->compressionQuality};
            // Raw needs both the wish for it and an output that lists at least one raw file type,
            // so a device without raw formats falls back to JPEG instead of failing.
            const bool raw = state->captureRaw && !output->availableRawPhotoFileTypes().empty();
            if (raw) {
                // The JPEG format goes along with the raw one so that a processed photo is
                // delivered too, from which the preview is made.
                settings = media::CapturePhotoSettings::createWithRawPixelFormatType(
                    output->availableRawPhotoPixelFormatTypes().front(), jpeg);
            } else {
                settings = media::CapturePhotoSettings::createWithFormat(jpeg);
                state->captureRaw = false;
            }
            settings->setFlashMode(imageCaptureFlashMode(*output));
            std::make_shared<ImageCapturePhotoDelivery>(weak, queue, state->captureSession, raw, raw ? "dng" : "jpg")
                ->start(output, settings);
        }
        dispatch::Queue::main().async([weak, handler] {
            auto owner = weak.lock();
            if (owner && handler) {
                handler(owner->capturedImageData_.has_value());
            }
        });
    });
}

void PLQImageCaptureStepViewController::photoCaptured(std::optional<fnd::Data> data, std::shared_ptr<ui::Image> preview,
                                                      std::string extension) {
    // Preview and extension are replaced before the setter below, which shows previewImage_. A
    // capture without data leaves both as they were, and the setter clears the shown picture.
    if (data) {
        previewImage_ = std::move(preview);
        imageDataExtension_ = std::move(extension);
    }
    setCapturedImageData(std::move(data));
}

void PLQImageCaptureStepViewController::retakePressed(std::function<void()> handler) {
    std::weak_ptr<PLQImageCaptureStepViewController> weak =
        std::static_pointer_cast<PLQImageCaptureStepViewController>(shared_from_this());
    // The camera is started before the old picture is cleared, and the handler runs after both, so
    // the live image is already on its way when the view switches back to it. Clearing also
    // deletes a file written for that picture.
    onSessionQueue([weak, handler = std::move(handler)](const std::shared_ptr<media::CaptureSession>& session) {
        if (session) {
            session->startRunning();
        }
        dispatch::Queue::main().async([weak, handler] {
            if (auto screen = weak.lock()) {
                screen->setCapturedImageData(std::nullopt);
                if (handler) {
                    handler();
                }
            }
        });
    });
}

void PLQImageCaptureStepViewController::videoOrientationDidChange(media::CaptureVideoOrientation orientation) {
    if (!sessionQueue_) {
        return;
    }
    sessionQueue_->async([state = sessionState_, orientation] {
        // Without an output, or with one that has no connections yet, the list is empty and the
        // change is ignored. Otherwise the first connection is turned.
        const auto connections = state->photoOutput ? state->photoOutput->connections()
                                                    : std::vector<std::shared_ptr<media::CaptureConnection>>{};
        if (!connections.empty()) {
            connections.front()->setVideoOrientation(orientation);
        }
    });
}

// The parameter is unnamed and never called, which is why the gallery button can pass an empty
// function.
void PLQImageCaptureStepViewController::imagePickerPressed(std::function<void()>) {
    if (!ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerController::SourceType::photoLibrary)) {
        return;
    }
    auto self = std::static_pointer_cast<PLQImageCaptureStepViewController>(shared_from_this());
    imagePickerController_ = std::make_shared<ui::ImagePickerController>();
    imagePickerController_->setAllowsEditing(false);
    imagePickerController_->setPickerDelegate(self);
    std::weak_ptr<PLQImageCaptureStepViewController> weak = self;
    dispatch::Queue::main().async([weak, picker = imagePickerController_] {
        if (auto screen = weak.lock()) {
            screen->present(picker, true);
        }
    });
}

void PLQImageCaptureStepViewController::imagePickerControllerDidFinishPicking(ui::ImagePickerController& picker,
                                                                              const ui::ImagePickerInfo& info) {
    // Screen and picker are both held weakly while the job crosses to the session queue and back;
    // if the screen has gone by then, nothing is stored.
    std::weak_ptr<PLQImageCaptureStepViewController> weak =
        std::static_pointer_cast<PLQImageCaptureStepViewController>(shared_from_this());
    std::weak_ptr<ui::ViewController> weakPicker = picker.shared_from_this();
    auto image = info.originalImage;
    onSessionQueue([weak, weakPicker, image](const std::shared_ptr<media::CaptureSession>& session) {
        if (session) {
            session->stopRunning();
        }
        dispatch::Queue::main().async([weak, weakPicker, image] {
            auto screen = weak.lock();
            if (!screen) {
                return;
            }
            screen->previewImage_ = image;
            screen->imageDataExtension_ = "jpg";
            // The library's picture at full quality, whatever the step asks of the camera.
            screen->setCapturedImageData(image ? image->jpegData(1.0) : std::nullopt);
            if (auto shown = std::dynamic_pointer_cast<ui::ViewController>(weakPicker.lock())) {
                shown->dismiss(true);
            }
        });
    });
}

// The one place where a picture is set or cleared, apart from handleError. Callers set
// previewImage_ first, since it is read here. A written file belongs to the previous picture, so
// it is deleted, and a failed deletion is ignored. The address is cleared before the delegate is
// told, as a result read during that call would otherwise still name the old file.
void PLQImageCaptureStepViewController::setCapturedImageData(std::optional<fnd::Data> data) {
    const bool held = data.has_value();
    capturedImageData_ = std::move(data);
    if (imageCaptureView_) {
        imageCaptureView_->setCapturedImage(held ? previewImage_ : nullptr);
    }
    if (fileURL_) {
        (void)fnd::FileManager::shared()->removeItem(fileURL_->path());
        fileURL_.reset();
    }
    notifyDelegateOnResultChange();
}

std::optional<fnd::URL>
PLQImageCaptureStepViewController::writeCapturedDataWithError(std::optional<fnd::Error>* error) {
    // Fills in the error if the caller passed a pointer for one, and returns the empty optional,
    // so every failing branch can end in a single return.
    auto fail = [&](const char* key) -> std::optional<fnd::URL> {
        if (error) {
            *error = PLQCaptureError(key, PLQCaptureFileErrorCode);
        }
        return std::nullopt;
    };
    const auto directory = outputDirectory();
    if (!directory) {
        return fail("CAPTURE_ERROR_NO_OUTPUT_DIRECTORY");
    }
    // The target can be missing, for instance when no address can be formed, and then counts as a
    // write error, as does the lack of a picture.
    const auto target = PLQCaptureFileURL(*directory, step() ? step()->identifier() : "", imageDataExtension_);
    if (!target || !capturedImageData_) {
        return fail("CAPTURE_ERROR_CANNOT_WRITE_FILE");
    }
    const auto& files = fnd::FileManager::shared();
    // A file left at the same path is removed first. If that fails, the write stops there, and the
    // cause is logged when logging is on.
    if (files->fileExists(target->path())) {
        if (auto removed = files->removeItem(target->path()); !removed) {
            if (PLQLoggingEnabled()) {
                fnd::DiagnosticsLog::error("{}", removed.error().localizedDescription());
            }
            return fail("CAPTURE_ERROR_CANNOT_WRITE_FILE");
        }
    }
    // This protection class lets a file that is already open be written further after the device
    // locks, while a closed one cannot be opened until it is unlocked.
    if (!files->createFile(target->path(), *capturedImageData_, fnd::FileProtection::completeUnlessOpen)) {
        return fail("CAPTURE_ERROR_CANNOT_WRITE_FILE");
    }
    return target;
}

void PLQImageCaptureStepViewController::goForward() {
    // Writes once per picture: a file already written or restored is kept, so going forward a
    // second time does not write it again. Without a picture the step simply moves on, and a
    // failed write shows the error and stays on this screen.
    if (capturedImageData_ && !fileURL_) {
        std::optional<fnd::Error> error;
        fileURL_ = writeCapturedDataWithError(&error);
        if (!fileURL_) {
            handleError(error.value_or(PLQCaptureError("CAPTURE_ERROR_CANNOT_WRITE_FILE", PLQCaptureFileErrorCode)));
            return;
        }
    }
    Subclass::goForward();
}

std::shared_ptr<PLQStepResult> PLQImageCaptureStepViewController::result() const {
    auto stepResult = Subclass::result();
    // Until goForward has written the picture, or a result has restored one, there is no address,
    // and the base result is returned unchanged.
    if (!fileURL_ || !step()) {
        return stepResult;
    }
    // Works on a copy of the list, so children the base class has put there are kept and the file
    // is added after them.
    auto children = stepResult->results();
    auto file = brivant::FileResult::create(step()->identifier(), *fileURL_, "image/" + imageDataExtension_);
    file->startDate = stepResult->startDate;
    file->endDate = stepResult->endDate;
    children.push_back(file);
    stepResult->setResults(std::move(children));
    return stepResult;
}

// Needs the view that initWithStep makes. The stop is queued before the state is cleared, because
// each job looks up the session when it runs and would find null in the other order. With the
// output gone, a later capturePressed takes no photo.
void PLQImageCaptureStepViewController::handleError(const fnd::Error& error) {
    onSessionQueue([](const std::shared_ptr<media::CaptureSession>& session) {
        if (session && session->isRunning()) {
            session->stopRunning();
        }
    });
    if (sessionQueue_) {
        sessionQueue_->async([state = sessionState_] {
            state->captureSession = nullptr;
            state->photoOutput = nullptr;
        });
    }
    imageCaptureView_->setSession(nullptr);
    imageCaptureView_->setCapturedImage(nullptr);
    capturedImageData_.reset();
    fileURL_.reset();
    // Set last, after the session and the picture have been taken from the view, so the error is
    // what remains showing.
    imageCaptureView_->setError(error);
}

} // namespace pollaris
