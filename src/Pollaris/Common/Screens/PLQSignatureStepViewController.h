#pragma once

#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Views/PLQSignatureView.h"
#include "Pollaris/Common/Views/PLQStepView.h"
#include "Pollaris/Common/Views/PLQTextButton.h"
#include "ui/BezierPath.h"

#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

// The signature pad with a clear button under it, shown only while there is something to clear.
class PLQSignatureWrapperView : public fnd::Subclass<PLQSignatureWrapperView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQSignatureWrapperView>& builder) {
        builder.name("PLQSignatureWrapperView");
    }
    static std::shared_ptr<PLQSignatureWrapperView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;

    const std::shared_ptr<PLQSignatureView>& signatureView() const { return signatureView_; }
    const std::shared_ptr<PLQTextButton>& clearButton() const { return clearButton_; }
    bool clearButtonEnabled() const { return clearButtonEnabled_; }
    // On: the button fades in over 0.2 s (at once under a screen reader). Off: it goes at once and the screen
    // reader moves to the pad.
    void setClearButtonEnabled(bool enabled);

    void willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) override;

private:
    std::shared_ptr<PLQSignatureView> signatureView_;
    std::shared_ptr<PLQTextButton> clearButton_;
    bool clearButtonEnabled_ = false;
};

// The signature step's page: the wrapper below the step's texts.
class PLQConsentSigningView : public fnd::Subclass<PLQConsentSigningView, PLQStepContainerView> {
public:
    static void describe(fnd::ClassBuilder<PLQConsentSigningView>& builder) { builder.name("PLQConsentSigningView"); }
    static std::shared_ptr<PLQConsentSigningView> create();
    using Subclass::Subclass;

    const std::shared_ptr<PLQSignatureWrapperView>& wrapperView() const { return wrapperView_; }

private:
    std::shared_ptr<PLQSignatureWrapperView> wrapperView_;
};

// Shows a signature step: continue only once something is drawn; the result carries the drawing as the app's
// signature result. Strokes of a signature in the result it was made with come back at every appearance.
class PLQSignatureStepViewController : public fnd::Subclass<PLQSignatureStepViewController, PLQStepViewController>,
                                       public PLQSignatureViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQSignatureStepViewController>& builder) {
        builder.name("PLQSignatureStepViewController");
    }
    using Subclass::Subclass;

    void initWithStep(std::shared_ptr<PLQStep> step, std::shared_ptr<PLQStepResult> result) override;
    using PLQStepViewController::initWithStep;

    const std::shared_ptr<PLQConsentSigningView>& signingView() const { return signingView_; }
    std::shared_ptr<PLQSignatureView> signatureView() const;
    const std::optional<std::vector<std::shared_ptr<ui::BezierPath>>>& originalPath() const { return originalPath_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void stepDidChange() override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    // With a drawing, a new signature result (and a new JPEG) on every call.
    std::shared_ptr<PLQStepResult> result() const override;

    void setupNavigationFooterView();
    void setupConstraints();
    void updateButtonStates();
    void clearAction(const fnd::Id& sender);
    void signatureViewDidEditImage(PLQSignatureView& signatureView) override;

private:
    std::shared_ptr<PLQConsentSigningView> signingView_;
    std::optional<std::vector<std::shared_ptr<ui::BezierPath>>> originalPath_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
};

} // namespace pollaris
