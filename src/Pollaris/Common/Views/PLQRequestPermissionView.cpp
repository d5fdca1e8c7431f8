/*
 * Builds permission cards and the page that stacks them. A card creates views only for the parts
 * it was given, then ties them into one vertical chain of constraints from its top edge to its
 * bottom edge, which is what gives it a height. Switching a card to its message state takes the
 * button out and rebuilds that chain, so the views must be in place before the constraints are
 * made. The page chains its cards in the same way inside a content view of its own.
 */
#include "Pollaris/Common/Views/PLQRequestPermissionView.h"

#include "foundation/NotificationCenter.h"
#include "ui/Font.h"

namespace pollaris {

namespace {

// Zero lines means no limit, so long text wraps and makes the label, and with it the card, taller.
std::shared_ptr<ui::Label> permissionCardLabel(const ui::Font& font) {
    auto label = ui::Label::create();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
    label->setTextAlignment(ui::TextAlignment::natural);
    label->setFont(font);
    return label;
}

ui::Font permissionCardSubheadlineFont() {
    return ui::Font::preferredFont(ui::TextStyle::subheadline);
}

} // namespace

// --- PLQRequestPermissionView

std::shared_ptr<PLQRequestPermissionView>
PLQRequestPermissionView::initWithIconImage(std::shared_ptr<ui::Image> iconImage, std::optional<std::string> title,
                                            std::optional<std::string> detailText) {
    // The empty frame is enough because the constraints size the card. The parts have to be stored
    // before commonInit, which decides from them which subviews to make.
    auto card = std::make_shared<PLQRequestPermissionView>(ui::Rect{});
    card->iconImage_ = std::move(iconImage);
    card->title_ = std::move(title);
    card->detailText_ = std::move(detailText);
    card->enableContinueButton_ = true;
    card->commonInit();
    return card;
}

void PLQRequestPermissionView::commonInit() {
    layer()->setBorderColor(ui::Color::separator());
    setupSubviews();
    setUpConstraints();
}

void PLQRequestPermissionView::setupSubviews() {
    if (iconImage_) {
        iconImageView_ = ui::ImageView::create(iconImage_);
        iconImageView_->setContentMode(ui::ContentMode::scaleAspectFit);
        iconImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(iconImageView_);
    }
    if (title_) {
        // Going through the descriptor keeps the preferred body size and changes only the weight.
        auto body = ui::FontDescriptor::preferred(ui::TextStyle::body);
        titleLabel_ = permissionCardLabel(ui::Font::fromDescriptor(body.withSymbolicTraits({.bold = true}),
                                                                   body.pointSize()));
        titleLabel_->setText(title_);
        titleLabel_->setTextColor(ui::Color::label());
        addSubview(titleLabel_);
    }
    if (detailText_) {
        detailTextLabel_ = permissionCardLabel(permissionCardSubheadlineFont());
        detailTextLabel_->setText(detailText_);
        addSubview(detailTextLabel_);
    }
    // A button that is already set is kept, and it is not added to the card here.
    if (!requestPermissionButton_) {
        auto button = ui::Button::create(ui::ButtonType::system);
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        button->layer()->setCornerRadius(10);
        button->setClipsToBounds(true);
        button->titleLabel()->setFont(ui::Font::systemFont(12));
        button->setTitleEdgeInsets({5, 8, 5, 8});
        requestPermissionButton_ = button;
        addSubview(button);
    }
}

void PLQRequestPermissionView::setupMessageStateSubviews() {
    // The button leaves the card, but requestPermissionButton_ still holds it, so its owner can go
    // on reading it through the getter.
    if (requestPermissionButton_) {
        requestPermissionButton_->removeFromSuperview();
    }
    // The label and the state image are made together, so the label alone tells whether both
    // exist. setUpConstraints relies on this when it uses stateImageView_ without a test of its
    // own.
    if (!messageLabel_) {
        messageLabel_ = permissionCardLabel(permissionCardSubheadlineFont());
        addSubview(messageLabel_);
        stateImageView_ = ui::ImageView::create();
        stateImageView_->setContentMode(ui::ContentMode::scaleAspectFit);
        stateImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(stateImageView_);
    }
    // The bottom of the card has to move from the button to the message, so the whole chain is
    // made anew.
    setUpConstraints();
}

void PLQRequestPermissionView::setUpConstraints() {
    // The previous set goes first, or its distances would stay active beside the new ones. On the
    // first call the list is empty.
    ui::LayoutConstraint::deactivate(constraints_);
    std::vector<ui::LayoutConstraintPtr> c;
    // The bottom of the item above the next one, none while the card's top is.
    std::shared_ptr<ui::View> above;
    // Puts a view under the last one placed and makes it the new last one, so the calls must run
    // from top to bottom. The gap counts only between two items; the first item sits 15 below the
    // card's top whatever gap is passed. With an icon, its top is at 15 and its bottom at 63, so
    // the title starts at 73; without one, the title starts at 15.
    auto placeBelow = [&](const std::shared_ptr<ui::View>& view, double gap) {
        c.push_back(above ? view->topAnchor().constraintEqualTo(above->bottomAnchor(), gap)
                          : view->topAnchor().constraintEqualTo(topAnchor(), 15));
        above = view;
    };
    if (iconImageView_) {
        placeBelow(iconImageView_, 0);
        c.push_back(iconImageView_->leftAnchor().constraintEqualTo(leftAnchor(), 8));
        c.push_back(iconImageView_->widthAnchor().constraintEqualToConstant(48));
        c.push_back(iconImageView_->heightAnchor().constraintEqualToConstant(48));
    }
    if (titleLabel_) {
        placeBelow(titleLabel_, 10);
        c.push_back(titleLabel_->leftAnchor().constraintEqualTo(leftAnchor(), 8));
        c.push_back(titleLabel_->rightAnchor().constraintEqualTo(rightAnchor(), -8));
    }
    // Both choices give the same edge, 8 from the card's left, since the title itself is placed
    // there.
    auto leftOfText = [&](const std::shared_ptr<ui::View>& view) {
        return titleLabel_ ? view->leftAnchor().constraintEqualTo(titleLabel_->leftAnchor())
                           : view->leftAnchor().constraintEqualTo(leftAnchor(), 8);
    };
    if (detailTextLabel_) {
        placeBelow(detailTextLabel_, 8);
        c.push_back(leftOfText(detailTextLabel_));
        c.push_back(detailTextLabel_->rightAnchor().constraintEqualTo(rightAnchor(), -8));
    }
    // The message comes before the button in this choice, so one of them at most ends the chain.
    // The bottom distance of 15 mirrors the one at the top and lets the card's height follow from
    // its contents.
    if (messageLabel_) {
        placeBelow(messageLabel_, 10);
        c.push_back(leftOfText(messageLabel_));
        c.push_back(messageLabel_->bottomAnchor().constraintEqualTo(bottomAnchor(), -15));
        c.push_back(stateImageView_->leftAnchor().constraintEqualTo(messageLabel_->rightAnchor(), 8));
        c.push_back(stateImageView_->centerYAnchor().constraintEqualTo(messageLabel_->centerYAnchor()));
    } else if (requestPermissionButton_ && requestPermissionButton_->superview().get() == this) {
        placeBelow(requestPermissionButton_, 10);
        c.push_back(leftOfText(requestPermissionButton_));
        c.push_back(requestPermissionButton_->widthAnchor().constraintEqualToConstant(125));
        c.push_back(requestPermissionButton_->bottomAnchor().constraintEqualTo(bottomAnchor(), -15));
    }
    constraints_ = std::move(c);
    ui::LayoutConstraint::activate(constraints_);
}

// The look is applied again on each layout pass, so a background, corner radius or clipping set
// from outside lasts only until the next one.
void PLQRequestPermissionView::layoutSubviews() {
    View::layoutSubviews();
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setBackgroundColor(ui::Color::systemBackground());
    layer()->setCornerRadius(10);
    setClipsToBounds(true);
}

void PLQRequestPermissionView::setEnableContinueButton(bool enable) {
    // The flag is stored before the post, so an observer that reads it back from the card finds
    // the new value. The card goes along as a bare pointer, which identifies it but does not keep
    // it alive.
    enableContinueButton_ = enable;
    fnd::NotificationCenter::defaultCenter()->post(std::string(PLQRequestPermissionsNotificationCardViewStatusChanged),
                                                   static_cast<const void*>(this));
}

void PLQRequestPermissionView::updateIconTintColor(const ui::Color&) {
    if (iconImageView_) {
        iconImageView_->setTintColor(ui::Color::systemRed());
    }
}

// --- PLQRequestPermissionsStepContainerView

std::shared_ptr<PLQRequestPermissionsStepContainerView>
PLQRequestPermissionsStepContainerView::initWithCardViews(std::vector<std::shared_ptr<PLQRequestPermissionView>> cards) {
    // The order matters: the base page is set up before it receives custom content, and the cards
    // must be inside the content view before constraints tie them to it.
    auto page = std::make_shared<PLQRequestPermissionsStepContainerView>();
    page->init_PLQStepContainerView();
    page->cardViews_ = std::move(cards);
    page->setupContentView();
    page->setupCardViewConstraints();
    return page;
}

void PLQRequestPermissionsStepContainerView::setupContentView() {
    contentView_ = ui::View::create();
    contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    setCustomContentView(contentView_);
    for (const auto& card : cardViews_) {
        card->setTranslatesAutoresizingMaskIntoConstraints(false);
        contentView_->addSubview(card);
    }
}

void PLQRequestPermissionsStepContainerView::setupCardViewConstraints() {
    // Without cards there is no last card to tie the bottom to, and previous would still be null
    // below.
    if (cardViews_.empty()) {
        return;
    }
    std::vector<ui::LayoutConstraintPtr> c;
    std::shared_ptr<ui::View> previous;
    // Each card hangs 10 below the one before it, the first 10 below the content's top. Cards 100
    // and 120 high thus span 10 to 110 and 120 to 240, and the content ends at 250.
    for (const auto& card : cardViews_) {
        c.push_back(previous ? card->topAnchor().constraintEqualTo(previous->bottomAnchor(), 10)
                             : card->topAnchor().constraintEqualTo(contentView_->topAnchor(), 10));
        c.push_back(card->leadingAnchor().constraintEqualTo(contentView_->leadingAnchor()));
        c.push_back(card->trailingAnchor().constraintEqualTo(contentView_->trailingAnchor()));
        c.push_back(card->centerXAnchor().constraintEqualTo(contentView_->centerXAnchor()));
        previous = card;
    }
    // Closes the chain, so that the content view's height follows from the cards.
    c.push_back(contentView_->bottomAnchor().constraintEqualTo(previous->bottomAnchor(), 10));
    // The constraints are not kept in a member, so this class cannot take them back later; they
    // are made once, when the page is built.
    ui::LayoutConstraint::activate(c);
}

} // namespace pollaris
