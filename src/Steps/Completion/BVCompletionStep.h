#pragma once

#include "Configuration/StepContext.h"
#include "Steps/Completion/CompletionView.h"
#include "Steps/Shared/BVInstructionStepViewController.h"
#include "Workflow/BVStep.h"
#include "Workflow/InstructionStep.h"
#include "foundation/Error.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brivant {

std::string_view rawValue(IconType type);
// Exact: "success" or "failure".
std::optional<IconType> iconType(std::string_view rawValue);

// The "completion" step: the instruction page, centred, under a success or failure badge (or the step's picture
// in its place). Stores nothing.
class BVCompletionStep : public BVStep, public InstructionStep {
public:
    BVCompletionStep(std::string identifier, std::optional<std::string> text, std::shared_ptr<ui::Image> image,
                     std::optional<std::string> imageURL, IconType iconType, std::shared_ptr<Session> session,
                     std::shared_ptr<StepServices> services, std::shared_ptr<Theme> theme);

    // "text" as the instruction step reads it, and "icon_type": only the exact text "failure" gives failure.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    std::optional<std::string> imageURL() const override { return imageURL_; }
    void setImageURL(std::optional<std::string> imageURL) { imageURL_ = std::move(imageURL); }
    std::shared_ptr<ui::Image> image() const override { return image_; }
    void setImage(std::shared_ptr<ui::Image> image) { image_ = std::move(image); }
    IconType iconType() const { return iconType_; }
    void setIconType(IconType type) { iconType_ = type; }
    std::shared_ptr<Session> session() const override { return session_; }
    std::shared_ptr<StepServices> services() const override { return services_; }

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    std::optional<std::string> imageURL_;
    std::shared_ptr<ui::Image> image_;
    IconType iconType_;
    const std::shared_ptr<Session> session_;
    const std::shared_ptr<StepServices> services_;
};

// The instruction screen with centred texts, no Cancel item, and the badge above them when the step has no picture:
// drawn in 0.3 s once an animated appearance ends, whole at once otherwise.
class BVCompletionStepViewController
    : public fnd::Subclass<BVCompletionStepViewController, BVInstructionStepViewController> {
public:
    static void describe(fnd::ClassBuilder<BVCompletionStepViewController>& builder) {
        builder.name("BVCompletionStepViewController");
    }

    static constexpr double badgeLength = 80;

    explicit BVCompletionStepViewController(std::shared_ptr<BVCompletionStep> completionStep);

    std::shared_ptr<BVCompletionStep> completionStep() const;
    const std::shared_ptr<ui::StackView>& checkmarkStackView() const { return checkmarkStackView_; }
    const std::shared_ptr<CompletionView>& completionView() const { return completionView_; }
    virtual void setUpCompletionView();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<ui::StackView> checkmarkStackView_;
    std::shared_ptr<CompletionView> completionView_;
};

} // namespace brivant
