/*
 * Tests capture sessions and their devices without hardware: cameras are scripted frame sources
 * put in a registry, and frames fall due as a test moves the clock by hand. A typical test
 * registers devices, wraps them in inputs, adds these to a session, starts it and advances the
 * clock before it reads the latest frame. Frame numbers follow from elapsed time and frame rate,
 * so the expected indices can be worked out exactly. NotificationLog watches one session from the
 * side and must exist before the session starts to catch its first post. The last test checks
 * media time arithmetic and needs no fixture.
 */
#include "MediaTestSupport.h"

#include "dispatch/Queue.h"
#include "foundation/Exception.h"
#include "foundation/NotificationCenter.h"
#include "media/CapturePhotoOutput.h"
#include "media/Time.h"

#include <cmath>

#include <atomic>
#include <mutex>

using namespace media;

namespace {

class CaptureSessionTest : public mediatest::CaptureTest {};

// Records the session's notifications: name, reason and the queue they were posted on.
struct NotificationLog {
    // The reason is empty when the notification carries none. The queue label is read inside the
    // callback, so it tells where the post was made.
    struct Entry {
        std::string name;
        std::optional<CaptureSession::InterruptionReason> reason;
        std::string queue;
    };

    // Each callback captures this, so the log must stay at one address until its destructor has
    // removed the observers. Passing the session as the object keeps other sessions' posts out.
    explicit NotificationLog(const CaptureSession& session) {
        for (auto name : {CaptureSession::didStartRunningNotification, CaptureSession::wasInterruptedNotification,
                          CaptureSession::interruptionEndedNotification}) {
            tokens.push_back(center->addObserver(std::string(name), &session, [this](const fnd::Notification& n) {
                // Posts come from whichever queue changes the session, while the test reads the
                // entries from its own thread.
                std::lock_guard lock(mutex);
                const auto* reason = n.userInfoValue<CaptureSession::InterruptionReason>(
                    std::string(CaptureSession::interruptionReasonKey));
                entries.push_back(
                    {n.name, reason ? std::optional(*reason) : std::nullopt, dispatch::currentQueueLabel()});
            }));
        }
    }
    // Without this the centre would keep callbacks that write into a destroyed vector.
    ~NotificationLog() {
        for (auto token : tokens) {
            center->removeObserver(token);
        }
    }
    std::vector<Entry> snapshot() {
        std::lock_guard lock(mutex);
        return entries;
    }

    std::shared_ptr<fnd::NotificationCenter> center = fnd::NotificationCenter::defaultCenter();
    std::vector<fnd::NotificationCenter::Token> tokens;
    std::mutex mutex;
    std::vector<Entry> entries;
};

} // namespace

TEST_F(CaptureSessionTest, DevicesComeFromTheRegistry) {
    // The fixture has just reset the registry, so there is no default yet.
    EXPECT_FALSE(CaptureDevice::defaultDevice(MediaType::video));
    CaptureDeviceDescription front;
    front.name = "Front";
    front.position = CaptureDevicePosition::front;
    front.hasTorch = true;
    auto back = addCamera(FrameSource::pattern({640, 480}, 30));
    auto selfie = addCamera(FrameSource::pattern({320, 240}, 30), front);
    auto microphone = addMicrophone();

    // Both cameras are video devices; the one registered first is the default, and discovery below
    // lists them in the same order.
    EXPECT_EQ(CaptureDevice::defaultDevice(MediaType::video), back);
    EXPECT_EQ(CaptureDevice::defaultDevice(MediaType::audio), microphone);
    EXPECT_EQ(CaptureDevice::defaultDevice(CaptureDeviceType::builtInWideAngleCamera, MediaType::video,
                                           CaptureDevicePosition::front),
              selfie);
    auto discovered = CaptureDeviceDiscoverySession::create({CaptureDeviceType::builtInWideAngleCamera},
                                                            MediaType::video, CaptureDevicePosition::unspecified);
    EXPECT_EQ(discovered->devices(), (std::vector{back, selfie}));
    EXPECT_EQ(selfie->activeFormat().dimensions, (VideoDimensions{320, 240}));

    // The torch: only with a torch, only while locked.
    EXPECT_FALSE(back->isTorchModeSupported(CaptureTorchMode::automatic));
    EXPECT_TRUE(selfie->isTorchModeSupported(CaptureTorchMode::automatic));
    // Changing the torch without the configuration lock throws, even on a device that has one; the
    // mode set under the lock then outlasts the unlock.
    EXPECT_THROW(selfie->setTorchMode(CaptureTorchMode::on), fnd::Exception);
    ASSERT_TRUE(selfie->lockForConfiguration());
    selfie->setTorchMode(CaptureTorchMode::automatic);
    selfie->unlockForConfiguration();
    EXPECT_EQ(selfie->torchMode(), CaptureTorchMode::automatic);

    CaptureDeviceDescription busy;
    busy.lockFails = true;
    auto taken = addCamera(FrameSource::pattern({64, 48}, 30), busy);
    // A lock that cannot be had comes back as an error value, not as an exception, and leaves the
    // device unlocked.
    auto locked = taken->lockForConfiguration();
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().domain(), AVError::domain);
    EXPECT_FALSE(taken->isLockedForConfiguration());
}

TEST_F(CaptureSessionTest, RefusedCameraAddsNothing) {
    auto camera = addCamera(FrameSource::pattern({64, 48}, 30));
    auto microphone = addMicrophone();
    CaptureDeviceRegistry::setAuthorizationStatus(MediaType::video, AuthorizationStatus::denied);
    EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::video), AuthorizationStatus::denied);
    EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::audio), AuthorizationStatus::authorized);

    // Denied access already stops the input from being made, so there is nothing to add to the
    // session. Audio has its own status and still works.
    auto refused = CaptureDeviceInput::create(camera);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().domain(), AVError::domain);
    EXPECT_EQ(refused.error().code(), AVError::applicationIsNotAuthorizedToUseDevice);
    auto session = CaptureSession::create();
    EXPECT_FALSE(session->canAddInput(nullptr));
    auto sound = CaptureDeviceInput::create(microphone);
    ASSERT_TRUE(sound);
    session->addInput(*sound);
    auto output = CapturePhotoOutput::create();
    session->addOutput(output);
    EXPECT_EQ(session->inputs().size(), 1u);
    // The photo output was accepted, but with sound as the sole input there is no video for it to
    // connect to.
    EXPECT_FALSE(output->connectionWithMediaType(MediaType::video));
    // One input per media type, one session per input.
    EXPECT_FALSE(session->canAddInput(*CaptureDeviceInput::create(microphone)));
    EXPECT_FALSE(CaptureSession::create()->canAddInput(*sound));
}

TEST_F(CaptureSessionTest, AccessRequestsAnswerOnABackgroundThread) {
    // The status has to be undetermined for the scripted answer to count; the refusal then becomes
    // the lasting status, checked at the end. Audio is authorized from the start and is granted
    // without a script.
    CaptureDeviceRegistry::setAuthorizationStatus(MediaType::video, AuthorizationStatus::notDetermined);
    CaptureDeviceRegistry::setAccessRequestAnswer(MediaType::video, false);
    std::atomic<int> answers{0};
    // The two granted flags start as the opposite of what is expected, so a handler that did not
    // run cannot pass. offMain starts true and falls to false if a handler runs on the main
    // thread.
    std::atomic<bool> grantedVideo{true}, grantedAudio{false}, offMain{true};
    CaptureDevice::requestAccess(MediaType::video, [&](bool granted) {
        grantedVideo = granted;
        offMain = offMain && !dispatch::isMainThread();
        // Counted last, so that the results are already stored when the waiting test sees 2.
        ++answers;
    });
    CaptureDevice::requestAccess(MediaType::audio, [&](bool granted) {
        grantedAudio = granted;
        offMain = offMain && !dispatch::isMainThread();
        ++answers;
    });
    ASSERT_TRUE(waitFor([&] { return answers == 2; }));
    EXPECT_FALSE(grantedVideo);
    EXPECT_TRUE(grantedAudio);
    EXPECT_TRUE(offMain);
    EXPECT_EQ(CaptureDevice::authorizationStatus(MediaType::video), AuthorizationStatus::denied);
}

TEST_F(CaptureSessionTest, NotificationsAndConnectionsFollowTheSession) {
    auto output = CapturePhotoOutput::create();
    auto session = makeSession({addCamera(FrameSource::pattern({64, 48}, 10))}, {output});
    NotificationLog log(*session);
    auto connection = output->connectionWithMediaType(MediaType::video);
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->isActive());

    dispatch::Queue sessionQueue("session queue");
    // Started on a labelled queue so that the log can prove the notification is posted on the
    // caller's queue.
    sessionQueue.sync([&] { session->startRunning(); });
    EXPECT_TRUE(session->isRunning());
    EXPECT_TRUE(connection->isActive());
    // At 10 frames a second frames fall due at 0, 0.1 and 0.2 s, so after 0.25 s the latest has
    // index 2.
    advance(0.25);
    ASSERT_TRUE(session->latestFrame());
    EXPECT_EQ(session->latestFrame()->index, 2u);

    // Taken away from another thread: no frames until it is given back.
    dispatch::Queue::global().sync([&] {
        session->simulateInterruption(
            CaptureSession::InterruptionReason::videoDeviceNotAvailableWithMultipleForegroundApps);
    });
    EXPECT_TRUE(session->isInterrupted());
    EXPECT_FALSE(connection->isActive());
    // The clock goes on to 0.55 s while the latest frame stays the one from before the
    // interruption.
    advance(0.3);
    EXPECT_EQ(session->latestFrame()->index, 2u);
    session->simulateInterruptionEnded();
    // Numbering follows the clock across the gap: at 0.65 s the index is 6, not 3, so the frames
    // missed meanwhile are skipped and not replayed.
    advance(0.1);
    EXPECT_EQ(session->latestFrame()->index, 6u);

    sessionQueue.sync([&] { session->stopRunning(); });
    EXPECT_FALSE(connection->isActive());
    // Stopping drops the latest frame, whereas an interruption keeps it.
    EXPECT_FALSE(session->latestFrame());

    auto entries = log.snapshot();
    // Stopping adds no entry, as the log does not observe a notification for it. The count is
    // asserted first because the lines below index into the vector.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, CaptureSession::didStartRunningNotification);
    EXPECT_EQ(entries[0].queue, "session queue");
    EXPECT_EQ(entries[1].name, CaptureSession::wasInterruptedNotification);
    EXPECT_EQ(entries[1].reason, CaptureSession::InterruptionReason::videoDeviceNotAvailableWithMultipleForegroundApps);
    EXPECT_EQ(entries[2].name, CaptureSession::interruptionEndedNotification);
    EXPECT_FALSE(entries[2].reason);
}

TEST_F(CaptureSessionTest, CameraAddedToARunningSessionStartsItsFrames) {
    auto session = makeSession({}, {});
    session->startRunning();
    advance(0.3);
    EXPECT_FALSE(session->latestFrame());

    auto camera = addCamera(FrameSource::pattern({64, 48}, 10));
    auto input = CaptureDeviceInput::create(camera);
    ASSERT_TRUE(input);
    session->addInput(*input);
    // The camera's own time starts when it is added: 0.15 s at 10 frames a second gives index 1.
    // Counted from the session's start, 0.45 s would give 4.
    advance(0.15);
    ASSERT_TRUE(session->latestFrame());
    EXPECT_EQ(session->latestFrame()->index, 1u) << "numbered from when the camera came";

    session->removeInput(*input);
    // Removing the input clears the frame at once, without waiting for the clock.
    EXPECT_FALSE(session->latestFrame());
    advance(0.3);
    EXPECT_FALSE(session->latestFrame());
}

TEST(MediaTime, MakesAndComparesTimes) {
    // The value is seconds times timescale: 120 * 30 = 3600.
    auto limit = Time::makeWithSeconds(120.0f, 30);
    EXPECT_EQ(limit.value, 3600);
    EXPECT_EQ(limit.timescale, 30);
    EXPECT_DOUBLE_EQ(limit.seconds(), 120.0);
    // Equality compares the moment and not the fields: 72000 / 600 and 3600 / 30 are both 120 s.
    EXPECT_EQ(limit, Time::make(72000, 600));
    EXPECT_FALSE(Time::invalid().isValid());
    EXPECT_NE(Time::invalid(), Time::zero());
    // A timescale of 0 makes a time invalid whatever its value. Invalid times equal one another
    // although their seconds are NaN, which would not equal itself.
    EXPECT_EQ(Time::invalid(), Time::make(1, 0));
    EXPECT_TRUE(std::isnan(Time::invalid().seconds()));
}
