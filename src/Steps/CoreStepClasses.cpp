#include "Steps/CoreStepClasses.h"

#include "Steps/Completion/BVCompletionStep.h"
#include "Steps/Email/BVEmailStep.h"
#include "Steps/Display/BVStackStep.h"
#include "Steps/DocumentCapture/BVDocumentCaptureStep.h"
#include "Steps/ImageCapture/PLQImageCaptureStepBuilder.h"
#include "Steps/Instructions/BVInstructionStep.h"
#include "Steps/List/ListStep.h"
#include "Steps/Network/BVNetworkUploadStep.h"
#include "Steps/NetworkList/BVNetworkListStep.h"
#include "Steps/NetworkDisplay/BVNetworkStackStep.h"
#include "Steps/NetworkQuestion/BVNetworkQuestionStep.h"
#include "Steps/PDF/BVPDFStep.h"
#include "Steps/PDFOverlay/BVPDFOverlayStep.h"
#include "Steps/SimulateNetwork/BVSimulateNetworkStep.h"

#include <utility>
#include <vector>

namespace brivant {

std::optional<BuildableStep> coreStepClass(CoreStepType type) {
    // One line per built-in step class: {CoreStepType::instructions, BuildableStep::of<BVInstructionStep>()}.
    static const std::vector<std::pair<CoreStepType, BuildableStep>> classes{
        {CoreStepType::instructions, BuildableStep::of<BVInstructionStep>()},
        {CoreStepType::completion, BuildableStep::of<BVCompletionStep>()},
        {CoreStepType::simulateNetwork, BuildableStep::of<BVSimulateNetworkStep>()},
        {CoreStepType::network, BuildableStep::of<BVNetworkUploadStep>()},
        {CoreStepType::pdfViewer, BuildableStep::of<BVPDFStep>()},
        {CoreStepType::pdfOverlay, BuildableStep::of<BVPDFOverlayStep>()},
        {CoreStepType::stack, BuildableStep::of<BVStackStep>()},
        {CoreStepType::networkStack, BuildableStep::of<BVNetworkStackStep>()},
        {CoreStepType::list, BuildableStep::of<BVListStep>()},
        {CoreStepType::networkList, BuildableStep::of<BVNetworkListStep>()},
        {CoreStepType::networkQuestion, BuildableStep::of<BVNetworkQuestionStep>()},
        {CoreStepType::imageCapture, BuildableStep::of<PLQImageCaptureStepBuilder>()},
        {CoreStepType::email, BuildableStep::of<BVEmailStep>()},
        {CoreStepType::documentCapture, BuildableStep::of<BVDocumentCaptureStep>()},
    };
    for (const auto& [candidate, stepClass] : classes) {
        if (candidate == type) {
            return stepClass;
        }
    }
    return std::nullopt;
}

} // namespace brivant
