#pragma once

#include "Pollaris/Common/Views/PLQStepView.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pollaris {

// Posted, with the card as its object, every time a card's continue flag is set.
inline constexpr std::string_view PLQRequestPermissionsNotificationCardViewStatusChanged =
    "PLQRequestPermissionsNotificationCardViewStatusChanged";

// A permission card: icon, bold title, detail text and a request button, which may give way once to a message
// with a state image. What the button does, and the message, are the card's owner's; the card only lays them out.
// A missing icon, title or detail text leaves its place out: the next item takes its distances from the one above.
class PLQRequestPermissionView : public fnd::Subclass<PLQRequestPermissionView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQRequestPermissionView>& builder) {
        builder.name("PLQRequestPermissionView");
    }
    static std::shared_ptr<PLQRequestPermissionView> initWithIconImage(std::shared_ptr<ui::Image> iconImage,
                                                                       std::optional<std::string> title,
                                                                       std::optional<std::string> detailText);
    using Subclass::Subclass;

    const std::shared_ptr<ui::Image>& iconImage() const { return iconImage_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& detailText() const { return detailText_; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::ImageView>& stateImageView() const { return stateImageView_; }
    const std::vector<ui::LayoutConstraintPtr>& cardConstraints() const { return constraints_; }

    const std::shared_ptr<ui::Button>& requestPermissionButton() const { return requestPermissionButton_; }
    void setRequestPermissionButton(std::shared_ptr<ui::Button> button) {
        requestPermissionButton_ = std::move(button);
    }

    bool enableContinueButton() const { return enableContinueButton_; }
    // Posts the status notification even when the value stays the same.
    void setEnableContinueButton(bool enable);

    // Swaps the request button for the message label and state image (made the first time only).
    void setupMessageStateSubviews();
    void setUpConstraints();
    // Tints the icon red, whatever the colour given.
    void updateIconTintColor(const ui::Color& color);

    void layoutSubviews() override;

protected:
    void commonInit();
    void setupSubviews();

private:
    std::shared_ptr<ui::Image> iconImage_;
    std::optional<std::string> title_, detailText_;
    std::shared_ptr<ui::ImageView> iconImageView_;
    std::shared_ptr<ui::Label> titleLabel_, detailTextLabel_, messageLabel_;
    std::shared_ptr<ui::ImageView> stateImageView_;
    std::shared_ptr<ui::Button> requestPermissionButton_;
    bool enableContinueButton_ = true;
    std::vector<ui::LayoutConstraintPtr> constraints_;
};

// The page of the request-permissions screen: the cards stacked 10 points apart in the page's custom content.
class PLQRequestPermissionsStepContainerView
    : public fnd::Subclass<PLQRequestPermissionsStepContainerView, PLQStepContainerView> {
public:
    static void describe(fnd::ClassBuilder<PLQRequestPermissionsStepContainerView>& builder) {
        builder.name("PLQRequestPermissionsStepContainerView");
    }
    static std::shared_ptr<PLQRequestPermissionsStepContainerView>
    initWithCardViews(std::vector<std::shared_ptr<PLQRequestPermissionView>> cardViews);
    using Subclass::Subclass;

    const std::vector<std::shared_ptr<PLQRequestPermissionView>>& cardViews() const { return cardViews_; }
    // Only stored: the page keeps the cards it was built with.
    void setCardViews(std::vector<std::shared_ptr<PLQRequestPermissionView>> cardViews) {
        cardViews_ = std::move(cardViews);
    }
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

private:
    void setupContentView();
    void setupCardViewConstraints();

    std::vector<std::shared_ptr<PLQRequestPermissionView>> cardViews_;
    std::shared_ptr<ui::View> contentView_;
};

} // namespace pollaris
