/*
 * Builds the page for one question: setting a step copies its title, images, text, alignment and
 * body items into the header setters inherited from the step page, and an answer view set
 * separately becomes the page's custom content. The fields are copied once, when the step is set.
 */
#include "Pollaris/Common/Views/PLQQuestionStepView.h"

#include "Pollaris/Common/Model/PLQQuestionStep.h"

namespace pollaris {

std::shared_ptr<PLQQuestionStepView> PLQQuestionStepView::create() {
    auto view = std::make_shared<PLQQuestionStepView>();
    view->init_PLQStepContainerView();
    return view;
}

void PLQQuestionStepView::setQuestionStep(std::shared_ptr<PLQQuestionStep> step) {
    // The step is stored even when null, but the header then keeps what the previous step put
    // there.
    questionStep_ = std::move(step);
    if (!questionStep_) {
        return;
    }
    setStepTitle(questionStep_->title);
    setStepTopContentImage(questionStep_->image);
    setStepTopContentImageContentMode(questionStep_->imageContentMode);
    setTitleIconImage(questionStep_->iconImage);
    setStepText(questionStep_->text);
    setStepHeaderTextAlignment(questionStep_->headerTextAlignment);
    setBodyItems(questionStep_->bodyItems);
}

void PLQQuestionStepView::setCustomHeaderTitle(const std::optional<std::string>& title) {
    if (title) {
        setStepTitle(title);
    }
}

void PLQQuestionStepView::setQuestionCustomView(std::shared_ptr<ui::View> view) {
    questionCustomView_ = std::move(view);
    if (questionCustomView_) {
        questionCustomView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    setCustomContentView(questionCustomView_);
}

} // namespace pollaris
