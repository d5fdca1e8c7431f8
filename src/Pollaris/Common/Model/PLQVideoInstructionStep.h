#pragma once

#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "foundation/URL.h"

#include <cstdint>
#include <optional>

namespace pollaris {

// An instruction page that plays a video. The URL archives relative to the home directory, so archives survive a
// move of the container.
class PLQVideoInstructionStep : public PLQStepSubclass<PLQVideoInstructionStep, PLQInstructionStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    std::string_view stepViewControllerClass() const override { return "PLQVideoInstructionStepViewController"; }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

    std::optional<fnd::URL> videoURL;
    // Seconds into the video of the frame shown before playing.
    std::uint64_t thumbnailTime = 0;

    static void describe(fnd::ClassBuilder<PLQVideoInstructionStep>& c);
};

} // namespace pollaris
