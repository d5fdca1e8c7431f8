/*
 * Builds a header from an icon, a caption, an instruction text and a learn-more button, stacked by
 * constraints that are made once. Later changes of text, image, width or margins create no
 * constraints; they lead to updateConstraintConstantsForWindow, which finds out which parts are
 * present, switches rules on or off and takes distances from the window's metrics. A part counts
 * as present by its content: an image, a non-empty text or, for the button, an alpha above zero.
 * create() has to build the four parts before setUpConstraints, and the update does nothing until
 * that has run.
 */
#include "Pollaris/Common/Views/PLQStepHeaderView.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Model/PLQViewHelpers.h"

#include <algorithm>

namespace pollaris {

namespace {

// Uses a multiplier of 1 and sets the priority while the constraint is still inactive;
// setUpConstraints activates the whole set at its end. The priority decides which rule gives way
// when two conflict.
ui::LayoutConstraintPtr stepHeaderConstraint(const std::shared_ptr<ui::View>& item1, ui::LayoutAttribute attribute1,
                                             ui::LayoutRelation relation, const std::shared_ptr<ui::View>& item2,
                                             ui::LayoutAttribute attribute2, double constant,
                                             ui::LayoutPriority priority = ui::LayoutPriority::required) {
    auto constraint = ui::LayoutConstraint::create(item1, attribute1, relation, item2, attribute2, 1, constant);
    constraint->setPriority(priority);
    return constraint;
}

// The update pass calls this for both labels whenever it runs, so a priority already in place is
// not written again.
void setStepHeaderHugging(ui::View& view, float priority) {
    if (float(view.contentHuggingPriority(ui::LayoutAxis::vertical)) != priority) {
        view.setContentHuggingPriority(priority, ui::LayoutAxis::vertical);
    }
}

void setStepHeaderPreferredWidth(ui::Label& label, double width) {
    if (label.preferredMaxLayoutWidth() != width) {
        label.setPreferredMaxLayoutWidth(width);
    }
}

// A text that was not set and an empty one both count as absent, so setting an empty string also
// takes away the label's spacing.
bool stepHeaderHasText(const ui::Label& label) {
    auto text = label.text();
    return text && !text->empty();
}

} // namespace

std::shared_ptr<PLQStepHeaderView> PLQStepHeaderView::create(const ui::Rect& frame) {
    auto view = std::make_shared<PLQStepHeaderView>(frame);

    view->iconImageView_ = ui::ImageView::create();
    view->iconImageView_->setContentMode(ui::ContentMode::scaleAspectFit);
    view->addSubview(view->iconImageView_);

    view->captionLabel_ = PLQHeadlineLabel::create();
    view->captionLabel_->setNumberOfLines(0);
    view->captionLabel_->setTextAlignment(ui::TextAlignment::natural);
    view->addSubview(view->captionLabel_);

    auto button = PLQTextButton::create();
    button->setContentHorizontalAlignment(ui::ControlContentHorizontalAlignment::leading);
    button->setContentEdgeInsets({10, 0, 10, 10});
    button->setTitle(std::nullopt, ui::ControlState::normal);
    // The header owns the button and the button holds this action, so a shared pointer captured
    // here would form a cycle and keep the header alive.
    std::weak_ptr<PLQStepHeaderView> weak = view;
    button->addTarget(view, ui::Action("learnMoreAction:", [weak](const fnd::Id& sender) {
                          if (auto header = weak.lock()) {
                              header->learnMoreAction(sender);
                          }
                      }),
                      ui::ControlEvents::touchUpInside);
    button->setExclusiveTouch(true);
    button->titleLabel()->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
    button->titleLabel()->setTextAlignment(ui::TextAlignment::natural);
    button->setContentHuggingPriority(1000, ui::LayoutAxis::vertical);
    button->setContentCompressionResistancePriority(1000, ui::LayoutAxis::vertical);
    view->learnMoreButton_ = button;
    view->addSubview(button);

    view->instructionLabel_ = PLQSubheadlineLabel::create();
    view->instructionLabel_->setNumberOfLines(0);
    view->instructionLabel_->setTextAlignment(ui::TextAlignment::natural);
    view->addSubview(view->instructionLabel_);

    // Gives the button its hidden state, with no title and alpha 0. The constraints do not exist
    // yet, so the update that this call ends with returns at its first check.
    view->setLearnMoreButtonItem(nullptr);
    view->setUpConstraints();
    // setUpConstraints has just activated rules meant for different contents side by side; the
    // first update pass keeps those that fit the parts present.
    view->setNeedsUpdateConstraints();
    return view;
}

void PLQStepHeaderView::setUpConstraints() {
    using A = ui::LayoutAttribute;
    using R = ui::LayoutRelation;
    auto self = shared_from_this();
    std::vector<std::shared_ptr<ui::View>> parts{iconImageView_, captionLabel_, learnMoreButton_, instructionLabel_};
    for (const auto& part : parts) {
        part->setContentHuggingPriority(50, ui::LayoutAxis::horizontal);
    }
    PLQEnableAutoLayoutForViews(parts);

    std::vector<ui::LayoutConstraintPtr> constraints;
    // The header asks for far more width than it can get, at a priority low enough that a stronger
    // rule from its surroundings settles the real width.
    auto width = widthAnchor().constraintEqualToConstant(10000);
    width->setPriority(249);
    constraints.push_back(width);

    // This distance and most of those below are starting values, replaced by metrics in the first
    // update pass.
    topToIconConstraint_ = iconImageView_->topAnchor().constraintEqualTo(topAnchor(), 40);
    constraints.push_back(topToIconConstraint_);
    constraints.push_back(iconImageView_->widthAnchor().constraintEqualTo(iconImageView_->heightAnchor()));
    constraints.push_back(iconImageView_->leftAnchor().constraintEqualTo(leftAnchor()));
    // The same 60 is used by the update pass when it computes how far below the icon the caption's
    // baseline lies, so the two have to change together.
    constraints.push_back(iconImageView_->widthAnchor().constraintLessThanOrEqualToConstant(60));

    // Caption, instruction and button form a chain from baseline to baseline. Both links stay
    // active when a text is empty, because the empty part still passes the position on to the one
    // below it.
    captionToInstructionConstraint_ =
        instructionLabel_->firstBaselineAnchor().constraintEqualTo(captionLabel_->lastBaselineAnchor(), 36);
    instructionToLearnMoreConstraint_ =
        learnMoreButton_->firstBaselineAnchor().constraintEqualTo(instructionLabel_->lastBaselineAnchor(), 30);
    // These two are alternatives for where the chain starts: the baseline rule serves a header
    // with an icon or a caption, the top rule one with neither.
    illustrationToCaptionBaselineConstraint_ =
        stepHeaderConstraint(captionLabel_, A::firstBaseline, R::equal, self, A::top, 44, 999);
    illustrationToCaptionTopConstraint_ = stepHeaderConstraint(captionLabel_, A::top, R::equal, self, A::top, 0, 999);
    learnMoreToStepViewConstraint_ =
        stepHeaderConstraint(self, A::bottom, R::equal, learnMoreButton_, A::lastBaseline, 44, 999);
    // The update pass switches this rule on and off but does not change its constant, so 44 stays
    // the distance below a caption that ends the header.
    captionMinimumBottomSpacingConstraint_ =
        stepHeaderConstraint(self, A::bottom, R::equal, captionLabel_, A::lastBaseline, 44, 749);
    instructionMinimumBottomSpacingConstraint_ =
        stepHeaderConstraint(self, A::bottom, R::equal, instructionLabel_, A::lastBaseline, 44, 748);
    constraints.insert(constraints.end(),
                       {captionToInstructionConstraint_, instructionToLearnMoreConstraint_,
                        illustrationToCaptionBaselineConstraint_, illustrationToCaptionTopConstraint_,
                        learnMoreToStepViewConstraint_, captionMinimumBottomSpacingConstraint_,
                        instructionMinimumBottomSpacingConstraint_});

    for (const auto& label : std::vector<std::shared_ptr<ui::View>>{captionLabel_, instructionLabel_, learnMoreButton_}) {
        constraints.push_back(stepHeaderConstraint(label, A::left, R::equal, self, A::leftMargin, 0));
        constraints.push_back(stepHeaderConstraint(label, A::right, R::equal, self, A::rightMargin, 0));
    }
    for (const auto& part : parts) {
        // The bottom limit may yield while the top limit is required. At 750 it is weaker than the
        // zero height at 999, so parts that resist compression, such as the button, cannot hold an
        // empty header open.
        constraints.push_back(stepHeaderConstraint(part, A::bottom, R::lessThanOrEqual, self, A::bottom, 0, 750));
        constraints.push_back(stepHeaderConstraint(part, A::top, R::greaterThanOrEqual, self, A::top, 0));
    }
    headerZeroHeightConstraint_ = heightAnchor().constraintEqualToConstant(0);
    headerZeroHeightConstraint_->setPriority(999);
    constraints.push_back(headerZeroHeightConstraint_);
    ui::LayoutConstraint::activate(constraints);
}

void PLQStepHeaderView::setLearnMoreButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    learnMoreButtonItem_ = std::move(item);
    auto title = learnMoreButtonItem_ ? learnMoreButtonItem_->title() : std::nullopt;
    learnMoreButton_->setTitle(title, ui::ControlState::normal);
    // Alpha doubles as the record of whether the button is present, so it has to be set before the
    // constraints are updated from it.
    learnMoreButton_->setAlpha(title && !title->empty() ? 1 : 0);
    updateConstraintConstantsForWindow(window());
}

void PLQStepHeaderView::learnMoreAction(const fnd::Id&) {
    if (learnMoreButtonItem_) {
        learnMoreButtonItem_->sendAction(shared_from_this());
    }
}

void PLQStepHeaderView::setHasContentAbove(bool hasContentAbove) {
    hasContentAbove_ = hasContentAbove;
    setNeedsUpdateConstraints();
}

void PLQStepHeaderView::setFrame(const ui::Rect& frame) {
    // The base call comes first because the label width is computed from bounds(), which has to
    // reflect the new frame by then.
    View::setFrame(frame);
    updateCaptionLabelPreferredWidth();
}

void PLQStepHeaderView::setBounds(const ui::Rect& bounds) {
    View::setBounds(bounds);
    updateCaptionLabelPreferredWidth();
}

void PLQStepHeaderView::layoutMarginsDidChange() {
    View::layoutMarginsDidChange();
    updateCaptionLabelPreferredWidth();
}

void PLQStepHeaderView::willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) {
    View::willMoveToWindow(newWindow);
    // The incoming window is passed on, since this runs before the move and window() does not
    // return it yet. It is null when the header is leaving a window.
    updateConstraintConstantsForWindow(newWindow);
    updateCaptionLabelPreferredWidth();
}

void PLQStepHeaderView::updateConstraints() {
    updateConstraintConstantsForWindow(window());
    View::updateConstraints();
}

void PLQStepHeaderView::layoutSubviews() {
    View::layoutSubviews();
    auto margins = layoutMargins();
    // A wrapped title needs a width to wrap at. With bounds of 375, margins of 16 on both sides
    // and a metric of 10, it is 375 - 16 - 16 - 20 = 323.
    setStepHeaderPreferredWidth(*learnMoreButton_->titleLabel(), bounds().width() - margins.left - margins.right -
                                                                     2 * PLQGetMetricForWindow(28, window()));
}

// An icon with an instruction, for example, gives 1 | 4 = 5. Only presence enters the value, so
// replacing one non-empty text by another leaves it unchanged.
int PLQStepHeaderView::presentParts() const {
    return (iconImageView_->image() ? 1 : 0) | (stepHeaderHasText(*captionLabel_) ? 2 : 0) |
           (stepHeaderHasText(*instructionLabel_) ? 4 : 0) | (learnMoreButton_->alpha() > 0 ? 8 : 0);
}

void PLQStepHeaderView::subviewLayoutPropertiesDidChange(ui::View& subview) {
    View::subviewLayoutPropertiesDidChange(subview);
    // Compares with the parts the last update pass worked from, so a change that neither adds nor
    // removes a part asks for no new pass.
    if (topToIconConstraint_ && presentParts() != appliedParts_) {
        setNeedsUpdateConstraints();
    }
}

void PLQStepHeaderView::updateCaptionLabelPreferredWidth() {
    // Called from setFrame while the object is being built, before the labels exist.
    if (!captionLabel_ || !instructionLabel_) {
        return;
    }
    auto margins = layoutMargins();
    // With bounds of 320, margins of 16 and a metric of 10 this gives 320 - 20 - 16 - 16 = 268.
    // Before the header has a size the result would be negative, hence the lower limit of 0.
    double width = std::max(0.0, bounds().width() - 2 * PLQGetMetricForWindow(29, window()) - margins.left -
                                     margins.right);
    // Frame, bounds and margin changes can report the same width more than once; stopping here
    // avoids asking for another constraint pass.
    if (captionLabel_->preferredMaxLayoutWidth() == width && instructionLabel_->preferredMaxLayoutWidth() == width) {
        return;
    }
    setStepHeaderPreferredWidth(*captionLabel_, width);
    setStepHeaderPreferredWidth(*instructionLabel_, width);
    setNeedsUpdateConstraints();
}

void PLQStepHeaderView::updateConstraintConstantsForWindow(const std::shared_ptr<ui::View>& window) {
    if (!topToIconConstraint_) {
        return;
    }
    auto m = [&](int metric) { return PLQGetMetricForWindow(metric, window); };
    // Recorded before anything is changed, so that a report from a subview during this pass finds
    // the parts equal and does not request another.
    appliedParts_ = presentParts();
    const bool image = iconImageView_->image() != nullptr;
    const bool caption = stepHeaderHasText(*captionLabel_);
    const bool instruction = stepHeaderHasText(*instructionLabel_);
    const bool learnMore = learnMoreButton_->alpha() > 0;

    // Content above takes precedence over an icon. Otherwise an icon reserves its full 60 points
    // even if it is drawn smaller: with metrics of 40 and 30 the baseline lies at 40 + 60 + 30 =
    // 130. With neither, a metric of 100 gives 100 - 20 - 44 = 36.
    if (hasContentAbove_) {
        illustrationToCaptionBaselineConstraint_->setConstant(m(16));
    } else if (image) {
        illustrationToCaptionBaselineConstraint_->setConstant(m(36) + 60 + m(37));
    } else {
        illustrationToCaptionBaselineConstraint_->setConstant(m(0) - 20 - 44);
    }
    illustrationToCaptionBaselineConstraint_->setActive(image || caption);
    illustrationToCaptionTopConstraint_->setConstant(0);
    illustrationToCaptionTopConstraint_->setActive(!image && !caption);
    topToIconConstraint_->setConstant(m(36));
    topToIconConstraint_->setActive(image);
    // Without an instruction this gap only separates the caption from the button's link, so it is
    // capped: a metric of 36 becomes 26, while one of 20 stays 20.
    captionToInstructionConstraint_->setConstant(instruction ? m(9) : std::min(m(9), 26.0));
    instructionToLearnMoreConstraint_->setConstant(learnMore ? m(10) : 0);
    learnMoreToStepViewConstraint_->setConstant(m(11));
    // The lowest part present decides how the header ends. Exactly one of four rules is active:
    // below the button, below the instruction, below the icon or caption, or the zero height when
    // there is nothing.
    learnMoreToStepViewConstraint_->setActive(learnMore);
    captionMinimumBottomSpacingConstraint_->setActive((image || caption) && !instruction && !learnMore);
    instructionMinimumBottomSpacingConstraint_->setConstant(m(12));
    instructionMinimumBottomSpacingConstraint_->setActive(instruction && !learnMore);
    headerZeroHeightConstraint_->setActive(!image && !caption && !instruction && !learnMore);

    // The label left at 249 hugs its text less than one at 250, so it is the one that stretches if
    // the header is taller than its content. With a caption and an instruction both stay at 250.
    setStepHeaderHugging(*captionLabel_, (image || caption) && !instruction ? 249 : 250);
    setStepHeaderHugging(*instructionLabel_, instruction && !image && !caption ? 249 : 250);
}

} // namespace pollaris
