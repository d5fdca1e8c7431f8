#pragma once

#include "Components/StateView.h"
#include "Steps/Shared/StepLabels.h"
#include "Workflow/BVContentStepViewController.h"
#include "Workflow/InstructionStep.h"
#include "reactive/Cancellable.h"
#include "ui/ImageView.h"
#include "ui/LayoutConstraint.h"
#include "ui/StackView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The screen of instruction-like steps: an optional picture (0.3 of the screen's height) over a bold title and a
// body text, the step footer below, and a loading overlay a subclass can lay over the content. Shows the step's
// title and text unless it was configured otherwise; a configuration made before the view loads is what shows.
// Titles itself and stores no result.
class BVInstructionStepViewController
    : public fnd::Subclass<BVInstructionStepViewController, BVContentStepViewController> {
public:
    static void describe(fnd::ClassBuilder<BVInstructionStepViewController>& builder) {
        builder.name("BVInstructionStepViewController");
    }

    static constexpr double titleHeight = 45;
    static constexpr double imageHeightFraction = 0.3;

    explicit BVInstructionStepViewController(std::shared_ptr<InstructionStep> instructionStep);

    StepViewControllerTitleMode titleMode() const override { return StepViewControllerTitleMode::customOrNone; }

    const std::shared_ptr<ui::StackView>& contentStackView() const { return contentStackView_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<StepTitleLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<StepBodyLabel>& bodyLabel() const { return bodyLabel_; }
    const std::shared_ptr<StateView>& loadingView() const { return loadingView_; }
    // The constraints this screen activated last.
    const std::vector<ui::LayoutConstraintPtr>& contentConstraints() const { return constraints_; }

    // Lays the screen out with these texts; no footer configuration means the default one.
    virtual void configureWithTitle(const std::string& title, const std::string& body,
                                    std::optional<NavigationFooterView::Config> navigationFooterConfig);
    // One enabled primary button with this title and action.
    void configureWithTitle(const std::string& title, const std::string& body, const std::string& buttonTitle,
                            std::function<void()> buttonAction);
    void configureWithTitle(const std::string& title, const std::string& body, ButtonConfig primaryConfig,
                            std::optional<ButtonConfig> secondaryConfig, bool hasBlurredBackground);

    // The picture the step has, else a load of its address (the "photo" symbol meanwhile).
    virtual void configureImageView(const std::optional<std::string>& imageURL, std::shared_ptr<ui::Image> image);
    // Shows the picture, the placeholder while loading, or nothing (hidden); rebuilds the height constraint.
    virtual void updateImage(std::shared_ptr<ui::Image> image, bool isLoading);
    virtual void configureLabels(const std::string& title, const std::string& body);
    // Replaces the content stack: the picture over the title and body.
    virtual void configureContentStackView();
    virtual void configureLoadingView();
    // Swaps this screen's constraints for a new set.
    virtual void activateContentConstraints();
    // The title and body fonts at the user's text size.
    virtual void updateFonts();
    // The overlay over the content, and the footer's buttons disabled; hideLoading undoes both.
    virtual void showLoading();
    virtual void hideLoading();

    // The step's title and its text with the placeholders resolved against the step's session.
    void viewDidLoad() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    std::shared_ptr<Theme> screenTheme() const;
    void setFooterButtonsEnabled(bool enabled);

    std::shared_ptr<ui::StackView> contentStackView_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<StepTitleLabel> titleLabel_;
    std::shared_ptr<StepBodyLabel> bodyLabel_;
    std::shared_ptr<StateView> loadingView_;
    std::optional<rx::AnyCancellable> imageLoad_;
    ui::LayoutConstraintPtr imageViewHeightConstraint_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
};

} // namespace brivant
