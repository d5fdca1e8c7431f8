/*
 * Lays out a step page: a content view with the step's header and body, optional custom content
 * below it, and a navigation footer that either scrolls along or stands over the page. PLQStepView
 * keeps the step's values and passes them to the content view; PLQStepContainerView adds the
 * scroll view and the constraints. Constraints that change later are handed to pending_ and
 * activated in updateConstraints, so a change has to be followed by setNeedsUpdateConstraints.
 * Scrolling, content size notifications and layout passes lead to one routine that shows or hides
 * the footer's background and makes room for the footer.
 */
#include "Pollaris/Common/Views/PLQStepView.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "dispatch/Queue.h"

namespace pollaris {

namespace {
// The page ends on the safe area's bottom, so that its footer stands above a tab bar rather than behind it.
ui::LayoutConstraintPtr scrollViewBottomOnSafeArea(ui::View& scrollView, ui::View& page) {
    return scrollView.bottomAnchor().constraintEqualTo(page.safeAreaLayoutGuide()->bottomAnchor());
}
} // namespace

// The base call comes first, so the new size is in place when observers run. The notification
// names no sender, so a container observing it also reacts to scroll views other than its own.
void ScrollView::setContentSize(ui::Size size) {
    ui::ScrollView::setContentSize(size);
    fnd::NotificationCenter::defaultCenter()->post(std::string(PLQScrollContentChangedNotification));
}

// --- PLQStepView

std::shared_ptr<PLQStepView> PLQStepView::create() {
    auto view = std::make_shared<PLQStepView>();
    // Set-up is a second step because it calls shared_from_this(), which works only once a
    // shared_ptr owns the object and so not in the constructor.
    view->init_PLQStepView();
    return view;
}

void PLQStepView::init_PLQStepView() {
    isNavigationContainerScrollable_ = true;
    stepTopContentImageContentMode_ = ui::ContentMode::scaleAspectFit;
    auto self = std::static_pointer_cast<PLQStepView>(shared_from_this());
    // A content view that is already there is kept, and so is a footer below.
    if (!stepContentView_) {
        stepContentView_ = PLQStepContentView::create();
    }
    stepContentView_->setDelegate(self);
    imageChangedToken_ = fnd::NotificationCenter::defaultCenter()->addObserver(
        self, &PLQStepView::stepContentViewImageChanged, std::string(PLQStepTopContentImageChangedNotification));
    if (!navigationFooterView_) {
        navigationFooterView_ = PLQNavigationContainerView::create();
        navigationFooterView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        if (!isNavigationContainerScrollable_) {
            navigationFooterView_->removeStyling();
        }
    }
}

PLQStepView::~PLQStepView() {
    // The token stands for this class's own registration; the container class keeps a second one
    // and removes it in its own destructor.
    fnd::NotificationCenter::defaultCenter()->removeObserver(imageChangedToken_);
}

void PLQStepView::setStepTopContentImage(std::shared_ptr<ui::Image> image) {
    // The image is only stored here. Where it is shown depends on whether it scrolls with the
    // page, which the container's override decides.
    stepTopContentImage_ = std::move(image);
}

void PLQStepView::setStepTopContentImageContentMode(ui::ContentMode mode) {
    stepTopContentImageContentMode_ = mode;
    // The content view may have no image view yet; the mode stays in the field either way.
    if (const auto& imageView = stepContentView_->topContentImageView()) {
        imageView->setContentMode(mode);
    }
}

void PLQStepView::setAuxiliaryImage(std::shared_ptr<ui::Image> image) {
    auxiliaryImage_ = std::move(image);
}

void PLQStepView::setStepTitle(std::optional<std::string> title) {
    // The value is copied into the field before it is moved on, so the getter side of this class
    // keeps its own copy. The setters below that take a text, image or list follow the same order.
    stepTitle_ = title;
    stepContentView_->setStepTitle(std::move(title));
}

void PLQStepView::setStepText(std::optional<std::string> text) {
    stepText_ = text;
    stepContentView_->setStepText(std::move(text));
}

void PLQStepView::setStepDetailText(std::optional<std::string> text) {
    stepDetailText_ = text;
    stepContentView_->setStepDetailText(std::move(text));
}

void PLQStepView::setStepHeaderTextAlignment(ui::TextAlignment alignment) {
    stepHeaderTextAlignment_ = alignment;
    stepContentView_->setStepHeaderTextAlignment(alignment);
}

void PLQStepView::setBodyTextAlignment(ui::TextAlignment alignment) {
    bodyTextAlignment_ = alignment;
    stepContentView_->setBodyTextAlignment(alignment);
}

void PLQStepView::setTitleIconImage(std::shared_ptr<ui::Image> image) {
    titleIconImage_ = image;
    stepContentView_->setTitleIconImage(std::move(image));
}

void PLQStepView::setBodyItems(std::optional<std::vector<std::shared_ptr<PLQBodyItem>>> items) {
    bodyItems_ = items;
    stepContentView_->setBodyItems(std::move(items));
}

void PLQStepView::setBuildInBodyItems(bool buildIn) {
    buildInBodyItems_ = buildIn;
    stepContentView_->setBuildsInBodyItems(buildIn);
}

void PLQStepView::setUseExtendedPadding(bool use) {
    useExtendedPadding_ = use;
    stepContentView_->setUseExtendedPadding(use);
}

std::shared_ptr<ui::Image> PLQStepView::topContentAndAuxiliaryImage() const {
    return PLQComposeTopContentImage(stepTopContentImage_, auxiliaryImage_);
}

void PLQStepView::pinNavigationContainerToBottom() {
    // The flag has to change before the placement, which reads it to choose the footer's parent.
    isNavigationContainerScrollable_ = false;
    placeNavigationContainerView();
}

void PLQStepView::stepContentLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) {
    // The delegate is held weakly, so a press that arrives after it is gone is dropped.
    if (auto delegate = delegate_.lock()) {
        delegate->stepViewLearnMoreButtonPressed(step);
    }
}

// --- PLQStepContainerView

std::shared_ptr<PLQStepContainerView> PLQStepContainerView::create() {
    auto view = std::make_shared<PLQStepContainerView>();
    view->init_PLQStepContainerView();
    return view;
}

void PLQStepContainerView::init_PLQStepContainerView() {
    // The base set-up has to run first: it creates the content view and the footer that are placed
    // below, and it sets the scrollable flag to true, which this method then turns off.
    init_PLQStepView();
    auto self = std::static_pointer_cast<PLQStepContainerView>(shared_from_this());
    customContentLeftRightPadding_ = PLQStepContainerLeftRightPaddingForWindow(self);
    isNavigationContainerScrollable_ = false;
    highestContentPosition_ = 0;
    // This value marks that no custom inset was set; applyScrollViewCustomContentInset does
    // nothing while it is in place.
    scrollViewCustomContentInset_ = PLQCGFloatDefaultValue;

    scrollView_ = ScrollView::create();
    scrollView_->setShowsVerticalScrollIndicator(showScrollIndicator_);
    // The scroll view adds no safe area insets of its own, because the constraints already take
    // the safe area into account and a second allowance would shift the content.
    scrollView_->setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustmentBehavior::never);
    scrollView_->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(self));
    scrollView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(scrollView_);
    scrollContainer_ = ui::View::create();
    scrollContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    scrollView_->addSubview(scrollContainer_);
    stepContentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    scrollContainer_->addSubview(stepContentView_);

    // The placement replaces the scroll view's bottom constraint, so the static set has to exist
    // before it.
    setupStaticConstraints();
    placeNavigationContainerView();

    // These are assigned after the first placement, which therefore used the initial value of
    // pinNavigationContainer_. The value given here takes effect when the footer is placed again.
    topContentImageShouldScroll_ = true;
    customContentTopPadding_ = 20;
    pinNavigationContainer_ = true;
    scrollContentToken_ = fnd::NotificationCenter::defaultCenter()->addObserver(
        self, &PLQStepContainerView::scrollContentChanged, std::string(PLQScrollContentChangedNotification));
}

PLQStepContainerView::~PLQStepContainerView() {
    fnd::NotificationCenter::defaultCenter()->removeObserver(scrollContentToken_);
}

// The result depends on whether the fixed image view exists at this moment, so the constraint has
// to be made anew whenever that view is added or removed.
ui::LayoutConstraintPtr PLQStepContainerView::makeScrollViewTopConstraint() {
    return topContentImageView_ ? scrollView_->topAnchor().constraintEqualTo(topContentImageView_->bottomAnchor())
                                : scrollView_->topAnchor().constraintEqualTo(topAnchor());
}

ui::LayoutConstraintPtr PLQStepContainerView::makeStepContentTopConstraint() {
    const auto& imageView = stepContentView_->topContentImageView();
    // Under a scrolling top image the header starts at the very top; otherwise inside the safe area.
    if (imageView && imageView->image()) {
        return stepContentView_->topAnchor().constraintEqualTo(scrollContainer_->topAnchor());
    }
    return stepContentView_->topAnchor().constraintEqualTo(scrollContainer_->safeAreaLayoutGuide()->topAnchor());
}

void PLQStepContainerView::setupStaticConstraints() {
    // This method can run again on a page that is already set up. The old versions of these three,
    // waiting or active, are withdrawn before the fields are overwritten, as afterwards nothing
    // here could reach them.
    for (auto* slot : {&scrollViewTopConstraint_, &scrollViewBottomConstraint_, &stepContentTopConstraint_}) {
        pending_.withdraw(*slot);
    }
    ui::LayoutConstraint::deactivate(staticConstraints_);
    scrollViewTopConstraint_ = makeScrollViewTopConstraint();
    scrollViewBottomConstraint_ = scrollViewBottomOnSafeArea(*scrollView_, *this);
    stepContentTopConstraint_ = makeStepContentTopConstraint();
    // With short content the container is as tall as the scroll view, so a footer tied to its
    // bottom stands at the foot of the page and not directly after the content.
    auto containerHeight = scrollContainer_->heightAnchor().constraintEqualTo(scrollView_->heightAnchor());
    // Taller content makes the container grow, and the page scroll.
    containerHeight->setPriority(ui::LayoutPriority::defaultLow);
    // Tying the container to all four edges of the scroll view makes its size the scrollable area,
    // and the equal width rules out sideways scrolling.
    staticConstraints_ = {scrollView_->leftAnchor().constraintEqualTo(leftAnchor()),
                          scrollView_->rightAnchor().constraintEqualTo(rightAnchor()),
                          scrollContainer_->topAnchor().constraintEqualTo(scrollView_->topAnchor()),
                          scrollContainer_->leftAnchor().constraintEqualTo(scrollView_->leftAnchor()),
                          scrollContainer_->rightAnchor().constraintEqualTo(scrollView_->rightAnchor()),
                          scrollContainer_->bottomAnchor().constraintEqualTo(scrollView_->bottomAnchor()),
                          scrollContainer_->widthAnchor().constraintEqualTo(scrollView_->widthAnchor()),
                          containerHeight,
                          stepContentView_->leftAnchor().constraintEqualTo(scrollContainer_->leftAnchor()),
                          stepContentView_->rightAnchor().constraintEqualTo(scrollContainer_->rightAnchor())};
    // The three replaceable constraints are activated along with the others but kept out of
    // staticConstraints_, since they are exchanged one at a time later.
    auto all = staticConstraints_;
    all.insert(all.end(), {scrollViewTopConstraint_, scrollViewBottomConstraint_, stepContentTopConstraint_});
    ui::LayoutConstraint::activate(all);
}

// Moves the footer to one of three places. Pinned and scrollable, it lies in the scroll container;
// pinned and not scrollable, it lies on the page itself, over the scroll view; not pinned, it is a
// child of the scroll view but tied to the container's edges. The constraints on its old place are
// withdrawn, and the rules of the content above it are made anew to match.
void PLQStepContainerView::placeNavigationContainerView() {
    const auto& footer = navigationFooterView_;
    footer->removeFromSuperview();
    pending_.withdraw(navigationContainerConstraints_);
    bool scrollable = isNavigationContainerScrollable_;
    std::shared_ptr<ui::View> parent = pinNavigationContainer_ ? (scrollable ? scrollContainer_ : shared_from_this())
                                                               : std::static_pointer_cast<ui::View>(scrollView_);
    parent->addSubview(footer);
    std::shared_ptr<ui::View> anchor = scrollable || !pinNavigationContainer_ ? scrollContainer_ : shared_from_this();
    // Pinned over the page, the footer stands on the safe area's bottom: above a tab bar, not behind it.
    const auto& bottom = anchor == scrollContainer_ ? anchor->bottomAnchor() : safeAreaLayoutGuide()->bottomAnchor();
    navigationContainerConstraints_ = {footer->bottomAnchor().constraintEqualTo(bottom),
                                       footer->leftAnchor().constraintEqualTo(anchor->leftAnchor()),
                                       footer->rightAnchor().constraintEqualTo(anchor->rightAnchor())};
    pending_.add(navigationContainerConstraints_);
    // Records where the footer has just been put, not what the flags ask for, since the flags can
    // change without a new placement.
    footerOverPage_ = pinNavigationContainer_ && !scrollable;
    if (footerFollowsContent()) {
        updateNavigationContainerTopConstraint();
    } else {
        // A footer pinned over the page keeps no rule on the content above it.
        pending_.withdraw(navigationContainerTopConstraint_);
        navigationContainerTopConstraint_ = nullptr;
    }
    if (!scrollable) {
        pending_.replace(scrollViewBottomConstraint_, scrollViewBottomOnSafeArea(*scrollView_, *this));
    }
    // The custom content may end at the footer's top edge or at the container's bottom, so its
    // lower limit has to follow the footer's move.
    updateCustomContentHeightConstraint();
    setNeedsUpdateConstraints();
}

void PLQStepContainerView::updateNavigationContainerTopConstraint() {
    // Decided by where the footer lies, not by the pin flag alone: a page keeps the footer where it was first placed
    // (in the scrolling content) until it is placed again, and there the footer must stay below the custom content
    // too, or a question's last field would end under its buttons.
    if (!footerFollowsContent()) {
        return;
    }
    const auto& footer = navigationFooterView_;
    ui::LayoutConstraintPtr constraint;
    // The footer keeps at least 10 points below the lowest content there is: content ending at 300
    // lets it start at 310 or further down. The rule is a minimum because the footer's bottom edge
    // is fixed elsewhere and may leave a larger gap.
    if (customContentView_) {
        constraint = footer->topAnchor().constraintGreaterThanOrEqualTo(customContentView_->bottomAnchor(), 10);
    } else if (stepContentView_) {
        constraint = footer->topAnchor().constraintGreaterThanOrEqualTo(stepContentView_->bottomAnchor(), 10);
    } else {
        constraint = footer->topAnchor().constraintGreaterThanOrEqualTo(scrollContainer_->topAnchor(), 10);
    }
    pending_.replace(navigationContainerTopConstraint_, constraint);
    setNeedsUpdateConstraints();
}

void PLQStepContainerView::placeNavigationContainerInsideScrollView() {
    // Set first, because the placement at the end reads it; the static constraints are renewed in
    // between so that the footer is placed against the current ones.
    isNavigationContainerScrollable_ = true;
    setupStaticConstraints();
    placeNavigationContainerView();
}

void PLQStepContainerView::setPinNavigationContainer(bool pin) {
    pinNavigationContainer_ = pin;
    placeNavigationContainerView();
}

// --- Custom content

void PLQStepContainerView::setCustomContentView(const std::shared_ptr<ui::View>& view) {
    customContentView_ = view;
    if (!view) {
        return;
    }
    scrollContainer_->addSubview(view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Without a step content view the custom content starts at the container's top instead, with
    // the same padding.
    pending_.replace(
        customContentTopConstraint_,
        stepContentView_
            ? view->topAnchor().constraintEqualTo(stepContentView_->bottomAnchor(), customContentTopPadding_)
            : view->topAnchor().constraintEqualTo(scrollContainer_->topAnchor(), customContentTopPadding_));
    bool isImage = bool(std::dynamic_pointer_cast<ui::ImageView>(view));
    // An image is limited to 175 points and otherwise keeps its own width. Other content takes the
    // container's width less the padding on both sides: 375 with a padding of 16 gives 343.
    pending_.replace(customContentWidthConstraint_,
                     isImage ? view->widthAnchor().constraintLessThanOrEqualToConstant(175)
                             : view->widthAnchor().constraintEqualTo(scrollContainer_->widthAnchor(), 1,
                                                                     -2 * customContentLeftRightPadding_));
    pending_.replace(customContentCenterConstraint_,
                     view->centerXAnchor().constraintEqualTo(scrollContainer_->centerXAnchor()));
    // Both directions are needed: the first call limits the content's lower edge, the second keeps
    // a footer that follows it below the new view.
    updateCustomContentHeightConstraint();
    updateNavigationContainerTopConstraint();
    setNeedsUpdateConstraints();
}

void PLQStepContainerView::setCustomContentView(const std::shared_ptr<ui::View>& view, double topPadding) {
    // The padding has to be stored before the call, which reads it while making the constraints.
    // It also stays in force for later calls that give no padding, and the same holds for the side
    // padding in the next overload.
    customContentTopPadding_ = topPadding;
    setCustomContentView(view);
}

void PLQStepContainerView::setCustomContentView(const std::shared_ptr<ui::View>& view, double topPadding,
                                                double sidePadding) {
    customContentTopPadding_ = topPadding;
    customContentLeftRightPadding_ = sidePadding;
    setCustomContentView(view);
}

void PLQStepContainerView::updateCustomContentHeightConstraint() {
    const auto& view = customContentView_;
    // The footer is placed during set-up, before there is custom content, and that placement calls
    // this method too.
    if (!view) {
        return;
    }
    ui::LayoutConstraintPtr constraint;
    if (std::dynamic_pointer_cast<ui::ImageView>(view)) {
        constraint = view->heightAnchor().constraintLessThanOrEqualToConstant(175);
    } else {
        // Content that the footer follows ends above the footer, never under it.
        const bool aboveFooter = footerFollowsContent();
        auto anchor = aboveFooter ? navigationFooterView_->topAnchor() : scrollContainer_->bottomAnchor();
        double constant = aboveFooter ? -10 : 0;
        // Filling content is stretched to the limit, other content may end above it. With the
        // footer's top at 600, the first ends at 590 and the second at 590 or higher up.
        constraint = customContentFillsAvailableSpace_
                         ? view->bottomAnchor().constraintEqualTo(anchor, constant)
                         : view->bottomAnchor().constraintLessThanOrEqualTo(anchor, constant);
    }
    pending_.replace(customContentHeightConstraint_, constraint);
    setNeedsUpdateConstraints();
}

void PLQStepContainerView::setCustomContentFillsAvailableSpace(bool fills) {
    customContentFillsAvailableSpace_ = fills;
    updateCustomContentHeightConstraint();
}

void PLQStepContainerView::removeCustomContentPadding() {
    // The stored padding is cleared as well, so a custom view set afterwards gets the full width
    // too. An existing constraint is changed in place and needs no replacement.
    customContentLeftRightPadding_ = 0;
    // An image's width is its own limit, not a padding.
    if (customContentWidthConstraint_ && !std::dynamic_pointer_cast<ui::ImageView>(customContentView_)) {
        customContentWidthConstraint_->setConstant(0);
    }
}

// --- Top image

void PLQStepContainerView::setStepTopContentImage(std::shared_ptr<ui::Image> image) {
    // Shows the image in one of two ways: inside the content view, where it scrolls with the page,
    // or in an image view fixed above the scroll view. The base call stores it first, because
    // topContentAndAuxiliaryImage composes from the stored fields.
    PLQStepView::setStepTopContentImage(image);
    if (topContentImageShouldScroll_) {
        stepContentView_->setStepTopContentImage(std::move(image));
        return;
    }
    if (!image) {
        if (topContentImageView_) {
            pending_.withdraw(topContentImageViewConstraints_);
            // The member is null before the next line runs, so the new top constraint ties the
            // scroll view to the page's top again and not to the removed image view.
            std::exchange(topContentImageView_, nullptr)->removeFromSuperview();
            pending_.replace(scrollViewTopConstraint_, makeScrollViewTopConstraint());
            setNeedsUpdateConstraints();
        }
        return;
    }
    // The fixed image view is made once, and later images are only exchanged in it. It has to be
    // in the page before its constraints are made, and it has to exist before the scroll view's
    // top constraint, which then hangs from its bottom edge.
    if (!topContentImageView_) {
        topContentImageView_ = PLQMakeTopContentImageView();
        addSubview(topContentImageView_);
        pending_.replace(topContentImageViewConstraints_,
                         {topContentImageView_->topAnchor().constraintEqualTo(topAnchor()),
                          topContentImageView_->leftAnchor().constraintEqualTo(leftAnchor()),
                          topContentImageView_->rightAnchor().constraintEqualTo(rightAnchor()),
                          topContentImageView_->heightAnchor().constraintEqualToConstant(
                              PLQStepContainerTopContentHeightForWindow(shared_from_this()))});
        pending_.replace(scrollViewTopConstraint_, makeScrollViewTopConstraint());
        setNeedsUpdateConstraints();
    }
    topContentImageView_->setImage(topContentAndAuxiliaryImage());
}

void PLQStepContainerView::topContentImageShouldStickToTop() {
    // The local copy keeps the image, as clearing it also empties the stored field. On the first
    // call the clearing still goes through the content view, because the flag is unchanged, and
    // after the flag is turned off the second call puts the image into the fixed view.
    if (auto image = stepTopContentImage_) {
        setStepTopContentImage(nullptr);
        topContentImageShouldScroll_ = false;
        setStepTopContentImage(image);
    }
    topContentImageShouldScroll_ = false;
}

void PLQStepContainerView::setStepTopContentImageContentMode(ui::ContentMode mode) {
    PLQStepView::setStepTopContentImageContentMode(mode);
    if (topContentImageView_) {
        topContentImageView_->setContentMode(mode);
    }
}

void PLQStepContainerView::setAuxiliaryImage(std::shared_ptr<ui::Image> image) {
    PLQStepView::setAuxiliaryImage(std::move(image));
    // Both images are composed into a single one, so a new auxiliary image means composing again.
    // Without a fixed image view the new image is only stored here.
    if (stepTopContentImage_ && topContentImageView_) {
        topContentImageView_->setImage(topContentAndAuxiliaryImage());
    }
}

void PLQStepContainerView::stepContentViewImageChanged(const fnd::Notification&) {
    // Whether the header starts at the very top or inside the safe area depends on the content
    // view having an image, so the constraint is chosen again when that image changes.
    pending_.replace(stepContentTopConstraint_, makeStepContentTopConstraint());
    setNeedsUpdateConstraints();
}

// --- Scrolling

void PLQStepContainerView::setScrollViewCustomContentInset(double inset) {
    scrollViewCustomContentInset_ = inset;
    applyScrollViewCustomContentInset();
}

void PLQStepContainerView::applyScrollViewCustomContentInset() {
    if (scrollViewCustomContentInset_ == PLQCGFloatDefaultValue) {
        return;
    }
    // The inset is given only to content taller than the page. With an inset of 80 and a page 800
    // high, content of 900 gets 80 at the bottom and content of 700 gets none.
    scrollView_->setContentInset(contentHeight() > bounds().height()
                                     ? ui::EdgeInsets{0, 0, scrollViewCustomContentInset_, 0}
                                     : ui::EdgeInsets{});
}

void PLQStepContainerView::setScrollViewInset(const ui::EdgeInsets& insets) {
    // The value is not remembered, so a later update of the footer's background or of the custom
    // inset can replace it.
    scrollView_->setContentInset(insets);
}

void PLQStepContainerView::scrollToPoint(ui::Point point) {
    scrollView_->setContentOffset(point, true);
}

void PLQStepContainerView::scrollToBodyItem(const std::shared_ptr<ui::View>& view) {
    if (!view) {
        return;
    }
    // The item may be nested deeply, so its origin is converted into the scroll view's
    // coordinates; a view without a superview has just its frame to go by.
    double y =
        view->superview() ? view->superview()->convertTo(view->frame().origin, scrollView_).y : view->frame().origin.y;
    double bottom = y + view->frame().height();
    // The footer's height is taken off the visible height. With a scroll view of 700 and a footer
    // of 100 the limit is 600, so an item ending at 670 scrolls to 670 - 600 + 24 = 94. An item
    // ending at or above the limit causes no scrolling.
    double limit = scrollView_->frame().height() - navigationFooterView_->frame().height();
    if (bottom > limit) {
        scrollView_->setContentOffset({0, bottom - limit + 24}, true);
    }
}

bool PLQStepContainerView::isScrollEnabled() const {
    return scrollView_->isScrollEnabled();
}

void PLQStepContainerView::setScrollEnabled(bool enabled) {
    scrollView_->setScrollEnabled(enabled);
}

void PLQStepContainerView::setShowScrollIndicator(bool show) {
    showScrollIndicator_ = show;
    scrollView_->setShowsVerticalScrollIndicator(show);
}

void PLQStepContainerView::setUseExtendedPadding(bool use) {
    // The base class passes the setting to the content view; the footer receives it only here.
    PLQStepView::setUseExtendedPadding(use);
    stepContentView_->setUseExtendedPadding(useExtendedPadding_);
    navigationFooterView_->setUseExtendedPadding(useExtendedPadding_);
}

void PLQStepContainerView::updatePaddingConstraints() {
    // Applies the stored setting again without changing it.
    stepContentView_->setUseExtendedPadding(useExtendedPadding_);
    navigationFooterView_->setUseExtendedPadding(useExtendedPadding_);
}

// Adds up the heights of the container's direct subviews, without the gaps between them: views of
// 300 and 200 give 500 even if 20 points lie between them. The footer is included when it lies in
// the container. The frames are those of the last layout pass.
double PLQStepContainerView::contentHeight() const {
    double height = 0;
    for (const auto& subview : scrollContainer_->subviews()) {
        height += subview->frame().height();
    }
    return height;
}

// --- The footer's background

void PLQStepContainerView::updateEffectStyleWithNewOpacity(double opacity, bool animated, bool checkCurrentValue) {
    double current = navigationFooterView_->effectViewOpacity();
    if (checkCurrentValue && current == opacity) {
        return;
    }
    // A background that is hidden at this moment appears at once, even if animation is asked for;
    // the fade applies when it starts from another opacity.
    navigationFooterView_->setStylingOpacity(opacity, animated && current != PLQEffectViewOpacityHidden);
}

void PLQStepContainerView::updateEffectViewStylingAndAnimate(bool animate, bool checkCurrentValue) {
    const auto& footer = navigationFooterView_;
    ui::Rect footerFrame = footer->frame();
    // A footer that scrolls with the content has nothing passing behind it, so its background is
    // hidden and no inset is needed.
    if (isNavigationContainerScrollable_) {
        if (footer->effectViewOpacity() != PLQEffectViewOpacityHidden) {
            updateEffectStyleWithNewOpacity(PLQEffectViewOpacityHidden, false, false);
        }
        return;
    }
    double offset = scrollView_->contentOffset().y;
    // Where the content ends as seen on the page. With a height of 900 and a footer starting at
    // 700, an offset of 0 gives 900 and the background shows; an offset of 250 gives 650, which is
    // above the footer, and it is hidden.
    double visibleBottom = contentHeight() - offset;
    updateEffectStyleWithNewOpacity(visibleBottom < footerFrame.minY() ? PLQEffectViewOpacityHidden
                                                                       : PLQEffectViewOpacityVisible,
                                    animate, checkCurrentValue);
    // Only a new highest position changes the inset, so scrolling down does not shrink it again.
    // The offset check leaves out a pull beyond the top, where a negative offset would make the
    // content seem to reach lower than it does.
    if (visibleBottom > highestContentPosition_ && offset >= scrollView_->contentInset().top) {
        // Stored before the inset is set, so that if the change of inset brings another call for
        // the same position, it ends at the comparison above.
        highestContentPosition_ = visibleBottom;
        if (visibleBottom > footerFrame.minY() && !footer->isHidden()) {
            // For a footer from 700 to 800, content ending at 740 gets the overlap plus 19, which
            // is 59; content ending at 900 gets the footer's height plus 19, which is 119.
            double bottom = visibleBottom < footerFrame.maxY() ? visibleBottom - footerFrame.minY() + 19
                                                               : footerFrame.height() + 19;
            scrollView_->setContentInset({0, 0, bottom, 0});
        }
    }
}

void PLQStepContainerView::updateEffectViewStylingAndAnimate(bool animate, bool checkCurrentValue,
                                                             const std::shared_ptr<ui::View>& customView) {
    // This variant judges by the lower edge of one view instead of the summed content, and it
    // leaves the inset and the highest position alone.
    if (!customView) {
        return;
    }
    auto superview = customView->superview();
    double y = superview ? superview->convertTo(customView->frame().origin, scrollView_).y : customView->frame().minY();
    updateEffectStyleWithNewOpacity(y + customView->frame().height() < navigationFooterView_->frame().minY()
                                        ? PLQEffectViewOpacityHidden
                                        : PLQEffectViewOpacityVisible,
                                    animate, checkCurrentValue);
}

void PLQStepContainerView::scrollViewDidScroll(ui::ScrollView&) {
    // Scrolling calls this again and again, so an unchanged opacity is skipped and a change may
    // fade.
    updateEffectViewStylingAndAnimate(true, true);
}

void PLQStepContainerView::scrollContentChanged(const fnd::Notification&) {
    // A change of content is not something the user follows by scrolling, so the opacity is set
    // without a fade and written even if it is unchanged.
    updateEffectViewStylingAndAnimate(false, false);
}

// --- Layout

void PLQStepContainerView::updateConstraints() {
    // Activated before the base pass, so that the pass already works with the constraints queued
    // since the last one.
    pending_.activate();
    PLQStepView::updateConstraints();
}

void PLQStepContainerView::layoutSubviews() {
    PLQStepView::layoutSubviews();
    // The header never reaches below the scrolling content; made once, since it never changes.
    if (!scrollContentBottomConstraint_ || !scrollContentBottomConstraint_->isActive()) {
        pending_.withdraw(scrollContentBottomConstraint_);
        scrollContentBottomConstraint_ =
            stepContentView_->bottomAnchor().constraintLessThanOrEqualTo(scrollContainer_->bottomAnchor());
        scrollContentBottomConstraint_->setActive(true);
    }
    auto self = std::static_pointer_cast<PLQStepContainerView>(shared_from_this());
    // The background and the insets depend on frames, so they are worked out on a later turn of
    // the main queue, after this layout pass. The captured shared pointer keeps the page alive
    // until then.
    dispatch::Queue::main().async([self] {
        self->updateEffectViewStylingAndAnimate(false, false);
        // Applied last, so that a custom inset replaces the one the footer update may just have
        // set.
        if (self->scrollViewCustomContentInset_ != PLQCGFloatDefaultValue) {
            self->applyScrollViewCustomContentInset();
        }
    });
}

} // namespace pollaris
