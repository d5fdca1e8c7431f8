/*
 * Describes the step's two fields and takes over the archiving of videoURL, which needs a special
 * form.
 */
#include "Pollaris/Common/Model/PLQVideoInstructionStep.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/ValueObjects.h"

namespace pollaris {

using fnd::Prop;

void PLQVideoInstructionStep::describe(fnd::ClassBuilder<PLQVideoInstructionStep>& c) {
    blankFactory(c);
    // videoURL has no Prop::archived because the two coder methods below store it under the same
    // key. thumbnailTime stays out of the hash only.
    c.name("PLQVideoInstructionStep")
        .property("videoURL", &PLQVideoInstructionStep::videoURL, Prop::copied | Prop::compared | Prop::hashed)
        .property("thumbnailTime", &PLQVideoInstructionStep::thumbnailTime, Prop::all - Prop::hashed);
}

void PLQVideoInstructionStep::encodeWithCoder(fnd::KeyedArchiver& coder) const {
    Subclass::encodeWithCoder(coder);
    PLQEncodeURLRelativeToHome(coder, "videoURL", videoURL);
}

void PLQVideoInstructionStep::initWithCoder(fnd::KeyedUnarchiver& coder) {
    Subclass::initWithCoder(coder);
    videoURL = PLQDecodeURLRelativeToHome(coder, "videoURL");
}

} // namespace pollaris
