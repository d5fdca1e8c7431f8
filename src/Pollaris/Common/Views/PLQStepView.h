/*
 * Splits a step page into a base that keeps the header, the footer and the header fields, and a
 * scrolling page that adds a scroll view, custom content and the constraints between them. Header
 * data goes in through the base's setters, some of them virtual so that the scrolling page can
 * override them. A learn-more press travels the other way, through the base's override to a
 * delegate it holds weakly. Content size and image changes arrive as notifications, whose tokens
 * the pages keep. Both kinds of page offer create(), while their init methods are protected.
 */
#pragma once

#include "Pollaris/Common/Model/PLQBodyItem.h"
#include "Pollaris/Common/Views/PLQNavigationContainerView.h"
#include "Pollaris/Common/Views/PLQPendingConstraints.h"
#include "Pollaris/Common/Views/PLQStepContentView.h"
#include "foundation/NotificationCenter.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pollaris {

// A forward declaration is enough: the step is only named inside shared_ptr references, which work
// with an incomplete type.
class PLQLearnMoreInstructionStep;

// Posted, with no sender, whenever a step page's scroll view gets a new content size.
inline constexpr std::string_view PLQScrollContentChangedNotification = "scrollContentChanged";
// A length that has not been set.
inline constexpr double PLQCGFloatDefaultValue = std::numeric_limits<double>::max();

// The scroll view of the step pages: it announces every new content size.
class ScrollView : public fnd::Subclass<ScrollView, ui::ScrollView> {
public:
    static void describe(fnd::ClassBuilder<ScrollView>& builder) { builder.name("Pollaris.ScrollView"); }
    static std::shared_ptr<ScrollView> create(const ui::Rect& frame = {}) {
        return std::make_shared<ScrollView>(frame);
    }
    using Subclass::Subclass;
    void setContentSize(ui::Size size) override;
};

// Implemented by whoever wants the learn-more presses of a page. The page keeps only a weak
// reference, so some other owner has to hold the implementer for as long as presses matter.
class PLQStepViewLearnMoreItemDelegate {
public:
    virtual ~PLQStepViewLearnMoreItemDelegate() = default;
    virtual void stepViewLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) = 0;
};

// The base of the step pages: owns the header (a step content view) and the footer, and passes the header fields on.
class PLQStepView : public fnd::Subclass<PLQStepView, ui::View>, public PLQStepContentLearnMoreItemDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQStepView>& builder) { builder.name("PLQStepView"); }
    static std::shared_ptr<PLQStepView> create();
    using Subclass::Subclass;
    ~PLQStepView() override;

    const std::shared_ptr<PLQStepContentView>& stepContentView() const { return stepContentView_; }
    // Swaps the pointer and nothing else: the new header is not put into the view tree here, and
    // the title, text and images already stored are not copied to it.
    void setStepContentView(std::shared_ptr<PLQStepContentView> view) { stepContentView_ = std::move(view); }
    const std::shared_ptr<PLQNavigationContainerView>& navigationFooterView() const { return navigationFooterView_; }
    void setNavigationFooterView(std::shared_ptr<PLQNavigationContainerView> view) {
        navigationFooterView_ = std::move(view);
    }
    bool isNavigationContainerScrollable() const { return isNavigationContainerScrollable_; }
    // Stores the flag without asking for layout, so a footer that is already placed is not moved
    // by this call.
    void setNavigationContainerScrollable(bool scrollable) { isNavigationContainerScrollable_ = scrollable; }

    const std::shared_ptr<ui::Image>& stepTopContentImage() const { return stepTopContentImage_; }
    // Virtual, unlike the title and text setters, because the scrolling page overrides it along
    // with the content mode and the auxiliary image.
    virtual void setStepTopContentImage(std::shared_ptr<ui::Image> image);
    ui::ContentMode stepTopContentImageContentMode() const { return stepTopContentImageContentMode_; }
    virtual void setStepTopContentImageContentMode(ui::ContentMode mode);
    const std::shared_ptr<ui::Image>& auxiliaryImage() const { return auxiliaryImage_; }
    virtual void setAuxiliaryImage(std::shared_ptr<ui::Image> image);
    const std::optional<std::string>& stepTitle() const { return stepTitle_; }
    void setStepTitle(std::optional<std::string> title);
    const std::optional<std::string>& stepText() const { return stepText_; }
    void setStepText(std::optional<std::string> text);
    const std::optional<std::string>& stepDetailText() const { return stepDetailText_; }
    void setStepDetailText(std::optional<std::string> text);
    ui::TextAlignment stepHeaderTextAlignment() const { return stepHeaderTextAlignment_; }
    void setStepHeaderTextAlignment(ui::TextAlignment alignment);
    ui::TextAlignment bodyTextAlignment() const { return bodyTextAlignment_; }
    void setBodyTextAlignment(ui::TextAlignment alignment);
    const std::shared_ptr<ui::Image>& titleIconImage() const { return titleIconImage_; }
    void setTitleIconImage(std::shared_ptr<ui::Image> image);
    // No list and an empty list are different values here, so test the optional itself before
    // looking at its elements.
    const std::optional<std::vector<std::shared_ptr<PLQBodyItem>>>& bodyItems() const { return bodyItems_; }
    void setBodyItems(std::optional<std::vector<std::shared_ptr<PLQBodyItem>>> items);
    bool buildInBodyItems() const { return buildInBodyItems_; }
    void setBuildInBodyItems(bool buildIn);
    bool showScrollIndicator() const { return showScrollIndicator_; }
    // The base only records the flag; the scrolling page overrides the setter.
    virtual void setShowScrollIndicator(bool show) { showScrollIndicator_ = show; }
    bool useExtendedPadding() const { return useExtendedPadding_; }
    virtual void setUseExtendedPadding(bool use);
    // Gives a null pointer when no delegate was set or it has been destroyed. Hold the returned
    // shared_ptr for the length of a call, as it keeps the delegate alive meanwhile.
    std::shared_ptr<PLQStepViewLearnMoreItemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQStepViewLearnMoreItemDelegate>& delegate) { delegate_ = delegate; }

    // The top image to show: drawn over the auxiliary image, at the auxiliary image's size, when there is one.
    std::shared_ptr<ui::Image> topContentAndAuxiliaryImage() const;
    void pinNavigationContainerToBottom();
    // Does nothing in the base, which has no scroll view to place the footer in; the scrolling
    // page overrides it.
    virtual void placeNavigationContainerView() {}
    // An empty hook for a header image change; the cast to void only quiets the unused-parameter
    // warning.
    virtual void stepContentViewImageChanged(const fnd::Notification& notification) { (void)notification; }

    void stepContentLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) override;

protected:
    // Made through the subclasses' factories, once the object exists.
    void init_PLQStepView();

    std::shared_ptr<PLQStepContentView> stepContentView_;
    std::shared_ptr<PLQNavigationContainerView> navigationFooterView_;
    bool isNavigationContainerScrollable_ = true;
    std::shared_ptr<ui::Image> stepTopContentImage_;
    ui::ContentMode stepTopContentImageContentMode_ = ui::ContentMode::scaleAspectFit;
    std::shared_ptr<ui::Image> auxiliaryImage_;
    std::optional<std::string> stepTitle_, stepText_, stepDetailText_;
    ui::TextAlignment stepHeaderTextAlignment_ = ui::TextAlignment::left;
    ui::TextAlignment bodyTextAlignment_ = ui::TextAlignment::left;
    std::shared_ptr<ui::Image> titleIconImage_;
    std::optional<std::vector<std::shared_ptr<PLQBodyItem>>> bodyItems_;
    bool buildInBodyItems_ = false;
    bool showScrollIndicator_ = false;
    bool useExtendedPadding_ = false;
    std::weak_ptr<PLQStepViewLearnMoreItemDelegate> delegate_;

private:
    // Belongs to the base's own observation; the scrolling page keeps a second token for content
    // size changes.
    fnd::NotificationCenter::Token imageChangedToken_;
};

// The scrolling step page: the header and any custom content in a scroll view, the footer pinned to the bottom of
// the page or scrolling after the content, and the footer's blurred background shown while content lies under it.
class PLQStepContainerView : public fnd::Subclass<PLQStepContainerView, PLQStepView>, public ui::ScrollViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQStepContainerView>& builder) { builder.name("PLQStepContainerView"); }
    static std::shared_ptr<PLQStepContainerView> create();
    using Subclass::Subclass;
    ~PLQStepContainerView() override;

    const std::shared_ptr<ui::View>& customContentView() const { return customContentView_; }
    void setCustomContentView(const std::shared_ptr<ui::View>& view);
    void setCustomContentView(const std::shared_ptr<ui::View>& view, double topPadding);
    void setCustomContentView(const std::shared_ptr<ui::View>& view, double topPadding, double sidePadding);
    bool customContentFillsAvailableSpace() const { return customContentFillsAvailableSpace_; }
    void setCustomContentFillsAvailableSpace(bool fills);
    void removeCustomContentPadding();
    bool pinNavigationContainer() const { return pinNavigationContainer_; }
    void setPinNavigationContainer(bool pin);
    void placeNavigationContainerView() override;
    void placeNavigationContainerInsideScrollView();
    void topContentImageShouldStickToTop();
    void setScrollViewCustomContentInset(double inset);
    void setScrollViewInset(const ui::EdgeInsets& insets);
    void scrollToPoint(ui::Point point);
    void scrollToBodyItem(const std::shared_ptr<ui::View>& view);
    // No field of this class backs the value, unlike the scroll indicator flag, so the getter and
    // setter have to work on state held elsewhere.
    bool isScrollEnabled() const;
    void setScrollEnabled(bool enabled);
    void setShowScrollIndicator(bool show) override;
    void setUseExtendedPadding(bool use) override;
    // Passes the page's extended-margin flag to the header and the footer again.
    void updatePaddingConstraints();
    void updateEffectViewStylingAndAnimate(bool animate, bool checkCurrentValue);
    void updateEffectViewStylingAndAnimate(bool animate, bool checkCurrentValue,
                                           const std::shared_ptr<ui::View>& customView);
    // The summed heights of what the scroll container holds.
    double contentHeight() const;

    void setStepTopContentImage(std::shared_ptr<ui::Image> image) override;
    void setStepTopContentImageContentMode(ui::ContentMode mode) override;
    void setAuxiliaryImage(std::shared_ptr<ui::Image> image) override;
    void stepContentViewImageChanged(const fnd::Notification& notification) override;

    // Returns the notifying subclass: inside this namespace the bare name ScrollView means
    // pollaris::ScrollView, not ui::ScrollView.
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::View>& scrollContainer() const { return scrollContainer_; }
    // The top image while it sticks to the top of the page.
    const std::shared_ptr<ui::ImageView>& topContentImageView() const { return topContentImageView_; }
    double highestContentPosition() const { return highestContentPosition_; }
    double customContentTopPadding() const { return customContentTopPadding_; }
    double customContentLeftRightPadding() const { return customContentLeftRightPadding_; }
    double scrollViewCustomContentInset() const { return scrollViewCustomContentInset_; }

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void updateConstraints() override;
    void layoutSubviews() override;

protected:
    // Separate from the constructor because no shared_ptr to the object exists until construction
    // has finished, and a virtual call made in a constructor would not reach a further subclass's
    // override.
    void init_PLQStepContainerView();

private:
    void setupStaticConstraints();
    ui::LayoutConstraintPtr makeScrollViewTopConstraint();
    ui::LayoutConstraintPtr makeStepContentTopConstraint();
    void updateNavigationContainerTopConstraint();
    void updateCustomContentHeightConstraint();
    // Whether the footer, as last placed, lies in the scrolling content after the header and custom content, rather
    // than over the page.
    bool footerFollowsContent() const { return !footerOverPage_; }
    void updateEffectStyleWithNewOpacity(double opacity, bool animated, bool checkCurrentValue);
    void applyScrollViewCustomContentInset();
    void scrollContentChanged(const fnd::Notification& notification);

    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<ui::View> scrollContainer_;
    std::shared_ptr<ui::ImageView> topContentImageView_;
    std::shared_ptr<ui::View> customContentView_;
    bool customContentFillsAvailableSpace_ = false;
    bool pinNavigationContainer_ = false;
    // The one value footerFollowsContent() reads. It starts false, so the footer counts as
    // following the content before any placement has been made, whatever pinNavigationContainer_
    // says.
    bool footerOverPage_ = false;
    // Starts true, so the top image is treated as part of the scrolling content until sticking is
    // requested.
    bool topContentImageShouldScroll_ = true;
    // Custom content starts with 20 above it and 0 at its sides, so content that needs side
    // margins has to ask for them.
    double customContentTopPadding_ = 20;
    double customContentLeftRightPadding_ = 0;
    double highestContentPosition_ = 0;
    // The sentinel, not 0, marks an inset nobody has set, since 0 is a usable inset. Compare with
    // PLQCGFloatDefaultValue before doing arithmetic: added to a layout length, the largest double
    // would swamp it.
    double scrollViewCustomContentInset_ = PLQCGFloatDefaultValue;

    PLQPendingConstraints pending_;
    std::vector<ui::LayoutConstraintPtr> staticConstraints_;
    // Kept one by one so that a single constraint can be switched off or replaced without
    // rebuilding the rest.
    ui::LayoutConstraintPtr scrollViewTopConstraint_, scrollViewBottomConstraint_, stepContentTopConstraint_;
    ui::LayoutConstraintPtr customContentTopConstraint_, customContentWidthConstraint_, customContentHeightConstraint_,
        customContentCenterConstraint_;
    ui::LayoutConstraintPtr navigationContainerTopConstraint_, scrollContentBottomConstraint_;
    // Grouped in vectors, so that the sticking image or the footer can have its whole set taken
    // down together when it is placed anew; a leftover from an earlier placement could conflict
    // with the new ones.
    std::vector<ui::LayoutConstraintPtr> topContentImageViewConstraints_;
    std::vector<ui::LayoutConstraintPtr> navigationContainerConstraints_;
    fnd::NotificationCenter::Token scrollContentToken_;
};

} // namespace pollaris
