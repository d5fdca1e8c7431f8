#pragma once

#include "Pollaris/Common/Views/PLQAnswerTextView.h"
#include "Pollaris/Common/Views/PLQCardLayers.h"
#include "Pollaris/Common/Views/PLQCheckmarkView.h"
#include "Pollaris/Common/Views/PLQLabel.h"
#include "Pollaris/Common/Views/PLQLabelFamily.h"
#include "ui/AttributedString.h"
#include "ui/Layer.h"
#include "ui/LayoutConstraint.h"
#include "ui/TableViewCell.h"
#include "ui/TextView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// One choice of a text-choice answer: a text, an optional detail and a check mark; in card style the first and last
// rows of a section are rounded. The owner decides what is selected; the row only shows it. Made through `create`
// (or `make<T>`), which runs the shared set-up once the object exists.
class PLQChoiceViewCell : public fnd::Subclass<PLQChoiceViewCell, ui::TableViewCell> {
public:
    static void describe(fnd::ClassBuilder<PLQChoiceViewCell>& builder) { builder.name("PLQChoiceViewCell"); }

    template <class T = PLQChoiceViewCell>
    static std::shared_ptr<T> make(ui::TableViewCellStyle style = ui::TableViewCellStyle::defaultStyle,
                                   std::string reuseIdentifier = {}) {
        auto cell = std::make_shared<T>(style, std::move(reuseIdentifier));
        cell->init_PLQChoiceViewCell();
        return cell;
    }
    static std::shared_ptr<PLQChoiceViewCell> create(std::string reuseIdentifier = {}) {
        return make<PLQChoiceViewCell>(ui::TableViewCellStyle::defaultStyle, std::move(reuseIdentifier));
    }
    using Subclass::Subclass;

    void setPrimaryText(const std::optional<std::string>& text);
    void setPrimaryAttributedText(const std::optional<ui::AttributedString>& text);
    void setDetailText(const std::optional<std::string>& text);
    void setDetailAttributedText(const std::optional<ui::AttributedString>& text);

    bool useCardView() const { return useCardView_; }
    void setUseCardView(bool useCardView);
    bool cellSelected() const { return cellSelected_; }
    // The check mark follows at the next layout or tint change.
    void setCellSelected(bool selected) { cellSelected_ = selected; }
    void setCellSelected(bool selected, bool highlight);
    bool isLastItem() const { return isLastItem_; }
    void setIsLastItem(bool last) { isLastItem_ = last; }
    bool isFirstItemInSectionWithoutTitle() const { return isFirstItemInSectionWithoutTitle_; }
    void setIsFirstItemInSectionWithoutTitle(bool first) { isFirstItemInSectionWithoutTitle_ = first; }
    std::int64_t cardViewStyle() const { return cardViewStyle_; }
    void setCardViewStyle(std::int64_t style) { cardViewStyle_ = style; }
    bool immediateNavigation() const { return immediateNavigation_; }
    void setImmediateNavigation(bool immediate) { immediateNavigation_ = immediate; }

    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    const std::shared_ptr<PLQSelectionTitleLabel>& primaryLabel() const { return primaryLabel_; }
    const std::shared_ptr<PLQSelectionSubTitleLabel>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<PLQCheckmarkView>& checkView() const { return checkView_; }
    const std::vector<ui::LayoutConstraintPtr>& containerConstraints() const { return containerConstraints_; }
    const std::shared_ptr<ui::ShapeLayer>& contentMaskLayer() const { return contentMaskLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& foreLayer() const { return foreLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& lineLayer() const { return lineLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& animationLayer() const { return animationLayer_; }
    const ui::Color& fillColor() const { return fillColor_; }
    double leftRightMargin() const { return leftRightMargin_; }
    // The corners the card rounds now (RectCorner bits).
    unsigned roundedCorners() const;

    void updateSelectedItem();
    virtual void setMaskLayers();
    void layoutSubviews() override;
    // The row's own constraints give its height: the container sits in the row, not in its content view.
    double fittingHeight(double width) override;
    void tintColorDidChange() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    void animationDidStop(bool finished);

    // The shared set-up, run by `make` once the object exists.
    virtual void init_PLQChoiceViewCell();

protected:
    void setupConstraints();
    virtual void addContainerViewBottomConstraint(std::vector<ui::LayoutConstraintPtr>& constraints);
    // The lowest label: the detail, else the primary text.
    std::shared_ptr<ui::View> lowestLabel() const;

private:
    void makePrimaryLabel();
    void makeDetailLabel();
    void followTextSize();
    ui::Color currentFillColor() const;

    double leftRightMargin_ = 0;
    std::shared_ptr<ui::ShapeLayer> contentMaskLayer_;
    ui::Color fillColor_;
    std::shared_ptr<ui::ShapeLayer> foreLayer_;
    std::shared_ptr<ui::ShapeLayer> lineLayer_;
    std::shared_ptr<ui::ShapeLayer> animationLayer_;
    ui::Rect foreLayerBounds_;
    bool immediateNavigation_ = false;
    bool cellSelected_ = false;
    bool useCardView_ = false;
    bool isLastItem_ = false;
    bool isFirstItemInSectionWithoutTitle_ = false;
    std::int64_t cardViewStyle_ = 0;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<PLQSelectionTitleLabel> primaryLabel_;
    std::shared_ptr<PLQSelectionSubTitleLabel> detailLabel_;
    std::shared_ptr<PLQCheckmarkView> checkView_;
    std::vector<ui::LayoutConstraintPtr> containerConstraints_;
};

class PLQChoiceOtherViewCell;

// Told when the free-text row starts and stops editing.
class PLQChoiceOtherViewCellDelegate {
public:
    virtual ~PLQChoiceOtherViewCellDelegate() = default;
    virtual void textChoiceOtherCellDidBecomeFirstResponder(PLQChoiceOtherViewCell& cell) = 0;
    virtual void textChoiceOtherCellDidResignFirstResponder(PLQChoiceOtherViewCell& cell) = 0;
    // The user changed the text.
    virtual void textChoiceOtherCellTextDidChange(PLQChoiceOtherViewCell& cell) = 0;
};

// The row of a free-text choice: a text view under the texts, unless hidden.
class PLQChoiceOtherViewCell : public fnd::Subclass<PLQChoiceOtherViewCell, PLQChoiceViewCell>,
                               public ui::TextViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQChoiceOtherViewCell>& builder) { builder.name("PLQChoiceOtherViewCell"); }
    static std::shared_ptr<PLQChoiceOtherViewCell> create(std::string reuseIdentifier = {}) {
        return make<PLQChoiceOtherViewCell>(ui::TableViewCellStyle::defaultStyle, std::move(reuseIdentifier));
    }
    using Subclass::Subclass;

    const std::shared_ptr<PLQAnswerTextView>& textView() const { return textView_; }
    bool textViewHidden() const { return textViewHidden_; }
    void hideTextView(bool hidden);
    std::shared_ptr<PLQChoiceOtherViewCellDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly.
    void setDelegate(const std::shared_ptr<PLQChoiceOtherViewCellDelegate>& delegate) { delegate_ = delegate; }

    void setMaskLayers() override;
    bool textViewShouldBeginEditing(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;
    void textViewDidChange(ui::TextView& view) override;

    void init_PLQChoiceViewCell() override;

protected:
    void addContainerViewBottomConstraint(std::vector<ui::LayoutConstraintPtr>& constraints) override;

private:
    std::shared_ptr<PLQAnswerTextView> textView_;
    bool textViewHidden_ = false;
    std::weak_ptr<PLQChoiceOtherViewCellDelegate> delegate_;
};

} // namespace pollaris
