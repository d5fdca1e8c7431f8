#pragma once

#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Views/PLQBodyItemView.h"
#include "Pollaris/Common/Views/PLQCompletionCheckmarkView.h"
#include "Pollaris/Common/Views/PLQInstructionStepContainerView.h"
#include "ui/Color.h"
#include "ui/ImageView.h"

#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

class PLQInstructionStep;

// Shows an instruction step as a page of texts and images over a footer. A step that builds its body items in
// reveals one more item per continue press and finishes only once all are shown. The page exists while the view
// is loaded and the screen has a step; every step change builds a new one.
class PLQInstructionStepViewController : public fnd::Subclass<PLQInstructionStepViewController, PLQStepViewController>,
                                         public PLQBodyItemContainerViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQInstructionStepViewController>& builder) {
        builder.name("PLQInstructionStepViewController");
    }
    using Subclass::Subclass;

    const std::shared_ptr<PLQInstructionStepContainerView>& stepView() const { return stepView_; }
    std::shared_ptr<PLQInstructionStep> instructionStep() const;
    // The page's top image view; none while the page shows no top image.
    std::shared_ptr<ui::ImageView> imageView() const;

    void stepDidChange() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void goForward() override;

    void buildInNextBodyItem();
    void bodyContainerViewDidLoadBodyItems() override;
    // Titles the Next item "Get started" unless a continue title was set.
    void useAppropriateButtonTitleAsLastBeginningInstructionStep();

private:
    std::shared_ptr<PLQBodyContainerView> bodyContainer() const;
    bool buildsInBodyItems() const;
    void connectFooter();
    bool isInRegularSheet() const;
    void pinFooterInRegularSheet();

    std::shared_ptr<PLQInstructionStepContainerView> stepView_;
    bool footerPinned_ = false;
    std::vector<ui::LayoutConstraintPtr> constraints_;
};

// The closing page of a flow: centred texts under a completion tick, and no cancel item.
class PLQCompletionStepViewController
    : public fnd::Subclass<PLQCompletionStepViewController, PLQInstructionStepViewController> {
public:
    static void describe(fnd::ClassBuilder<PLQCompletionStepViewController>& builder) {
        builder.name("PLQCompletionStepViewController");
    }
    using Subclass::Subclass;

    const std::optional<ui::Color>& checkmarkColor() const { return checkmarkColor_; }
    // None keeps the tick's own tint.
    void setCheckmarkColor(std::optional<ui::Color> color);
    const std::shared_ptr<PLQCompletionCheckmarkView>& completionCheckmarkView() const {
        return completionCheckmarkView_;
    }

    void stepDidChange() override;
    // Without animation the tick shows at once; with it, it is drawn once the screen has appeared.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    std::optional<ui::Color> checkmarkColor_;
    std::shared_ptr<PLQCompletionCheckmarkView> completionCheckmarkView_;
};

// A learn-more page, presented modally: a Done item in place of the footer.
class PLQLearnMoreStepViewController
    : public fnd::Subclass<PLQLearnMoreStepViewController, PLQInstructionStepViewController> {
public:
    static void describe(fnd::ClassBuilder<PLQLearnMoreStepViewController>& builder) {
        builder.name("PLQLearnMoreStepViewController");
    }
    using Subclass::Subclass;

    void stepDidChange() override;
    void viewWillAppear(bool animated) override;
    void doneButtonPressed(const fnd::Id& sender);
};

} // namespace pollaris
