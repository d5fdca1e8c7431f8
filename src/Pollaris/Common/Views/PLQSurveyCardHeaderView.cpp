/*
 * Builds the header of a question card from optional texts and lays it out as one column.
 * initWithTitle stores the inputs, then setupHeaderView creates a view for each part that is
 * present, and setupConstraints chains those views from top to bottom; that order matters because
 * the constraints refer to the views. The title label is made even without a title, since the
 * other parts take their left edge from it. The background depends on the final size, so
 * layoutSubviews draws it again on each pass.
 */
#include "Pollaris/Common/Views/PLQSurveyCardHeaderView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "ui/BezierPath.h"

namespace pollaris {

namespace {

ui::Font cardHeaderFont(ui::TextStyle style, bool bold) {
    // The size passed on comes from the same descriptor, so the font keeps the size of the
    // preferred text style and only the bold trait is set here.
    auto descriptor = ui::FontDescriptor::preferred(style).withSymbolicTraits({.bold = bold});
    return ui::Font::fromDescriptor(descriptor, descriptor.pointSize());
}

std::shared_ptr<ui::Label> cardHeaderLabel(const std::optional<std::string>& text, const ui::Font& font) {
    auto label = ui::Label::create(text);
    // Zero means no limit on lines, so long text wraps and makes the header taller instead of
    // being cut off.
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
    label->setTextAlignment(ui::TextAlignment::natural);
    label->setFont(font);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

} // namespace

ui::Font PLQSurveyCardHeaderView::titleLabelFont() {
    return cardHeaderFont(ui::TextStyle::body, true);
}
ui::Font PLQSurveyCardHeaderView::detailTextLabelFont() {
    return cardHeaderFont(ui::TextStyle::subheadline, false);
}
ui::Font PLQSurveyCardHeaderView::progressLabelFont() {
    return cardHeaderFont(ui::TextStyle::footnote, true);
}
ui::Font PLQSurveyCardHeaderView::selectAllThatApplyFont() {
    return cardHeaderFont(ui::TextStyle::footnote, true);
}

std::shared_ptr<PLQSurveyCardHeaderView> PLQSurveyCardHeaderView::initWithTitle(std::optional<std::string> title) {
    return initWithTitle(std::move(title), std::nullopt, nullptr, std::nullopt, std::nullopt);
}

std::shared_ptr<PLQSurveyCardHeaderView>
PLQSurveyCardHeaderView::initWithTitle(std::optional<std::string> title, std::optional<std::string> detailText,
                                       std::shared_ptr<PLQLearnMoreView> learnMoreView,
                                       std::optional<std::string> progressText, std::optional<std::string> tagText,
                                       bool showBorder, bool hasMultipleChoiceItem) {
    // The set-up runs here and not in a constructor because setupConstraints calls
    // shared_from_this, which needs an owning shared_ptr.
    auto view = std::make_shared<PLQSurveyCardHeaderView>();
    view->title_ = std::move(title);
    view->detailText_ = std::move(detailText);
    view->learnMoreView_ = std::move(learnMoreView);
    view->progressText_ = std::move(progressText);
    view->tagText_ = std::move(tagText);
    view->showBorder_ = showBorder;
    view->hasMultipleChoiceItem_ = hasMultipleChoiceItem;
    view->setBackgroundColor(ui::Color::clear());
    view->setupHeaderView();
    view->setupConstraints();
    return view;
}

bool PLQSurveyCardHeaderView::useLearnMoreLeftAlignmentLayout() const {
    return learnMoreView_ && !learnMoreView_->isTextLink();
}

void PLQSurveyCardHeaderView::setupHeaderView() {
    headlineView_ = ui::View::create();
    headlineView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The test is for presence, not content: an empty string still creates a tag and takes up its
    // spacing. The same holds for the progress and detail texts.
    if (tagText_) {
        tagLabel_ = PLQTagLabel::create();
        tagLabel_->setText(tagText_);
        tagLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
        headlineView_->addSubview(tagLabel_);
    }
    if (progressText_) {
        progressLabel_ = cardHeaderLabel(progressText_, progressLabelFont());
        progressLabel_->setTextColor(ui::Color::secondaryLabel());
        headlineView_->addSubview(progressLabel_);
    }
    titleLabel_ = cardHeaderLabel(title_, titleLabelFont());
    titleLabel_->setTextColor(ui::Color::label());
    headlineView_->addSubview(titleLabel_);
    if (detailText_) {
        detailTextLabel_ = cardHeaderLabel(detailText_, detailTextLabelFont());
        headlineView_->addSubview(detailTextLabel_);
    }
    if (learnMoreView_) {
        learnMoreView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        headlineView_->addSubview(learnMoreView_);
    }
    if (hasMultipleChoiceItem_) {
        selectAllLabel_ = cardHeaderLabel(PLQLocalizedString("AX_SELECT_ALL_THAT_APPLY"), selectAllThatApplyFont());
        selectAllLabel_->setTextColor(ui::Color::secondaryLabel());
        headlineView_->addSubview(selectAllLabel_);
    }
    addSubview(headlineView_);
}

void PLQSurveyCardHeaderView::setupLearnMoreViewConstraints() {
    // Clearing the earlier set first lets this method run again without leaving two sets active.
    ui::LayoutConstraint::deactivate(learnMoreConstraints_);
    learnMoreConstraints_.clear();
    if (!learnMoreView_ || learnMoreView_->isTextLink()) {
        return;
    }
    // Applies to the control beside the texts: its top lines up with the title, it sits one margin
    // in from the right edge, and equal width and height keep it square.
    learnMoreConstraints_ = {
        titleLabel_ ? learnMoreView_->topAnchor().constraintEqualTo(titleLabel_->topAnchor())
                    : learnMoreView_->topAnchor().constraintEqualTo(headlineView_->topAnchor(), PLQSurveyItemMargin),
        learnMoreView_->trailingAnchor().constraintEqualTo(headlineView_->trailingAnchor(), -PLQSurveyItemMargin),
        learnMoreView_->widthAnchor().constraintEqualTo(learnMoreView_->heightAnchor())};
    ui::LayoutConstraint::activate(learnMoreConstraints_);
}

void PLQSurveyCardHeaderView::setupConstraints() {
    const double m = PLQSurveyItemMargin;
    const double cardMargin = PLQCardLeftRightMarginForWindow(shared_from_this());
    // The right limit for the progress, title and detail texts. With a control at the side they
    // end one margin before it, so they cannot run beneath it; otherwise they end one margin
    // before the headline's edge.
    auto textTrailing =
        useLearnMoreLeftAlignmentLayout() ? learnMoreView_->leadingAnchor() : headlineView_->trailingAnchor();
    std::vector<ui::LayoutConstraintPtr> c;
    auto previousBottom = topAnchor();
    if (progressLabel_) {
        c.push_back(progressLabel_->topAnchor().constraintEqualTo(topAnchor(), m));
        c.push_back(progressLabel_->leadingAnchor().constraintEqualTo(titleLabel_->leadingAnchor()));
        c.push_back(progressLabel_->trailingAnchor().constraintEqualTo(textTrailing, -m));
        previousBottom = progressLabel_->bottomAnchor();
    }
    if (tagLabel_) {
        c.push_back(progressLabel_ ? tagLabel_->topAnchor().constraintEqualTo(progressLabel_->bottomAnchor(), 8)
                                   : tagLabel_->topAnchor().constraintEqualTo(topAnchor(), m));
        c.push_back(tagLabel_->leadingAnchor().constraintEqualTo(titleLabel_->leadingAnchor()));
        // An upper bound and not an equality, so a short tag keeps its own width and a long one
        // stops at the margin.
        c.push_back(tagLabel_->trailingAnchor().constraintLessThanOrEqualTo(headlineView_->trailingAnchor(), -m));
        previousBottom = tagLabel_->bottomAnchor();
    }
    // The space above the title depends on what comes before it: 4 under a tag, 6 under progress
    // text alone, or the item margin under the top edge. With both present the column runs
    // progress, 8, tag, 4, title.
    double gap = tagLabel_ ? 4 : progressLabel_ ? 6 : m;
    c.push_back(titleLabel_->topAnchor().constraintEqualTo(previousBottom, gap));
    c.push_back(titleLabel_->leadingAnchor().constraintEqualTo(headlineView_->leadingAnchor(), m));
    c.push_back(titleLabel_->trailingAnchor().constraintEqualTo(textTrailing, -m));
    // Tracks the lowest view so far, so each optional part hangs below whichever one came before
    // it. With a title and a text link but no detail text, the link sits 6 under the title.
    std::shared_ptr<ui::View> last = titleLabel_;
    if (detailTextLabel_) {
        c.push_back(detailTextLabel_->topAnchor().constraintEqualTo(titleLabel_->bottomAnchor(), 6));
        c.push_back(detailTextLabel_->leadingAnchor().constraintEqualTo(titleLabel_->leadingAnchor()));
        c.push_back(detailTextLabel_->trailingAnchor().constraintEqualTo(textTrailing, -m));
        last = detailTextLabel_;
    }
    // Does nothing but clear for a text link, which the next block places in the column instead.
    setupLearnMoreViewConstraints();
    if (learnMoreView_ && learnMoreView_->isTextLink()) {
        learnMoreView_->setLearnMoreButtonFont(ui::Font::preferredFont(ui::TextStyle::subheadline));
        learnMoreView_->setLearnMoreButtonTextAlignment(ui::TextAlignment::left);
        c.push_back(learnMoreView_->topAnchor().constraintEqualTo(last->bottomAnchor(), 6));
        c.push_back(learnMoreView_->leadingAnchor().constraintEqualTo(titleLabel_->leadingAnchor()));
        c.push_back(learnMoreView_->trailingAnchor().constraintEqualTo(headlineView_->trailingAnchor(), -m));
        last = learnMoreView_;
    }
    if (selectAllLabel_) {
        c.push_back(selectAllLabel_->topAnchor().constraintEqualTo(last->bottomAnchor(), 24));
        c.push_back(selectAllLabel_->leadingAnchor().constraintEqualTo(titleLabel_->leadingAnchor()));
        c.push_back(selectAllLabel_->trailingAnchor().constraintEqualTo(titleLabel_->trailingAnchor()));
        last = selectAllLabel_;
    }
    c.push_back(headlineView_->topAnchor().constraintEqualTo(topAnchor()));
    c.push_back(headlineView_->leadingAnchor().constraintEqualTo(leadingAnchor(), cardMargin));
    c.push_back(headlineView_->trailingAnchor().constraintEqualTo(trailingAnchor(), -cardMargin));
    // The bottom edge follows the last view, so the contents set the height of the headline. The
    // space is 6 after the select-all hint and 24 after anything else.
    c.push_back(headlineView_->bottomAnchor().constraintEqualTo(last->bottomAnchor(), selectAllLabel_ ? 6 : 24));
    c.push_back(bottomAnchor().constraintEqualTo(headlineView_->bottomAnchor()));
    ui::LayoutConstraint::activate(c);
}

void PLQSurveyCardHeaderView::layoutSubviews() {
    View::layoutSubviews();
    // Nothing is drawn until setupHeaderView has made the headline.
    if (!headlineView_) {
        return;
    }
    if (backgroundLayer_) {
        // The layer is reused between passes, so its old fill and separator must go or they would
        // pile up with each layout. The loop walks a copy because removing a sublayer changes the
        // list being read.
        for (auto sublayer : std::vector(backgroundLayer_->sublayers())) {
            sublayer->removeFromSuperlayer();
        }
        backgroundLayer_->removeFromSuperlayer();
    } else {
        backgroundLayer_ = ui::ShapeLayer::create();
    }
    const double radius = PLQCardDefaultCornerRadii, b = PLQCardDefaultBorderWidth;
    const unsigned top = ui::RectCorner::topLeft | ui::RectCorner::topRight;
    ui::Rect bounds = headlineView_->bounds();
    backgroundLayer_->setFrame(bounds);
    backgroundLayer_->setPath(ui::BezierPath::roundedRect(bounds, top, {radius, radius}));
    auto fill = ui::ShapeLayer::create();
    fill->setFrame(bounds);
    // The inner corner is smaller by the border width so that the curves run parallel: radius 10
    // with border 1 gives 9. If the border is wider than the radius, the full radius is used to
    // avoid a negative one.
    double inner = radius - b >= 0 ? radius - b : radius;
    // Inset at the left, top and right but not at the bottom, so the border stays open where the
    // header ends. With b = 1, a 300 by 100 box gets a fill at (1, 1) of 298 by 99.
    fill->setPath(
        ui::BezierPath::roundedRect({b, b, bounds.width() - 2 * b, bounds.height() - b}, top, {inner, inner}));
    fill->setFillColor(ui::Color::secondarySystemGroupedBackground());
    backgroundLayer_->addSublayer(fill);
    // A header without a title gets no line. The line is half a unit thick and starts one unit
    // above the bottom, so at height 100 it covers 99 to 99.5.
    if (titleLabel_->text()) {
        auto separator = ui::ShapeLayer::create();
        separator->setFrame(bounds);
        separator->setPath(ui::BezierPath::rect({0, bounds.height() - 1, bounds.width(), 0.5}));
        separator->setFillColor(ui::Color::separator());
        backgroundLayer_->addSublayer(separator);
    }
    // This colour shows only in the strip that the inner fill leaves uncovered, which makes it the
    // border; clear leaves the strip see-through.
    backgroundLayer_->setFillColor(showBorder_ ? ui::Color::separator() : ui::Color::clear());
    // Index 0 puts the background behind the layers of the labels; placed later, it would cover
    // the texts.
    headlineView_->layer()->insertSublayer(backgroundLayer_, 0);
}

} // namespace pollaris
