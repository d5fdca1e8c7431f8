/*
 * Builds the learn-more control, a wrapping text link or a disclosure button, and reports a press
 * to a delegate together with the step. A link measures and places its own title, so that its
 * height follows the number of wrapped lines; any other button keeps the platform's sizing. The
 * view pins its edges to the button, so the button's size becomes the view's. Factories create the
 * view with its step first and install the button second, because the installation needs a view
 * that is already shared.
 */
#include "Pollaris/Common/Views/PLQLearnMoreView.h"

#include "Pollaris/Common/Model/PLQInstructionStep.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "foundation/Exception.h"

#include <algorithm>
#include <limits>

namespace pollaris {

// --- PLQLearnMoreButton

std::shared_ptr<PLQLearnMoreButton>
PLQLearnMoreButton::learnMoreCustomButtonWithText(const std::optional<std::string>& text) {
    auto button = std::make_shared<PLQLearnMoreButton>(ui::ButtonType::custom);
    // This flag alone keeps the title colour tied to the tint; the wrapping code asks isLink,
    // which also wants a title that is not empty.
    button->textLink_ = true;
    button->setTitle(text, ui::ControlState::normal);
    button->setTitleColor(button->tintColor(), ui::ControlState::normal);
    button->titleLabel()->setNumberOfLines(0);
    button->titleLabel()->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
    // Not zero: a zero inset would let the platform put its own default padding back.
    double tiny = std::numeric_limits<double>::min();
    button->setContentEdgeInsets({tiny, tiny, tiny, tiny});
    return button;
}

std::shared_ptr<PLQLearnMoreButton> PLQLearnMoreButton::learnMoreDetailDisclosureButton() {
    return std::make_shared<PLQLearnMoreButton>(ui::ButtonType::detailDisclosure);
}

std::shared_ptr<PLQLearnMoreButton> PLQLearnMoreButton::buttonWithType(ui::ButtonType) {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

bool PLQLearnMoreButton::isLink() const {
    auto title = currentTitle();
    return textLink_ && title && !title->empty();
}

std::optional<ui::Size> PLQLearnMoreButton::intrinsicContentSizeAtWidth(double width) const {
    if (!isLink()) {
        return std::nullopt;
    }
    const ui::EdgeInsets& insets = contentEdgeInsets();
    // A width of zero or less means that none is known yet, and 0 is passed on to the label.
    // Otherwise at least 1 is left, so a narrow width is not mistaken for that case: with insets
    // of 10 on both sides, 100 measures at 80 and 15 measures at 1.
    double available = width > 0 ? std::max(1.0, width - insets.left - insets.right) : 0;
    auto fitted = titleLabel()->intrinsicContentSizeAtWidth(available).value_or(titleLabel()->intrinsicContentSize());
    return ui::Size{fitted.width + insets.left + insets.right, fitted.height + insets.top + insets.bottom};
}

ui::Size PLQLearnMoreButton::intrinsicContentSize() const {
    if (!isLink()) {
        return Button::intrinsicContentSize();
    }
    // The value is present here, since the measurement returns none only when isLink is false.
    return *intrinsicContentSizeAtWidth(bounds().width());
}

void PLQLearnMoreButton::boundsDidChange(const ui::Rect& oldBounds) {
    Button::boundsDidChange(oldBounds);
    // Wrapping depends on the width alone. Reacting to a new height as well would ask for another
    // measurement each time the measured height is applied.
    if (isLink() && oldBounds.width() != bounds().width()) {
        invalidateIntrinsicContentSize();
    }
}

void PLQLearnMoreButton::layoutSubviews() {
    // The platform's pass runs first because it also places the title, and the frame set below has
    // to be the last one.
    Button::layoutSubviews();
    if (!isLink()) {
        return;
    }
    // The platform's pass places one line; a wrapped title gets the height of its lines.
    ui::Rect area = bounds().inset(contentEdgeInsets());
    // Measured in the same way as the intrinsic size, so the title's frame agrees with the height
    // the button asked for.
    auto fitted = titleLabel()
                      ->intrinsicContentSizeAtWidth(std::max(1.0, area.width()))
                      .value_or(titleLabel()->intrinsicContentSize());
    double width = std::min(fitted.width, area.width());
    // The left edge serves left, leading and any other alignment not handled below. In an area
    // from 0 to 100, a title 60 wide starts at 0, at 40 when right-aligned and at 20 when centred.
    double x = area.minX();
    auto alignment = contentHorizontalAlignment();
    if (alignment == ui::ControlContentHorizontalAlignment::fill) {
        width = area.width();
    } else if (alignment == ui::ControlContentHorizontalAlignment::right ||
               alignment == ui::ControlContentHorizontalAlignment::trailing) {
        x = area.maxX() - width;
    } else if (alignment == ui::ControlContentHorizontalAlignment::center) {
        x = area.minX() + (area.width() - width) / 2;
    }
    titleLabel()->setFrame({x, area.minY() + (area.height() - fitted.height) / 2, width, fitted.height});
}

void PLQLearnMoreButton::tintColorDidChange() {
    Button::tintColorDidChange();
    // Tests the flag and not isLink, so a link whose title is still empty also takes the new
    // colour.
    if (textLink_) {
        setTitleColor(tintColor(), ui::ControlState::normal);
    }
}

// --- PLQLearnMoreView

std::shared_ptr<PLQLearnMoreView> PLQLearnMoreView::create() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

std::shared_ptr<PLQLearnMoreView>
PLQLearnMoreView::initWithLearnMoreStep(std::shared_ptr<PLQLearnMoreInstructionStep> learnMoreInstructionStep) {
    auto view = std::make_shared<PLQLearnMoreView>();
    view->step_ = std::move(learnMoreInstructionStep);
    return view;
}

std::shared_ptr<PLQLearnMoreView>
PLQLearnMoreView::learnMoreViewWithItem(const std::shared_ptr<PLQLearnMoreItem>& item) {
    // A null item is accepted and gives a disclosure button with a null step.
    std::shared_ptr<PLQLearnMoreInstructionStep> step = item ? item->learnMoreInstructionStep : nullptr;
    // The text only has to be present: an empty one still makes a custom button, which isTextLink
    // then reports as no link.
    if (item && item->text) {
        return learnMoreCustomButtonViewWithText(item->text, std::move(step));
    }
    return learnMoreDetailDisclosureButtonViewWithLearnMoreInstructionStep(std::move(step));
}

std::shared_ptr<PLQLearnMoreView>
PLQLearnMoreView::learnMoreCustomButtonViewWithText(const std::optional<std::string>& text,
                                                    std::shared_ptr<PLQLearnMoreInstructionStep> step) {
    auto view = initWithLearnMoreStep(std::move(step));
    view->setLearnMoreButton(PLQLearnMoreButton::learnMoreCustomButtonWithText(text));
    return view;
}

std::shared_ptr<PLQLearnMoreView> PLQLearnMoreView::learnMoreDetailDisclosureButtonViewWithLearnMoreInstructionStep(
    std::shared_ptr<PLQLearnMoreInstructionStep> step) {
    auto view = initWithLearnMoreStep(std::move(step));
    view->setLearnMoreButton(PLQLearnMoreButton::learnMoreDetailDisclosureButton());
    return view;
}

void PLQLearnMoreView::setLearnMoreButton(const std::shared_ptr<PLQLearnMoreButton>& button) {
    // A second button would be pinned to the same edges as the first, so the first one stays.
    if (learnMoreButton_ || !button) {
        return;
    }
    learnMoreButton_ = button;
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(button);
    // The view owns the button and the button holds the action, so a strong capture would keep all
    // of them alive in a cycle.
    std::weak_ptr<PLQLearnMoreView> weak = std::static_pointer_cast<PLQLearnMoreView>(shared_from_this());
    button->addTarget(shared_from_this(),
                      ui::Action("presentLearnMoreViewController",
                                 [weak] {
                                     if (auto self = weak.lock()) {
                                         self->presentLearnMoreViewController();
                                     }
                                 }),
                      ui::ControlEvents::touchUpInside);
    ui::LayoutConstraint::activate({topAnchor().constraintEqualTo(button->topAnchor()),
                                    leftAnchor().constraintEqualTo(button->leftAnchor()),
                                    rightAnchor().constraintEqualTo(button->rightAnchor()),
                                    bottomAnchor().constraintEqualTo(button->bottomAnchor())});
    // A link wraps instead: at the required level its one-line width would overrule the width it is given.
    if (button->buttonType() != ui::ButtonType::custom) {
        button->setContentCompressionResistancePriority(ui::LayoutPriority::required, ui::LayoutAxis::horizontal);
    }
}

void PLQLearnMoreView::setLearnMoreButtonFont(const ui::Font& font) {
    if (learnMoreButton_) {
        // The font goes straight to the title label, past the button, so the button is told to
        // measure and lay out again.
        learnMoreButton_->titleLabel()->setFont(font);
        learnMoreButton_->invalidateIntrinsicContentSize();
        learnMoreButton_->setNeedsLayout();
    }
}

void PLQLearnMoreView::setLearnMoreButtonTextAlignment(ui::TextAlignment alignment) {
    if (!learnMoreButton_) {
        return;
    }
    if (alignment == ui::TextAlignment::left) {
        learnMoreButton_->setContentHorizontalAlignment(ui::ControlContentHorizontalAlignment::left);
    } else {
        learnMoreButton_->titleLabel()->setTextAlignment(alignment);
    }
}

bool PLQLearnMoreView::isTextLink() const {
    if (!learnMoreButton_) {
        return false;
    }
    const auto& text = learnMoreButton_->titleLabel()->text();
    return text && !text->empty();
}

void PLQLearnMoreView::presentLearnMoreViewController() {
    // Without a living delegate a press does nothing. The step is passed as it is, null included.
    if (auto delegate = delegate_.lock()) {
        delegate->learnMoreButtonPressedWithStep(step_);
    }
}

} // namespace pollaris
