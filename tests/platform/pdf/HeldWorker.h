#pragma once

#include "pdf/Document.h"
#include "pdf/DocumentState.h"
#include "pdf/Worker.h"

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

namespace pdffixtures {

// Holds the document's worker still, as a slow page would, until released. The signal only asks the worker to stop:
// a worker waiting for a processor on a busy machine could still answer one request after it, so this waits until
// the worker has stopped or ended (without taking the event from those who wait for the worker's end).
class HeldWorker {
public:
    explicit HeldWorker(const pdf::Document& document) : process_(document.state()->currentWorker()->process()) {
        ::kill(process_, SIGSTOP);
        siginfo_t info{};
        while (::waitid(P_PID, id_t(process_), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
    }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;
    ~HeldWorker() { release(); }

    pid_t process() const { return process_; }
    void release() {
        if (process_ > 0) {
            ::kill(process_, SIGCONT);
            process_ = 0;
        }
    }

private:
    pid_t process_;
};

} // namespace pdffixtures
