// The example host's runner lets the host end only once the app's work on other threads has ended: those threads
// outlive main, and work still running there when the process's statics are destroyed would use them.

#include "HeadlessRunner.h"
#include "dispatch/BackgroundWork.h"
#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>

namespace {

// The runner's transcript, thrown away.
struct Transcript {
    std::FILE* file = std::tmpfile();
    ~Transcript() { std::fclose(file); }
};

} // namespace

TEST(HeadlessRunner, EndWaitsForWorkOnOtherThreadsThatNeedsTheMainQueue) {
    Transcript transcript;
    std::atomic<bool> finished{false};
    {
        example::HeadlessRunner runner(example::RunOptions{}, transcript.file);
        // Only the runner's wait runs the main queue, so the work can end only while the runner waits for it.
        dispatch::Queue::global().async([&finished] {
            dispatch::Queue::main().sync([] {});
            finished = true;
        });
        EXPECT_EQ(runner.end(), std::nullopt);
        EXPECT_TRUE(finished);
    }
    EXPECT_EQ(dispatch::backgroundWorkCount(), 0u);
}

TEST(HeadlessRunner, EndNamesTheWorkStillRunningAfterTheIdleLimit) {
    Transcript transcript;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    dispatch::Queue::global().async([released] { released.wait(); });
    {
        example::RunOptions options;
        options.idleLimit = std::chrono::seconds(0);
        example::HeadlessRunner runner(options, transcript.file);
        auto busy = runner.end();
        ASSERT_TRUE(busy.has_value());
        EXPECT_NE(busy->find("on background queues"), std::string::npos) << *busy;
        release.set_value();
    }
    EXPECT_TRUE(dispatch::runMainUntil([] { return dispatch::backgroundWorkCount() == 0; }, std::chrono::seconds(30)));
}
