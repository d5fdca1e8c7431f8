/*
 * Checks that the shared audio session remembers category, mode, options and active state, and
 * that a simulated failure leaves them as they were. The session is one object for the whole
 * process, so the test resets it before reading the defaults and again at the end.
 */
#include "media/AudioSession.h"

#include <gtest/gtest.h>

using namespace media;

TEST(AudioSession, RecordsWhatCallersAskedFor) {
    auto& session = AudioSession::sharedInstance();
    session.reset();
    EXPECT_EQ(&session, &AudioSession::sharedInstance());
    EXPECT_EQ(session.category(), AudioSession::Category::soloAmbient);
    EXPECT_FALSE(session.isActive());

    EXPECT_TRUE(session.setCategory(AudioSession::Category::playback, AudioSession::Mode::moviePlayback,
                                    AudioSession::mixWithOthers));
    EXPECT_TRUE(session.setActive(true));
    EXPECT_EQ(session.category(), AudioSession::Category::playback);
    EXPECT_EQ(session.mode(), AudioSession::Mode::moviePlayback);
    EXPECT_EQ(session.categoryOptions(), unsigned(AudioSession::mixWithOthers));
    EXPECT_TRUE(session.isActive());

    // A failing session changes nothing and says why.
    session.setSimulatedFailure(fnd::Error("NSOSStatusErrorDomain", 560030580));
    auto failed = session.setActive(false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code(), 560030580);
    EXPECT_FALSE(session.setCategory(AudioSession::Category::ambient));
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(session.category(), AudioSession::Category::playback);

    // Resetting also takes away the simulated failure, as the next setActive succeeds, and brings
    // category and mode back to their defaults.
    session.reset();
    EXPECT_TRUE(session.setActive(false));
    EXPECT_EQ(session.category(), AudioSession::Category::soloAmbient);
    EXPECT_EQ(session.mode(), AudioSession::Mode::default_);
}
