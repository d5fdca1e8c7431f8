#pragma once

#include "Pollaris/Common/Model/PLQBodyItem.h"
#include "Pollaris/Common/Views/PLQLearnMoreView.h"
#include "ui/AttributedString.h"
#include "ui/Font.h"
#include "ui/StackView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

class PLQLearnMoreInstructionStep;

class PLQBodyItemViewDelegate {
public:
    virtual ~PLQBodyItemViewDelegate() = default;
    virtual void bodyItemLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) = 0;
};

// One body item: a paragraph, a bullet, an image beside text, a rule or a tag, built once at creation.
class PLQBodyItemView : public fnd::Subclass<PLQBodyItemView, ui::StackView>, public PLQLearnMoreViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQBodyItemView>& builder) { builder.name("PLQBodyItemView"); }
    static std::shared_ptr<PLQBodyItemView> initWithBodyItem(const std::shared_ptr<PLQBodyItem>& bodyItem,
                                                             ui::TextAlignment textAlignment = ui::TextAlignment::left);
    using Subclass::Subclass;

    // Fonts of the preferred text styles, so they follow the user's text size.
    static ui::Font bodyTitleFontBold();
    static ui::Font bodyTitleFont();
    static ui::Font bodyTextFont();
    static ui::Font bulletIconFont();
    static ui::Font bulletTextFontBold();
    static ui::Font bulletBodyTextFontBold();
    static ui::Font bulletTextFont();
    static ui::Font bulletDetailTextFont();

    const std::shared_ptr<PLQBodyItem>& bodyItem() const { return bodyItem_; }
    void setBodyItem(std::shared_ptr<PLQBodyItem> item) { bodyItem_ = std::move(item); }
    ui::TextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(ui::TextAlignment alignment) { textAlignment_ = alignment; }
    std::shared_ptr<PLQBodyItemViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQBodyItemViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<ui::View>& cardView() const { return cardView_; }
    const std::shared_ptr<ui::View>& cardStyleAccessoryView() const { return cardStyleAccessoryView_; }
    // The learn-more control, when the item has one.
    const std::shared_ptr<PLQLearnMoreView>& learnMoreView() const { return learnMoreView_; }

    void learnMoreButtonPressedWithStep(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) override;

private:
    void setupBodyStyleView();
    void setupTextItem();
    void setupBulletOrImageItem();
    std::shared_ptr<PLQLearnMoreView> makeLearnMoreView(const ui::Font& font,
                                                        std::optional<ui::TextAlignment> alignment);

    std::shared_ptr<PLQBodyItem> bodyItem_;
    ui::TextAlignment textAlignment_ = ui::TextAlignment::left;
    std::weak_ptr<PLQBodyItemViewDelegate> delegate_;
    std::shared_ptr<ui::View> cardView_;
    std::shared_ptr<ui::View> cardStyleAccessoryView_;
    std::shared_ptr<PLQLearnMoreView> learnMoreView_;
};

class PLQBodyContainerViewDelegate {
public:
    virtual ~PLQBodyContainerViewDelegate() = default;
    virtual void bodyContainerLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) = 0;
};

class PLQBodyItemContainerViewDelegate {
public:
    virtual ~PLQBodyItemContainerViewDelegate() = default;
    // After every layout pass of the container.
    virtual void bodyContainerViewDidLoadBodyItems() {}
};

// The body items of a step in a column, spaced by the styles of neighbours; it can reveal them one at a time.
class PLQBodyContainerView : public fnd::Subclass<PLQBodyContainerView, ui::StackView>, public PLQBodyItemViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQBodyContainerView>& builder) { builder.name("PLQBodyContainerView"); }
    static std::shared_ptr<PLQBodyContainerView>
    initWithBodyItems(std::vector<std::shared_ptr<PLQBodyItem>> bodyItems, ui::TextAlignment textAlignment,
                      const std::shared_ptr<PLQBodyContainerViewDelegate>& delegate);
    using Subclass::Subclass;

    static std::vector<std::shared_ptr<PLQBodyItemView>>
    bodyItemViewsWithBodyItems(const std::vector<std::shared_ptr<PLQBodyItem>>& bodyItems,
                               ui::TextAlignment textAlignment);
    // The space after an item, by its style and the item below (between two texts, whether the lower one has a
    // text of its own).
    double spacingWithAboveStyle(PLQBodyItemStyle above, PLQBodyItemStyle below, bool belowIsLearnMore,
                                 std::size_t belowItemIndex) const;

    const std::vector<std::shared_ptr<PLQBodyItem>>& bodyItems() const { return bodyItems_; }
    // Stores the items only: the views stay those built at creation.
    void setBodyItems(std::vector<std::shared_ptr<PLQBodyItem>> items) { bodyItems_ = std::move(items); }
    ui::TextAlignment textAlignment() const { return textAlignment_; }
    const std::vector<std::shared_ptr<PLQBodyItemView>>& views() const { return views_; }
    std::shared_ptr<PLQBodyContainerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQBodyContainerViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<PLQBodyItemContainerViewDelegate> bodyItemDelegate() const { return bodyItemDelegate_.lock(); }
    void setBodyItemDelegate(const std::shared_ptr<PLQBodyItemContainerViewDelegate>& delegate) {
        bodyItemDelegate_ = delegate;
    }

    bool buildsInBodyItems() const { return buildsInBodyItems_; }
    void setBuildsInBodyItems(bool buildsIn);
    std::uint64_t currentBodyItemIndex() const { return currentBodyItemIndex_; }
    // Reveals the next item with a cross-dissolve while building in.
    void updateBodyItemViews();
    bool hasShownAllBodyItem() const;
    std::shared_ptr<PLQBodyItemView> lastVisibleBodyItem() const;

    void bodyItemLearnMoreButtonPressed(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) override;
    void layoutSubviews() override;

private:
    void addBodyItemViews();

    std::vector<std::shared_ptr<PLQBodyItem>> bodyItems_;
    ui::TextAlignment textAlignment_ = ui::TextAlignment::left;
    std::vector<std::shared_ptr<PLQBodyItemView>> views_;
    bool buildsInBodyItems_ = false;
    std::uint64_t currentBodyItemIndex_ = 0;
    std::weak_ptr<PLQBodyContainerViewDelegate> delegate_;
    std::weak_ptr<PLQBodyItemContainerViewDelegate> bodyItemDelegate_;
};

} // namespace pollaris
