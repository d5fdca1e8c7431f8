#pragma once

#include "Pollaris/Common/Model/PLQResult.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// How far the video of a video instruction step was watched.
class PLQVideoInstructionStepResult : public fnd::Subclass<PLQVideoInstructionStepResult, PLQResult> {
public:
    PLQVideoInstructionStepResult() = default;
    static std::shared_ptr<PLQVideoInstructionStepResult> create(std::optional<std::string> identifier) {
        return makeResult<PLQVideoInstructionStepResult>(std::move(identifier));
    }

    // Archives keep the stopped time as a 32-bit float, so a restored result may hold a slightly other time.
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

    // Seconds into the video.
    double playbackStoppedTime = 0;
    bool playbackCompleted = false;

    static void describe(fnd::ClassBuilder<PLQVideoInstructionStepResult>& c);
};

} // namespace pollaris
