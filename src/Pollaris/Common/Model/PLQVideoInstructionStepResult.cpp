/*
 * Describes the result's two fields and archives the stopped time by hand, which is why that field
 * drops Prop::archived.
 */
#include "Pollaris/Common/Model/PLQVideoInstructionStepResult.h"

namespace pollaris {

using fnd::Prop;

void PLQVideoInstructionStepResult::describe(fnd::ClassBuilder<PLQVideoInstructionStepResult>& c) {
    c.name("PLQVideoInstructionStepResult")
        .property("playbackStoppedTime", &PLQVideoInstructionStepResult::playbackStoppedTime,
                  Prop::all - Prop::archived)
        .property("playbackCompleted", &PLQVideoInstructionStepResult::playbackCompleted);
}

void PLQVideoInstructionStepResult::encodeWithCoder(fnd::KeyedArchiver& coder) const {
    Subclass::encodeWithCoder(coder);
    // Narrowing to 32 bits rounds the value: 0.1 comes back as about 0.1000000015, so a restored
    // result can compare unequal to its source.
    coder.encodeFloat("playbackStoppedTime", static_cast<float>(playbackStoppedTime));
}

void PLQVideoInstructionStepResult::initWithCoder(fnd::KeyedUnarchiver& coder) {
    Subclass::initWithCoder(coder);
    playbackStoppedTime = coder.decodeFloat("playbackStoppedTime");
}

} // namespace pollaris
