// The example host: serves the main loop, sends a few jobs to a background queue, takes their answers back on the
// main queue and stops the loop when the last one has arrived.

#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"

#include <cstdio>
#include <vector>

int main() {
    constexpr int jobs = 3;
    std::vector<long> answers; // touched only on the main queue

    for (int job = 1; job <= jobs; ++job) {
        dispatch::Queue::global(dispatch::QoS::utility).async([&answers, job] {
            long sum = 0;
            for (int i = 1; i <= job * 1000; ++i) {
                sum += i;
            }
            dispatch::Queue::main().async([&answers, job, sum] {
                std::printf("job %d answered on queue \"%s\": %ld\n", job, dispatch::currentQueueLabel().c_str(), sum);
                answers.push_back(sum);
                if (answers.size() == jobs) {
                    dispatch::stopMainLoop();
                }
            });
        });
    }

    std::puts("brivant example host: main loop running");
    dispatch::runMainLoop();
    std::printf("main loop stopped after %zu answers\n", answers.size());
    return 0;
}
