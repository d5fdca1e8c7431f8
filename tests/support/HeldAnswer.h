#pragma once

#include "support/LoopbackServer.h"

#include <future>
#include <utility>

namespace testsupport {

// A loopback route that answers only once the test releases it (or this object goes), so an answer can arrive
// after something else has happened.
class HeldAnswer {
public:
    explicit HeldAnswer(LoopbackResponse response) : response_(std::move(response)) {}
    ~HeldAnswer() { release(); }
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;

    // Holds copies only: a request still waiting on the server may outlive this object.
    LoopbackServer::Handler handler() {
        return [released = released_, response = response_](const LoopbackRequest&) {
            released.wait();
            return response;
        };
    }
    void release() {
        if (!done_) {
            done_ = true;
            promise_.set_value();
        }
    }

private:
    LoopbackResponse response_;
    std::promise<void> promise_;
    std::shared_future<void> released_ = promise_.get_future().share();
    bool done_ = false;
};

} // namespace testsupport
