/*
 * Connects the built-in step types to the classes that build them, and gives the workflow engine a
 * screen for steps it does not support. Registration passes the lookup function itself, so a type
 * is resolved when the engine asks for it. The unsupported screen is the ordinary instruction
 * screen, filled with the step's error texts and a button that moves the workflow forward.
 */
#include "Steps/CoreStepClasses.h"

#include "Configuration/Localizations.h"
#include "Steps/Completion/BVCompletionStep.h"
#include "Steps/Display/BVStackStep.h"
#include "Steps/DocumentCapture/BVDocumentCaptureStep.h"
#include "Steps/Email/BVEmailStep.h"
#include "Steps/ImageCapture/PLQImageCaptureStepBuilder.h"
#include "Steps/Instructions/BVInstructionStep.h"
#include "Steps/List/ListStep.h"
#include "Steps/Network/BVNetworkUploadStep.h"
#include "Steps/NetworkDisplay/BVNetworkStackStep.h"
#include "Steps/NetworkList/BVNetworkListStep.h"
#include "Steps/NetworkQuestion/BVNetworkQuestionStep.h"
#include "Steps/PDF/BVPDFStep.h"
#include "Steps/PDFOverlay/BVPDFOverlayStep.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "Steps/SimulateNetwork/BVSimulateNetworkStep.h"
#include "Workflow/UnsupportedStep.h"

#include <utility>

namespace brivant {

BuildableStep coreStepClass(CoreStepType type) {
    switch (type) {
    case CoreStepType::instructions:
        return BuildableStep::of<BVInstructionStep>();
    case CoreStepType::completion:
        return BuildableStep::of<BVCompletionStep>();
    // The one case here that names a separate builder class instead of a step class.
    case CoreStepType::imageCapture:
        return BuildableStep::of<PLQImageCaptureStepBuilder>();
    case CoreStepType::list:
        return BuildableStep::of<BVListStep>();
    case CoreStepType::networkList:
        return BuildableStep::of<BVNetworkListStep>();
    case CoreStepType::pdfViewer:
        return BuildableStep::of<BVPDFStep>();
    case CoreStepType::pdfOverlay:
        return BuildableStep::of<BVPDFOverlayStep>();
    case CoreStepType::network:
        return BuildableStep::of<BVNetworkUploadStep>();
    case CoreStepType::simulateNetwork:
        return BuildableStep::of<BVSimulateNetworkStep>();
    case CoreStepType::stack:
        return BuildableStep::of<BVStackStep>();
    case CoreStepType::networkStack:
        return BuildableStep::of<BVNetworkStackStep>();
    case CoreStepType::documentCapture:
        return BuildableStep::of<BVDocumentCaptureStep>();
    case CoreStepType::email:
        return BuildableStep::of<BVEmailStep>();
    case CoreStepType::networkQuestion:
        return BuildableStep::of<BVNetworkQuestionStep>();
    }
    // Reached only by a value without a case above, which is undefined behaviour. A new enumerator
    // therefore needs its case in the switch before it can be looked up.
    std::unreachable();
}

void registerCoreStepTypes() {
    registerCoreStepClasses(coreStepClass);
    UnsupportedStep::registerScreenMaker([](const std::shared_ptr<UnsupportedStep>& step) {
        auto screen = std::make_shared<BVInstructionStepViewController>(step);
        // The button's closure is handed to the screen it acts on, so it holds a weak pointer: a
        // strong one stored there would keep the screen alive in a cycle. Once the screen is gone,
        // the closure does nothing.
        std::weak_ptr<ui::ViewController> weak = screen->weak_from_this();
        screen->configureWithTitle(
            step->errorTitle(), step->errorBody(), localizations::unsupportedStep::continueButtonTitle(), [weak] {
                if (auto screen = std::dynamic_pointer_cast<BVInstructionStepViewController>(weak.lock())) {
                    screen->goForward();
                }
            });
        return std::static_pointer_cast<StepViewController>(screen);
    });
}

} // namespace brivant
