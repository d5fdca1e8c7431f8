#pragma once

// The thread that runs GTK and WebKit; for this area's sources only.

#include "foundation/Error.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace web {

inline constexpr std::string_view webErrorDomain = "WKErrorDomain";

class Engine {
public:
    // Started on first use: the display (the environment's, else an Xvfb of its own), GTK, then the loop.
    static Engine& shared();

    // Whether the engine runs; the reason when it could not start.
    const std::optional<fnd::Error>& startError() const { return startError_; }

    // Runs the call on the engine thread, as a source attached to its context (never on the caller's thread).
    void post(std::function<void()> call);

private:
    Engine();
    struct Loop;
    std::shared_ptr<Loop> loop_;
    std::optional<fnd::Error> startError_;
};

} // namespace web
