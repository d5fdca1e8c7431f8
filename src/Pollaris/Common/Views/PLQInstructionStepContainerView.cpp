/*
 * Builds an instruction page by copying the step's content into the setters of the general step
 * container. The copy is made once, during creation, so later changes to the step's own fields do
 * not reach the page by this path.
 */
#include "Pollaris/Common/Views/PLQInstructionStepContainerView.h"

#include "Pollaris/Common/Model/PLQInstructionStep.h"

namespace pollaris {

std::shared_ptr<PLQInstructionStepContainerView>
PLQInstructionStepContainerView::initWithInstructionStep(std::shared_ptr<PLQInstructionStep> step) {
    auto view = std::make_shared<PLQInstructionStepContainerView>();
    view->init_PLQStepContainerView();
    // The step has to be stored before setVariables, which reads it and leaves the page unfilled
    // when it is null.
    view->instructionStep_ = std::move(step);
    view->setVariables();
    return view;
}

void PLQInstructionStepContainerView::setVariables() {
    const auto& step = instructionStep_;
    if (!step) {
        return;
    }
    setStepTitle(step->title);
    setStepText(step->text);
    setStepDetailText(step->detailText);
    setStepHeaderTextAlignment(step->headerTextAlignment);
    setBodyTextAlignment(step->bodyItemTextAlignment);
    // The items first, so that the body container exists when the build-in flag reaches it.
    setBodyItems(step->bodyItems);
    setBuildInBodyItems(step->buildInBodyItems);
    setUseExtendedPadding(step->useExtendedPadding);
    setAuxiliaryImage(step->auxiliaryImage());
    setTitleIconImage(step->iconImage);
    updatePaddingConstraints();
    // The image goes to one of two places. Centred, it becomes the custom content, always
    // aspect-fit, and the step's imageContentMode is not used; otherwise it is the top image with
    // that mode.
    if (step->centerImageVertically) {
        auto imageView = ui::ImageView::create(step->image);
        imageView->setContentMode(ui::ContentMode::scaleAspectFit);
        setCustomContentView(imageView, 80);
        setCustomContentFillsAvailableSpace(true);
    } else {
        setStepTopContentImage(step->image);
        setStepTopContentImageContentMode(step->imageContentMode);
    }
}

} // namespace pollaris
