/*
 * Turns a list of body items into a vertical stack with one view per item, each laid out by its
 * item's style. The container creates the item views, sets the gap after each from the styles on
 * both sides, and becomes their delegate. A press on a learn more control travels from the control
 * to its item view, on to the container and then to the container's delegate, and stops quietly
 * where a delegate is gone. Items can also be revealed one at a time: setBuildsInBodyItems hides
 * all but the first, then each updateBodyItemViews call fades in the next.
 */
#include "Pollaris/Common/Views/PLQBodyItemView.h"

#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "Pollaris/Common/Views/PLQTagLabel.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace pollaris {

namespace {

// The traits are applied before the size is read, so the size is that of the final descriptor.
// With descriptorSize false the size is passed as 0, which only the bullet sign's font asks for.
ui::Font bodyItemFont(ui::TextStyle style, ui::FontTraits traits, bool descriptorSize = true) {
    auto descriptor = ui::FontDescriptor::preferred(style).withSymbolicTraits(traits);
    return ui::Font::fromDescriptor(descriptor, descriptorSize ? descriptor.pointSize() : 0);
}

std::shared_ptr<ui::Label> bodyItemLabel(const std::optional<std::string>& text, const ui::Font& font) {
    auto label = ui::Label::create(text);
    // Zero lines means no limit, so long text wraps instead of being cut off.
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

} // namespace

// --- Fonts

ui::Font PLQBodyItemView::bodyTitleFontBold() {
    return bodyItemFont(ui::TextStyle::body, {.bold = true});
}
ui::Font PLQBodyItemView::bodyTitleFont() {
    return bodyItemFont(ui::TextStyle::body, {});
}
ui::Font PLQBodyItemView::bodyTextFont() {
    return bodyItemFont(ui::TextStyle::body, {});
}
ui::Font PLQBodyItemView::bulletIconFont() {
    return bodyItemFont(ui::TextStyle::subheadline, {.bold = true, .tightLeading = true}, false);
}
ui::Font PLQBodyItemView::bulletTextFontBold() {
    return bodyItemFont(ui::TextStyle::body, {.bold = true, .looseLeading = true});
}
ui::Font PLQBodyItemView::bulletBodyTextFontBold() {
    return bodyItemFont(ui::TextStyle::body, {.bold = true, .looseLeading = true});
}
ui::Font PLQBodyItemView::bulletTextFont() {
    return bodyItemFont(ui::TextStyle::subheadline, {.looseLeading = true});
}
ui::Font PLQBodyItemView::bulletDetailTextFont() {
    return bodyItemFont(ui::TextStyle::subheadline, {.looseLeading = true});
}

// --- PLQBodyItemView

std::shared_ptr<PLQBodyItemView> PLQBodyItemView::initWithBodyItem(const std::shared_ptr<PLQBodyItem>& bodyItem,
                                                                   ui::TextAlignment textAlignment) {
    // The fields are filled before the set-up that reads them, and the set-up runs on a finished
    // shared object because a learn more control takes the view as its delegate through
    // shared_from_this.
    auto view = std::make_shared<PLQBodyItemView>();
    view->bodyItem_ = bodyItem;
    view->textAlignment_ = textAlignment;
    view->setupBodyStyleView();
    return view;
}

// Needs an item with a learnMoreItem; callers check that first. A learnMoreItem with text becomes
// a button with that text, one without becomes a detail disclosure button. Without an alignment
// the button keeps its own. The caller places the returned view in the layout.
std::shared_ptr<PLQLearnMoreView> PLQBodyItemView::makeLearnMoreView(const ui::Font& font,
                                                                     std::optional<ui::TextAlignment> alignment) {
    const auto& item = bodyItem_->learnMoreItem;
    auto view = item->text
                    ? PLQLearnMoreView::learnMoreCustomButtonViewWithText(item->text, item->learnMoreInstructionStep)
                    : PLQLearnMoreView::learnMoreDetailDisclosureButtonViewWithLearnMoreInstructionStep(
                          item->learnMoreInstructionStep);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setLearnMoreButtonFont(font);
    if (alignment) {
        view->setLearnMoreButtonTextAlignment(*alignment);
    }
    view->setDelegate(std::static_pointer_cast<PLQBodyItemView>(shared_from_this()));
    learnMoreView_ = view;
    return view;
}

void PLQBodyItemView::setupBodyStyleView() {
    // Without an item the view stays an empty stack.
    if (!bodyItem_) {
        return;
    }
    // The card is made and added before any content, so a learn more control added later lands
    // after it. From here on a non-null cardView_ is what tells the text, bullet and image set-ups
    // to place their labels inside the card.
    if (bodyItem_->useCardStyle) {
        cardView_ = ui::View::create();
        cardView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addArrangedSubview(cardView_);
    }
    switch (bodyItem_->bodyItemStyle) {
    case PLQBodyItemStyle::text:
        setupTextItem();
        break;
    case PLQBodyItemStyle::bulletPoint:
    case PLQBodyItemStyle::image:
        setupBulletOrImageItem();
        break;
    case PLQBodyItemStyle::horizontalRule: {
        setAxis(ui::LayoutAxis::vertical);
        setDistribution(Distribution::fill);
        auto rule = ui::View::create();
        rule->setTranslatesAutoresizingMaskIntoConstraints(false);
        rule->setBackgroundColor(ui::Color::separator());
        addArrangedSubview(rule);
        // One physical pixel whatever the screen: at scale 3 the height is a third of a point.
        rule->heightAnchor().constraintEqualToConstant(1.0 / ui::Screen::main().scale())->setActive(true);
        break;
    }
    case PLQBodyItemStyle::tag: {
        // The tag sits in a container that can take the full width. Its trailing edge is only held
        // to at most the container's, so a short tag keeps its own width at the leading side
        // instead of being stretched.
        auto container = ui::View::create();
        container->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto tag = PLQTagLabel::create();
        tag->setText(bodyItem_->text);
        tag->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(tag);
        ui::LayoutConstraint::activate(
            {tag->topAnchor().constraintEqualTo(container->topAnchor()),
             tag->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
             tag->bottomAnchor().constraintEqualTo(container->bottomAnchor()),
             tag->trailingAnchor().constraintLessThanOrEqualTo(container->trailingAnchor())});
        addArrangedSubview(container);
        break;
    }
    }
}

// Stacks title, detail and learn more control from top to bottom, each optional. With a card the
// two labels are pinned inside it by constraints and only the card and the control are arranged by
// the stack; without one the stack arranges all three.
void PLQBodyItemView::setupTextItem() {
    setAxis(ui::LayoutAxis::vertical);
    setDistribution(Distribution::fill);
    setAlignment(textAlignment_ == ui::TextAlignment::center ? Alignment::center : Alignment::leading);
    const auto& item = *bodyItem_;
    bool card = bool(cardView_);
    std::shared_ptr<ui::Label> titleLabel, detailLabel;
    if (item.text) {
        // The title is bold only when a detail follows to set it apart from.
        titleLabel = bodyItemLabel(item.text, item.detailText ? bodyTitleFontBold() : bodyTitleFont());
        titleLabel->setTextAlignment(textAlignment_);
        if (card) {
            cardView_->addSubview(titleLabel);
            std::vector<ui::LayoutConstraintPtr> constraints{
                titleLabel->leadingAnchor().constraintEqualTo(cardView_->leadingAnchor(), 14),
                titleLabel->topAnchor().constraintEqualTo(cardView_->topAnchor(), 16),
                titleLabel->trailingAnchor().constraintEqualTo(cardView_->trailingAnchor(), -16)};
            // Only the last label is tied to the card's bottom, which is what gives the card its
            // height. A 20 point title over an 18 point detail makes 16 + 20 + 2 + 18 + 16 = 72
            // points; tying the title as well would conflict with the detail below it.
            if (!item.detailText) {
                constraints.push_back(titleLabel->bottomAnchor().constraintEqualTo(cardView_->bottomAnchor(), -16));
            }
            ui::LayoutConstraint::activate(constraints);
        } else {
            addArrangedSubview(titleLabel);
        }
    }
    if (item.detailText) {
        detailLabel = bodyItemLabel(item.detailText, bodyTextFont());
        detailLabel->setTextAlignment(textAlignment_);
        if (card) {
            cardView_->addSubview(detailLabel);
            // Without a title the detail starts where the title would.
            auto top = titleLabel ? detailLabel->topAnchor().constraintEqualTo(titleLabel->bottomAnchor(), 2)
                                  : detailLabel->topAnchor().constraintEqualTo(cardView_->topAnchor(), 16);
            ui::LayoutConstraint::activate(
                {detailLabel->leadingAnchor().constraintEqualTo(cardView_->leadingAnchor(), 14), top,
                 detailLabel->trailingAnchor().constraintEqualTo(cardView_->trailingAnchor(), -16),
                 detailLabel->bottomAnchor().constraintEqualTo(cardView_->bottomAnchor(), -16)});
        } else {
            addArrangedSubview(detailLabel);
            if (titleLabel) {
                setCustomSpacing(6, titleLabel);
            }
        }
    }
    if (item.learnMoreItem) {
        auto learnMore = makeLearnMoreView(bodyTextFont(), textAlignment_);
        addArrangedSubview(learnMore);
        // Custom spacing applies after the view it names, so it goes on whatever stands directly
        // above the control: the detail, else the title, or the card when there is one, since
        // labels inside a card are not arranged by this stack. With no label and no card no gap is
        // set.
        if (auto above = detailLabel ? detailLabel : titleLabel; above && !card) {
            setCustomSpacing(15, above);
        } else if (card) {
            setCustomSpacing(15, cardView_);
        }
    }
}

// Puts a bullet sign or an image beside a column of text, detail and learn more control. Without a
// card the row is this horizontal stack holding the accessory and a vertical label stack. With a
// card the accessory and labels are constrained directly inside it, and this stack holds just the
// card, plus the control if there is one.
void PLQBodyItemView::setupBulletOrImageItem() {
    setAxis(ui::LayoutAxis::horizontal);
    setLayoutMarginsRelativeArrangement(false);
    const auto& item = *bodyItem_;
    bool card = bool(cardView_);
    std::shared_ptr<ui::View> accessory;
    if (item.bodyItemStyle == PLQBodyItemStyle::bulletPoint) {
        auto sign = ui::Label::create("\u2981");
        sign->setNumberOfLines(1);
        sign->setFont(bulletIconFont());
        sign->setTextColor(ui::Color::secondaryLabel());
        sign->setTranslatesAutoresizingMaskIntoConstraints(false);
        // A minimum width, so the narrow sign still holds its column and the texts start clear of
        // it.
        sign->widthAnchor().constraintGreaterThanOrEqualToConstant(10)->setActive(true);
        accessory = sign;
    } else {
        auto imageView = ui::ImageView::create(item.image);
        if (item.useSecondaryColor) {
            imageView->setTintColor(ui::Color::systemGray());
        }
        // Symbol images are centred at their own size; other images are scaled to fit the 40 by 40
        // box with their proportions kept. A missing image takes the second branch and still
        // occupies the box.
        imageView->setContentMode(item.image && item.image->isSymbolImage() ? ui::ContentMode::center
                                                                            : ui::ContentMode::scaleAspectFit);
        imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::LayoutConstraint::activate({imageView->widthAnchor().constraintEqualToConstant(40),
                                        imageView->heightAnchor().constraintEqualToConstant(40)});
        // Centres the image against its text; a bullet leaves the stack's alignment unchanged.
        setAlignment(Alignment::center);
        accessory = imageView;
    }
    if (card) {
        cardView_->addSubview(accessory);
        ui::LayoutConstraint::activate(
            {accessory->leadingAnchor().constraintEqualTo(cardView_->leadingAnchor()),
             item.bodyItemStyle == PLQBodyItemStyle::bulletPoint
                 ? accessory->topAnchor().constraintEqualTo(cardView_->topAnchor())
                 : accessory->centerYAnchor().constraintEqualTo(cardView_->centerYAnchor())});
        cardStyleAccessoryView_ = accessory;
    } else {
        addArrangedSubview(accessory);
        // The same 14 points that separate accessory and labels inside a card.
        setCustomSpacing(14, accessory);
    }

    auto labels = ui::StackView::create();
    labels->setAxis(ui::LayoutAxis::vertical);
    labels->setDistribution(Distribution::fill);
    labels->setAlignment(Alignment::leading);
    labels->setTranslatesAutoresizingMaskIntoConstraints(false);
    // In a card this column is never added to the view, so nothing may be put in it on that path.
    if (!card) {
        addArrangedSubview(labels);
    }
    std::shared_ptr<ui::Label> textLabel;
    if (item.text) {
        if (card) {
            textLabel = bodyItemLabel(item.text, bulletBodyTextFontBold());
            // The higher hugging priority makes the accessory keep its natural width, so spare
            // width goes to the text.
            accessory->setContentHuggingPriority(750, ui::LayoutAxis::horizontal);
            textLabel->setContentHuggingPriority(250, ui::LayoutAxis::horizontal);
            cardView_->addSubview(textLabel);
            std::vector<ui::LayoutConstraintPtr> constraints{
                textLabel->leadingAnchor().constraintEqualTo(accessory->trailingAnchor(), 14),
                textLabel->topAnchor().constraintEqualTo(cardView_->topAnchor()),
                textLabel->trailingAnchor().constraintEqualTo(cardView_->trailingAnchor())};
            // As with text items, the last label closes the card: the text when it stands alone,
            // otherwise the detail.
            if (!item.detailText) {
                constraints.push_back(textLabel->bottomAnchor().constraintEqualTo(cardView_->bottomAnchor()));
            }
            ui::LayoutConstraint::activate(constraints);
        } else {
            textLabel = bodyItemLabel(item.text, item.detailText ? bulletTextFontBold() : bulletTextFont());
            labels->addArrangedSubview(textLabel);
        }
    }
    if (item.detailText) {
        auto detail = bodyItemLabel(item.detailText, bulletDetailTextFont());
        if (card) {
            detail->setTextColor(ui::Color::label());
            cardView_->addSubview(detail);
            // Without a text the detail takes its place at the card's top.
            auto top = textLabel ? detail->topAnchor().constraintEqualTo(textLabel->bottomAnchor(), 2)
                                 : detail->topAnchor().constraintEqualTo(cardView_->topAnchor());
            ui::LayoutConstraint::activate({detail->leadingAnchor().constraintEqualTo(accessory->trailingAnchor(), 14),
                                            top,
                                            detail->trailingAnchor().constraintEqualTo(cardView_->trailingAnchor()),
                                            detail->bottomAnchor().constraintEqualTo(cardView_->bottomAnchor())});
        } else {
            // Uses the colour registered under the bullet text key and falls back to the secondary
            // label colour when there is none.
            detail->setTextColor(PLQColor(PLQBulletItemTextColorKey).value_or(ui::Color::secondaryLabel()));
            labels->addArrangedSubview(detail);
        }
    }
    if (item.learnMoreItem) {
        // In a card the label column is not shown, so the control goes under the card.
        auto learnMore = makeLearnMoreView(bulletDetailTextFont(), std::nullopt);
        if (card) {
            // The stack was set to horizontal above, which would place the control beside the
            // card. Fill also replaces the centre alignment an image item set, so card and control
            // span the full width.
            setAxis(ui::LayoutAxis::vertical);
            setAlignment(Alignment::fill);
            addArrangedSubview(learnMore);
            setCustomSpacing(15, cardView_);
        } else {
            labels->addArrangedSubview(learnMore);
        }
    }
}

void PLQBodyItemView::learnMoreButtonPressedWithStep(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) {
    if (auto delegate = delegate_.lock()) {
        delegate->bodyItemLearnMoreButtonPressed(step);
    }
}

// --- PLQBodyContainerView

std::shared_ptr<PLQBodyContainerView>
PLQBodyContainerView::initWithBodyItems(std::vector<std::shared_ptr<PLQBodyItem>> bodyItems,
                                        ui::TextAlignment textAlignment,
                                        const std::shared_ptr<PLQBodyContainerViewDelegate>& delegate) {
    // Delegate, items and alignment must be in place before addBodyItemViews, which reads the
    // items and alignment. The delegate is held weakly, so the caller has to keep it alive.
    auto view = std::make_shared<PLQBodyContainerView>();
    view->delegate_ = delegate;
    view->bodyItems_ = std::move(bodyItems);
    view->textAlignment_ = textAlignment;
    view->setAxis(ui::LayoutAxis::vertical);
    view->setDistribution(Distribution::fill);
    view->addBodyItemViews();
    return view;
}

std::vector<std::shared_ptr<PLQBodyItemView>>
PLQBodyContainerView::bodyItemViewsWithBodyItems(const std::vector<std::shared_ptr<PLQBodyItem>>& bodyItems,
                                                 ui::TextAlignment textAlignment) {
    // The result has one view per item in the same order; addBodyItemViews relies on sharing an
    // index between the two lists.
    std::vector<std::shared_ptr<PLQBodyItemView>> views;
    views.reserve(bodyItems.size());
    for (const auto& item : bodyItems) {
        auto view = PLQBodyItemView::initWithBodyItem(item, textAlignment);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        views.push_back(view);
    }
    return views;
}

// Gives the gap between two neighbouring items. The tests run in order of precedence, so the first
// match wins: a rule on either side gives 22 even next to a learn more item, and a tag above a
// learn more item gives 15, not 8. A bullet above text gives 26, above a tag 22.
double PLQBodyContainerView::spacingWithAboveStyle(PLQBodyItemStyle above, PLQBodyItemStyle below,
                                                   bool belowIsLearnMore, std::size_t belowItemIndex) const {
    using S = PLQBodyItemStyle;
    auto bulletOrImage = [](S s) { return s == S::bulletPoint || s == S::image; };
    if (above == S::horizontalRule || below == S::horizontalRule) {
        return 22;
    }
    if (belowIsLearnMore) {
        return 15;
    }
    if (above == S::tag) {
        return 8;
    }
    if (bulletOrImage(above)) {
        return below == S::text ? 26 : 22;
    }
    if (above == S::text && below != S::text) {
        return 26;
    }
    // Only text above text gets this far. The lower item's own text then picks the paragraph
    // padding, and an index past the end counts as having no text.
    bool belowHasText = belowItemIndex < bodyItems_.size() && bodyItems_[belowItemIndex]->text.has_value();
    return belowHasText ? PLQBodyToBodyParagraphPaddingStandard : PLQBodyToBodyPaddingStandard;
}

void PLQBodyContainerView::addBodyItemViews() {
    views_ = bodyItemViewsWithBodyItems(bodyItems_, textAlignment_);
    auto self = std::static_pointer_cast<PLQBodyContainerView>(shared_from_this());
    for (std::size_t i = 0; i < views_.size(); ++i) {
        addArrangedSubview(views_[i]);
        views_[i]->setDelegate(self);
        // The last view has no neighbour below and gets no gap. Three items set gaps after views 0
        // and 1, passing 1 and 2 as the lower index. Both items of a pair are dereferenced, so a
        // list of two or more must hold no null entries.
        if (i + 1 < views_.size()) {
            const auto& above = bodyItems_[i];
            const auto& below = bodyItems_[i + 1];
            setCustomSpacing(spacingWithAboveStyle(above->bodyItemStyle, below->bodyItemStyle,
                                                   below->learnMoreItem != nullptr, i + 1),
                             views_[i]);
        }
    }
}

// Turning this on replaces the style-based gaps with 31 points after each view and restarts at the
// first item. The others are hidden through alpha rather than removed, so they keep their place in
// the layout. Turning it off only clears the flag.
void PLQBodyContainerView::setBuildsInBodyItems(bool buildsIn) {
    buildsInBodyItems_ = buildsIn;
    if (!buildsIn) {
        return;
    }
    for (std::size_t i = 0; i < views_.size(); ++i) {
        setCustomSpacing(31, views_[i]);
        if (i > 0) {
            views_[i]->setAlpha(0.0);
        }
    }
    currentBodyItemIndex_ = 0;
}

// Reveals one more item per call and does nothing unless building in is on. With three views the
// first call fades in view 1 and narrows the gap after view 0 from 31 to 26, and the second does
// the same for view 2 and the gap after view 1.
void PLQBodyContainerView::updateBodyItemViews() {
    if (!buildsInBodyItems_) {
        return;
    }
    std::size_t next = currentBodyItemIndex_ + 1;
    if (next < views_.size()) {
        auto previous = views_[next - 1];
        auto view = views_[next];
        std::weak_ptr<PLQBodyContainerView> weak = std::static_pointer_cast<PLQBodyContainerView>(shared_from_this());
        // The block holds both item views strongly but the container weakly, so a pending
        // animation does not keep the container alive.
        ui::View::transition(view, 0.5, ui::AnimationOptions::transitionCrossDissolve, [weak, previous, view] {
            if (auto self = weak.lock()) {
                self->setCustomSpacing(26, previous);
            }
            view->setAlpha(1.0);
        });
    }
    // Advances at once, without waiting for the fade, so the queries below already count the new
    // item as visible.
    ++currentBodyItemIndex_;
}

bool PLQBodyContainerView::hasShownAllBodyItem() const {
    // Adding one to the index avoids subtracting from an unsigned size. With three views it turns
    // true at index 2; an empty list counts as fully shown.
    return views_.empty() || currentBodyItemIndex_ + 1 >= views_.size();
}

std::shared_ptr<PLQBodyItemView> PLQBodyContainerView::lastVisibleBodyItem() const {
    // Null when the index has no view, as with an empty list.
    return currentBodyItemIndex_ < views_.size() ? views_[currentBodyItemIndex_] : nullptr;
}

void PLQBodyContainerView::bodyItemLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) {
    if (auto delegate = delegate_.lock()) {
        delegate->bodyContainerLearnMoreButtonPressed(step);
    }
}

// Notifies a second delegate, separate from the one that receives learn more presses. This happens
// on each layout pass, not once, so the receiver must cope with repeated calls. The base layout
// runs first, so the stack has already arranged its item views by then.
void PLQBodyContainerView::layoutSubviews() {
    StackView::layoutSubviews();
    if (auto delegate = bodyItemDelegate_.lock()) {
        delegate->bodyContainerViewDidLoadBodyItems();
    }
}

} // namespace pollaris
