/*
 * Keeps one optional view for each part of a step page and stacks the parts by constraints worked
 * out from which of them are present. A setter stores its value, makes, refills or removes the
 * matching view, and then renews the top constraints of what lies below, the bottom constraint
 * and, where needed, the horizontal ones. The new constraints are not activated by the setter:
 * they collect in `pending_`, a constraint pass is requested, and `updateConstraints` activates
 * them. Anchors are chosen from the view members themselves, so a member has to be set or emptied
 * before anything is re-anchored.
 */
#include "Pollaris/Common/Views/PLQStepContentView.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "foundation/NotificationCenter.h"
#include "ui/AttributedString.h"
#include "ui/GraphicsImageRenderer.h"

namespace pollaris {

std::shared_ptr<ui::ImageView> PLQMakeTopContentImageView() {
    auto view = ui::ImageView::create();
    view->setContentMode(ui::ContentMode::scaleAspectFit);
    view->setClipsToBounds(true);
    view->setBackgroundColor(PLQColor(PLQTopContentImageViewBackgroundColorKey));
    // Left on, the autoresizing mask would be turned into constraints of its own that compete with
    // the ones added by the owner.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

std::shared_ptr<ui::Image> PLQComposeTopContentImage(const std::shared_ptr<ui::Image>& top,
                                                     const std::shared_ptr<ui::Image>& auxiliary,
                                                     std::optional<double> scale) {
    // Without a top image the result is none, even when an auxiliary image is given: the auxiliary
    // image is never shown alone.
    if (!auxiliary || !top) {
        return top;
    }
    // The auxiliary image sets the canvas. With an auxiliary image of 300 × 200 and a top image of
    // 600 × 600, the top image is squeezed into 300 × 200 and its aspect ratio is lost.
    ui::Rect rect({0, 0}, auxiliary->size());
    ui::GraphicsImageRendererFormat format;
    if (scale) {
        format.scale = *scale;
    }
    return ui::GraphicsImageRenderer(rect.size, format).image([&](ui::GraphicsContext& context) {
        // The auxiliary image goes first because later drawing covers earlier drawing.
        auxiliary->draw(context, rect);
        top->draw(context, rect);
    });
}

// The padding lookup takes a shared pointer to the view, which cannot be had inside the
// constructor, so this setup happens here. A view built without `create` starts with a padding of
// 0 and no bottom constraint.
std::shared_ptr<PLQStepContentView> PLQStepContentView::create() {
    auto view = std::make_shared<PLQStepContentView>();
    // With no element the view is as high as nothing.
    view->bottomConstraint_ = view->heightAnchor().constraintEqualToConstant(0);
    view->pending_.add(view->bottomConstraint_);
    view->leftRightPadding_ = PLQStepContainerLeftRightPaddingForWindow(view);
    return view;
}

PLQStepContentView::PLQStepContentView() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
}

// Constraints placed in `pending_` take effect only in a constraint pass, so each path that alters
// them has to end up here.
void PLQStepContentView::changed() {
    setNeedsUpdateConstraints();
}

// Maps an element number to its view, or to null while that element is absent; `reanchorFrom` uses
// the null to skip it.
std::shared_ptr<ui::View> PLQStepContentView::elementView(int element) const {
    switch (element) {
    case topImage:
        return topContentImageView_;
    case icon:
        return iconImageView_;
    case title:
        return titleLabel_;
    case text:
        return textLabel_;
    case detail:
        return detailTextLabel_;
    case body:
        return bodyContainerView_;
    default:
        return nullptr;
    }
}

// A label holding an empty string exists but does not count as shown. The body and the bottom edge
// use this test and so pass over such a label.
bool PLQStepContentView::hasText(const std::shared_ptr<PLQBodyLabel>& label) const {
    return label && label->text() && !label->text()->empty();
}

// --- Setters

void PLQStepContentView::setStepTopContentImage(std::shared_ptr<ui::Image> image) {
    stepTopContentImage_ = std::move(image);
    if (stepTopContentImage_ && !topContentImageView_) {
        topContentImageView_ = PLQMakeTopContentImageView();
        addSubview(topContentImageView_);
        // These constraints have their own list because `reanchorFrom` starts one element below
        // the one it is given and so never makes a top constraint for the top image.
        pending_.replace(topImageConstraints_, {topContentImageView_->topAnchor().constraintEqualTo(topAnchor()),
                                                topContentImageView_->leftAnchor().constraintEqualTo(leftAnchor()),
                                                topContentImageView_->rightAnchor().constraintEqualTo(rightAnchor()),
                                                topContentImageView_->heightAnchor().constraintEqualToConstant(
                                                    PLQStepContainerTopContentHeightForWindow(shared_from_this()))});
        topContentImageView_->setImage(composedTopContentImage());
        // Runs after the member is set, since the elements below choose their anchor by whether
        // this view exists.
        reanchorFrom(topImage);
    } else if (stepTopContentImage_) {
        topContentImageView_->setImage(composedTopContentImage());
    } else if (topContentImageView_) {
        // `removeElement` knows only the shared top and horizontal constraints, so the image's own
        // edges and height are withdrawn here.
        pending_.withdraw(topImageConstraints_);
        // The exchange empties the member before the view is taken down, so the re-anchoring that
        // follows no longer finds it; the pointer passed on keeps the view alive until then.
        removeElement(topImage, std::exchange(topContentImageView_, nullptr));
        reanchorFrom(topImage);
    }
    // Sent on each call, also when the same image is set again or none replaces none.
    fnd::NotificationCenter::defaultCenter()->post(std::string(PLQStepTopContentImageChangedNotification));
}

void PLQStepContentView::setAuxiliaryImage(std::shared_ptr<ui::Image> image) {
    auxiliaryImage_ = std::move(image);
    // With no top image the auxiliary image is only stored; `setStepTopContentImage` composes it
    // in later.
    if (stepTopContentImage_ && topContentImageView_) {
        topContentImageView_->setImage(composedTopContentImage());
    }
}

std::shared_ptr<ui::Image> PLQStepContentView::composedTopContentImage() const {
    return PLQComposeTopContentImage(stepTopContentImage_, auxiliaryImage_, 1.0);
}

void PLQStepContentView::setTitleIconImage(std::shared_ptr<ui::Image> image) {
    titleIconImage_ = std::move(image);
    if (titleIconImage_ && !iconImageView_) {
        iconImageView_ = ui::ImageView::create(titleIconImage_);
        iconImageView_->setContentMode(ui::ContentMode::scaleAspectFit);
        iconImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(iconImageView_);
        pending_.replace(
            iconConstraints_,
            {iconImageView_->widthAnchor().constraintEqualToConstant(PLQStepContentIconImageViewDimension),
             iconImageView_->heightAnchor().constraintEqualToConstant(PLQStepContentIconImageViewDimension)});
        // Starts from the top image, not the icon, because the icon's own top constraint has to be
        // made too and the loop begins one element further down.
        reanchorFrom(topImage);
        // Placed at once, not only at the owner's next margin update.
        updateHorizontalConstraints();
    } else if (titleIconImage_) {
        // The icon's size is fixed by constants, so a new image needs no new constraints.
        iconImageView_->setImage(titleIconImage_);
    } else if (iconImageView_) {
        pending_.withdraw(iconConstraints_);
        removeElement(icon, std::exchange(iconImageView_, nullptr));
        reanchorFrom(topImage);
        updateHorizontalConstraints();
    }
}

void PLQStepContentView::setStepTitle(std::optional<std::string> titleText) {
    stepTitle_ = std::move(titleText);
    // The title label is made on the first call, even for no value, and stays from then on; no
    // value is shown as an empty string.
    if (!titleLabel_) {
        titleLabel_ = PLQTitleLabel::create();
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setTextAlignment(stepHeaderTextAlignment_);
        titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(titleLabel_);
        // Starting from the icon makes the title's own top constraint as well as those of the
        // elements below it.
        reanchorFrom(icon);
        updateHorizontalConstraints();
    }
    // The alignment travels inside the attributed string, so a later change of alignment has to
    // build the string again.
    ui::ParagraphStyle paragraph;
    paragraph.alignment = stepHeaderTextAlignment_;
    paragraph.hyphenationFactor = 0.5;
    ui::TextAttributes attributes;
    attributes.paragraphStyle = paragraph;
    titleLabel_->setAttributedText(ui::AttributedString(stepTitle_.value_or(""), attributes));
}

std::shared_ptr<PLQBodyLabel> PLQStepContentView::makeBodyLabel() {
    auto label = PLQBodyLabel::create();
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
    label->setTextAlignment(stepHeaderTextAlignment_);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(label);
    return label;
}

void PLQStepContentView::setStepText(std::optional<std::string> textValue) {
    stepText_ = std::move(textValue);
    setLabelText(textLabel_, text, stepText_);
}

void PLQStepContentView::setStepDetailText(std::optional<std::string> detailValue) {
    stepDetailText_ = std::move(detailValue);
    setLabelText(detailTextLabel_, detail, stepDetailText_);
}

void PLQStepContentView::setLabelText(std::shared_ptr<PLQBodyLabel>& label, int element,
                                      const std::optional<std::string>& value) {
    // No value removes the label, while an empty string keeps it in place without text. `label`
    // refers to the member itself, so emptying it here is what `elementView` and the anchoring
    // then see.
    if (!value) {
        if (label) {
            removeElement(element, std::exchange(label, nullptr));
            reanchorFrom(element);
        }
        return;
    }
    // Has to be read before the new text goes in, or the comparison further down could not notice
    // a change.
    bool wasShown = hasText(label);
    bool created = !label;
    if (created) {
        label = makeBodyLabel();
    }
    // The text goes in first: what is anchored below it depends on whether it is empty.
    label->setText(value);
    // `reanchorFrom` begins below `element`, so a new label's own top constraint is made here.
    if (created) {
        pending_.replace(topConstraints_[std::size_t(element)], topConstraintFor(element));
    }
    // Going from "" to "Hi" moves the body from the title to this label, so the anchors are
    // renewed. Going from "Hi" to "Hello" changes no anchor and leaves the constraints alone.
    if (created || wasShown != hasText(label)) {
        reanchorFrom(element);
    }
    if (created) {
        updateHorizontalConstraints();
    }
}

// The caller has already emptied the member and re-anchors the rest afterwards; until it does,
// lower elements may still be tied to the removed view.
void PLQStepContentView::removeElement(int element, std::shared_ptr<ui::View> view) {
    pending_.withdraw(topConstraints_[std::size_t(element)]);
    topConstraints_[std::size_t(element)] = nullptr;
    // Its horizontal constraints leave with it.
    std::erase_if(horizontalConstraints_, [&](const ui::LayoutConstraintPtr& c) {
        bool mine = c->firstItem().get() == view.get() || c->secondItem().get() == view.get();
        if (mine) {
            pending_.withdraw(c);
        }
        return mine;
    });
    if (view) {
        view->removeFromSuperview();
    }
    changed();
}

void PLQStepContentView::setStepHeaderTextAlignment(ui::TextAlignment alignment) {
    stepHeaderTextAlignment_ = alignment;
    for (const auto& label :
         std::initializer_list<std::shared_ptr<ui::Label>>{titleLabel_, detailTextLabel_, textLabel_}) {
        if (label) {
            label->setTextAlignment(alignment);
        }
    }
    // The check matters: `setStepTitle` makes a label when there is none, so calling it unasked
    // would add an empty title.
    if (titleLabel_) {
        setStepTitle(stepTitle_);
    }
}

void PLQStepContentView::setBodyItems(std::optional<std::vector<std::shared_ptr<PLQBodyItem>>> items) {
    bodyItems_ = std::move(items);
    if (!bodyItems_) {
        return;
    }
    if (!bodyContainerView_) {
        bodyContainerView_ = PLQBodyContainerView::initWithBodyItems(
            *bodyItems_, bodyTextAlignment_, std::static_pointer_cast<PLQStepContentView>(shared_from_this()));
        bodyContainerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(bodyContainerView_);
        // The body is the last element, so only its own top constraint and the bottom edge need
        // renewing. `bodyItems_` is already stored, and the spacing under the title is picked from
        // it.
        pending_.replace(topConstraints_[body], topConstraintFor(body));
        updateBottomConstraint();
        // Placed at once, not only at the owner's next margin update.
        updateHorizontalConstraints();
        changed();
    } else {
        bodyContainerView_->setBodyItems(*bodyItems_);
    }
}

void PLQStepContentView::setBuildsInBodyItems(bool buildsIn) {
    buildsInBodyItems_ = buildsIn;
    if (bodyContainerView_) {
        bodyContainerView_->setBuildsInBodyItems(buildsIn);
    }
}

void PLQStepContentView::setUseExtendedPadding(bool use) {
    useExtendedPadding_ = use;
    // The padding is a constant inside each horizontal constraint, so a new value takes effect
    // only once those are rebuilt.
    leftRightPadding_ = use ? PLQStepContainerExtendedLeftRightPaddingForWindow(shared_from_this())
                            : PLQStepContainerLeftRightPaddingForWindow(shared_from_this());
    updateHorizontalConstraints();
}

std::shared_ptr<PLQCompletionCheckmarkView> PLQStepContentView::completionCheckmarkView() {
    if (checkmarkView_) {
        return checkmarkView_;
    }
    checkmarkView_ = PLQCompletionCheckmarkView::createWithDefaultDimension();
    addSubview(checkmarkView_);
    // An empty icon keeps the 80-point slot that the checkmark covers.
    setTitleIconImage(ui::GraphicsImageRenderer({0, 0}).image({}));
    // A hidden view still takes part in layout, so the title below keeps its distance while only
    // the checkmark is seen.
    iconImageView_->setHidden(true);
    updateHorizontalConstraints();
    // Tied to the icon view on position and size, the checkmark follows it whether the icon is
    // centred or at the leading edge. The icon view must therefore exist before this point.
    pending_.replace(checkmarkConstraints_,
                     {checkmarkView_->leadingAnchor().constraintEqualTo(iconImageView_->leadingAnchor()),
                      checkmarkView_->centerYAnchor().constraintEqualTo(iconImageView_->centerYAnchor()),
                      checkmarkView_->widthAnchor().constraintEqualTo(iconImageView_->widthAnchor()),
                      checkmarkView_->heightAnchor().constraintEqualTo(iconImageView_->heightAnchor())});
    changed();
    return checkmarkView_;
}

// --- Anchoring

ui::LayoutConstraintPtr PLQStepContentView::topConstraintFor(int element) {
    // Builds the constraint without scheduling it; callers put it in `pending_`. The element's
    // view must exist, because it is dereferenced for every case handled below.
    auto self = shared_from_this();
    auto view = elementView(element);
    double firstItem = PLQStepContainerFirstItemTopPaddingForWindow(self);
    double titleToBody = PLQStepContainerTitleToBodyTopPaddingForWindow(self);
    auto below = [&](const std::shared_ptr<ui::View>& anchor, double constant) {
        return view->topAnchor().constraintEqualTo(anchor->bottomAnchor(), constant);
    };
    // The anchors shared by every element after the title: icon, top image, the view's own top.
    auto aboveTitle = [&]() -> ui::LayoutConstraintPtr {
        // The nearest element above wins. With an icon and a top image but no title, text sits 20
        // below the icon; without the icon it sits `firstItem` below the image.
        if (iconImageView_) {
            return below(iconImageView_, 20);
        }
        if (topContentImageView_) {
            return below(topContentImageView_, firstItem);
        }
        return view->topAnchor().constraintEqualTo(topAnchor(), firstItem);
    };
    switch (element) {
    case icon:
        return topContentImageView_ ? below(topContentImageView_, 15)
                                    : view->topAnchor().constraintEqualTo(topAnchor(), 15);
    case title:
        if (iconImageView_) {
            return below(iconImageView_, 15);
        }
        return topContentImageView_ ? below(topContentImageView_, 15)
                                    : view->topAnchor().constraintEqualTo(topAnchor(), 15);
    case text:
        return titleLabel_ ? below(titleLabel_, titleToBody) : aboveTitle();
    case detail:
        // Here the text label's existence decides, not its content, which is why making or
        // removing that label always re-anchors the detail label.
        if (textLabel_) {
            return below(textLabel_, PLQBodyToBodyPaddingStandard);
        }
        return titleLabel_ ? below(titleLabel_, titleToBody) : aboveTitle();
    case body: {
        // Looks upwards for the nearest label with text: with text "A" and detail "", the body
        // hangs below the text label.
        if (hasText(detailTextLabel_)) {
            return below(detailTextLabel_, PLQBodyToBodyPaddingStandard);
        }
        if (hasText(textLabel_)) {
            return below(textLabel_, PLQBodyToBodyPaddingStandard);
        }
        if (titleLabel_) {
            // The first item's style sets the gap for the whole body; no items or an empty list
            // count as the text style.
            auto style =
                bodyItems_ && !bodyItems_->empty() ? bodyItems_->front()->bodyItemStyle : PLQBodyItemStyle::text;
            double spacing = style == PLQBodyItemStyle::tag    ? 15
                             : style == PLQBodyItemStyle::text ? titleToBody
                                                               : PLQStepContainerTitleToBulletTopPaddingForWindow(self);
            return below(titleLabel_, spacing);
        }
        return aboveTitle();
    }
    default:
        return nullptr;
    }
}

void PLQStepContentView::reanchorFrom(int element) {
    // Relies on the element numbers running from top to bottom: starting from `icon` (1) visits 2
    // to 5, title to body.
    for (int e = element + 1; e <= body; ++e) {
        if (elementView(e)) {
            pending_.replace(topConstraints_[std::size_t(e)], topConstraintFor(e));
        }
    }
    updateBottomConstraint();
    changed();
}

void PLQStepContentView::updateBottomConstraint() {
    // Searches from the bottom up with the same text test as the body's anchor, so an empty label
    // adds nothing to the height.
    std::shared_ptr<ui::View> lowest;
    if (bodyContainerView_) {
        lowest = bodyContainerView_;
    } else if (hasText(detailTextLabel_)) {
        lowest = detailTextLabel_;
    } else if (hasText(textLabel_)) {
        lowest = textLabel_;
    } else if (titleLabel_) {
        lowest = titleLabel_;
    } else if (iconImageView_) {
        lowest = iconImageView_;
    }
    // The zero height and the tie to the lowest element share one slot, so one always takes the
    // other's place and they never hold together.
    pending_.replace(bottomConstraint_, lowest ? bottomAnchor().constraintEqualTo(lowest->bottomAnchor())
                                               : heightAnchor().constraintEqualToConstant(0));
    changed();
}

void PLQStepContentView::updateHorizontalConstraints() {
    std::vector<ui::LayoutConstraintPtr> constraints;
    for (const auto& label :
         std::initializer_list<std::shared_ptr<ui::View>>{textLabel_, titleLabel_, detailTextLabel_}) {
        if (!label) {
            continue;
        }
        // The padding is negated at the trailing edge because the offset runs towards it: a
        // padding of 20 places the label from 20 to width − 20.
        auto leading = label->leadingAnchor().constraintEqualTo(leadingAnchor(), leftRightPadding_);
        if (label == titleLabel_) {
            // One below the required priority of 1000, so in a conflict the title's leading edge
            // gives way.
            leading->setPriority(999);
        }
        constraints.push_back(leading);
        constraints.push_back(label->trailingAnchor().constraintEqualTo(trailingAnchor(), -leftRightPadding_));
    }
    if (bodyContainerView_) {
        // Left and right anchors do not swap sides in a right-to-left layout, unlike the leading
        // and trailing ones used for the labels.
        constraints.push_back(bodyContainerView_->leftAnchor().constraintEqualTo(leftAnchor(), leftRightPadding_));
        constraints.push_back(bodyContainerView_->rightAnchor().constraintEqualTo(rightAnchor(), -leftRightPadding_));
    }
    if (iconImageView_) {
        // Only left alignment puts the icon at the leading edge; any other alignment centres it.
        constraints.push_back(
            stepHeaderTextAlignment_ == ui::TextAlignment::left
                ? iconImageView_->leadingAnchor().constraintEqualTo(leadingAnchor(), leftRightPadding_)
                : iconImageView_->centerXAnchor().constraintEqualTo(centerXAnchor()));
    }
    // The whole set is swapped at once, so constraints made with an earlier padding or alignment
    // do not linger beside the new ones.
    pending_.replace(horizontalConstraints_, std::move(constraints));
    changed();
}

// --- Events

void PLQStepContentView::bodyContainerLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) {
    // The delegate is held weakly; once it is gone the press is dropped.
    if (auto delegate = delegate_.lock()) {
        delegate->stepContentLearnMoreButtonPressed(step);
    }
}

void PLQStepContentView::updateConstraints() {
    // Activated before the base class runs its own update, so that the changes gathered by several
    // setters enter the same pass.
    pending_.activate();
    View::updateConstraints();
}

} // namespace pollaris
