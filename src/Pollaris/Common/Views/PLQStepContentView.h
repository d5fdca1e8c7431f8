#pragma once

#include "Pollaris/Common/Model/PLQBodyItem.h"
#include "Pollaris/Common/Views/PLQBodyItemView.h"
#include "Pollaris/Common/Views/PLQCompletionCheckmarkView.h"
#include "Pollaris/Common/Views/PLQLabel.h"
#include "Pollaris/Common/Views/PLQLabelFamily.h"
#include "Pollaris/Common/Views/PLQPendingConstraints.h"
#include "ui/ImageView.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pollaris {

class PLQLearnMoreInstructionStep;

// Posted, with no sender, after every change of a step content view's top image.
inline constexpr std::string_view PLQStepTopContentImageChangedNotification = "PLQStepTopContentImageChanged";

// The top image's view: aspect-fit, clipped, on the top image background colour, laid out by constraints.
std::shared_ptr<ui::ImageView> PLQMakeTopContentImageView();
// The top image drawn over the auxiliary image, both stretched to the auxiliary image's size; the top image itself
// without an auxiliary one.
std::shared_ptr<ui::Image> PLQComposeTopContentImage(const std::shared_ptr<ui::Image>& top,
                                                     const std::shared_ptr<ui::Image>& auxiliary,
                                                     std::optional<double> scale = std::nullopt);

class PLQStepContentLearnMoreItemDelegate {
public:
    virtual ~PLQStepContentLearnMoreItemDelegate() = default;
    virtual void stepContentLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) = 0;
};

// The header and body block of a step page: top image, title icon (or the completion checkmark), title, text,
// detail text and body items, top to bottom. Each element exists while it has a value; every change re-anchors the
// elements below it, so the spacing follows from which elements are present. Its height is that of its lowest
// element. Constraint changes wait for the view's next constraint pass.
class PLQStepContentView : public fnd::Subclass<PLQStepContentView, ui::View>, public PLQBodyContainerViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQStepContentView>& builder) { builder.name("PLQStepContentView"); }
    static std::shared_ptr<PLQStepContentView> create();
    PLQStepContentView();

    // --- Content
    const std::shared_ptr<ui::Image>& stepTopContentImage() const { return stepTopContentImage_; }
    void setStepTopContentImage(std::shared_ptr<ui::Image> image);
    const std::shared_ptr<ui::Image>& auxiliaryImage() const { return auxiliaryImage_; }
    void setAuxiliaryImage(std::shared_ptr<ui::Image> image);
    const std::shared_ptr<ui::Image>& titleIconImage() const { return titleIconImage_; }
    void setTitleIconImage(std::shared_ptr<ui::Image> image);
    const std::optional<std::string>& stepTitle() const { return stepTitle_; }
    void setStepTitle(std::optional<std::string> title);
    const std::optional<std::string>& stepText() const { return stepText_; }
    void setStepText(std::optional<std::string> text);
    const std::optional<std::string>& stepDetailText() const { return stepDetailText_; }
    void setStepDetailText(std::optional<std::string> text);
    ui::TextAlignment stepHeaderTextAlignment() const { return stepHeaderTextAlignment_; }
    void setStepHeaderTextAlignment(ui::TextAlignment alignment);
    ui::TextAlignment bodyTextAlignment() const { return bodyTextAlignment_; }
    // Used when the body container is made.
    void setBodyTextAlignment(ui::TextAlignment alignment) { bodyTextAlignment_ = alignment; }
    const std::optional<std::vector<std::shared_ptr<PLQBodyItem>>>& bodyItems() const { return bodyItems_; }
    void setBodyItems(std::optional<std::vector<std::shared_ptr<PLQBodyItem>>> items);
    bool buildsInBodyItems() const { return buildsInBodyItems_; }
    // Reaches only a body container that exists: owners set the items first.
    void setBuildsInBodyItems(bool buildsIn);
    bool useExtendedPadding() const { return useExtendedPadding_; }
    void setUseExtendedPadding(bool use);
    std::shared_ptr<PLQStepContentLearnMoreItemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQStepContentLearnMoreItemDelegate>& delegate) { delegate_ = delegate; }

    // --- Elements
    const std::shared_ptr<ui::ImageView>& topContentImageView() const { return topContentImageView_; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<PLQTitleLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<PLQBodyLabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<PLQBodyLabel>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<PLQBodyContainerView>& bodyContainerView() const { return bodyContainerView_; }
    double leftRightPadding() const { return leftRightPadding_; }
    // Made on the first call, in the title icon's 80-point slot.
    std::shared_ptr<PLQCompletionCheckmarkView> completionCheckmarkView();
    // The top image as shown: drawn over the auxiliary image at the auxiliary image's size when there is one.
    std::shared_ptr<ui::Image> composedTopContentImage() const;

    // Constraints waiting for the next constraint pass.
    const PLQPendingConstraints& pendingConstraints() const { return pending_; }

    void bodyContainerLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) override;
    void updateConstraints() override;

private:
    enum Element { topImage = 0, icon = 1, title = 2, text = 3, detail = 4, body = 5 };

    std::shared_ptr<ui::View> elementView(int element) const;
    bool hasText(const std::shared_ptr<PLQBodyLabel>& label) const;
    void removeElement(int element, std::shared_ptr<ui::View> view);
    // Renews the top constraint of each element after the one given, then the bottom constraint.
    void reanchorFrom(int element);
    ui::LayoutConstraintPtr topConstraintFor(int element);
    void updateBottomConstraint();
    void updateHorizontalConstraints();
    std::shared_ptr<PLQBodyLabel> makeBodyLabel();
    // Shows, fills or removes the text or the detail label.
    void setLabelText(std::shared_ptr<PLQBodyLabel>& label, int element, const std::optional<std::string>& value);
    void changed();

    std::shared_ptr<ui::Image> stepTopContentImage_;
    std::shared_ptr<ui::Image> auxiliaryImage_;
    std::shared_ptr<ui::Image> titleIconImage_;
    std::optional<std::string> stepTitle_;
    std::optional<std::string> stepText_;
    std::optional<std::string> stepDetailText_;
    ui::TextAlignment stepHeaderTextAlignment_ = ui::TextAlignment::left;
    ui::TextAlignment bodyTextAlignment_ = ui::TextAlignment::left;
    std::optional<std::vector<std::shared_ptr<PLQBodyItem>>> bodyItems_;
    bool buildsInBodyItems_ = false;
    bool useExtendedPadding_ = false;
    std::weak_ptr<PLQStepContentLearnMoreItemDelegate> delegate_;

    std::shared_ptr<ui::ImageView> topContentImageView_;
    std::shared_ptr<ui::ImageView> iconImageView_;
    std::shared_ptr<PLQTitleLabel> titleLabel_;
    std::shared_ptr<PLQBodyLabel> textLabel_;
    std::shared_ptr<PLQBodyLabel> detailTextLabel_;
    std::shared_ptr<PLQBodyContainerView> bodyContainerView_;
    std::shared_ptr<PLQCompletionCheckmarkView> checkmarkView_;

    double leftRightPadding_ = 0;
    PLQPendingConstraints pending_;
    std::vector<ui::LayoutConstraintPtr> topImageConstraints_;
    std::vector<ui::LayoutConstraintPtr> iconConstraints_;
    std::vector<ui::LayoutConstraintPtr> checkmarkConstraints_;
    std::array<ui::LayoutConstraintPtr, 6> topConstraints_;
    std::vector<ui::LayoutConstraintPtr> horizontalConstraints_;
    ui::LayoutConstraintPtr bottomConstraint_;
};

} // namespace pollaris
