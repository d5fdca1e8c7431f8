#pragma once

#include "Pollaris/Common/Views/PLQStepView.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQQuestionStep;

// A question step's header above its answer view, on the scrolling step page.
class PLQQuestionStepView : public fnd::Subclass<PLQQuestionStepView, PLQStepContainerView> {
public:
    static void describe(fnd::ClassBuilder<PLQQuestionStepView>& builder) { builder.name("PLQQuestionStepView"); }
    static std::shared_ptr<PLQQuestionStepView> create();
    using Subclass::Subclass;

    const std::shared_ptr<PLQQuestionStep>& questionStep() const { return questionStep_; }
    void setQuestionStep(std::shared_ptr<PLQQuestionStep> step);
    // Replaces the step's title; none keeps it.
    void setCustomHeaderTitle(const std::optional<std::string>& title);
    const std::shared_ptr<ui::View>& questionCustomView() const { return questionCustomView_; }
    void setQuestionCustomView(std::shared_ptr<ui::View> view);

private:
    std::shared_ptr<PLQQuestionStep> questionStep_;
    std::shared_ptr<ui::View> questionCustomView_;
};

} // namespace pollaris
