#pragma once

#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"
#include "Pollaris/Common/Views/PLQLearnMoreView.h"
#include "Pollaris/Common/Views/PLQSurveyCardHeaderView.h"
#include "ui/GestureRecognizers.h"
#include "ui/Layer.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQQuestionStepCustomView;

// Told when the user changed the answer of a custom question view.
class PLQQuestionStepCustomViewDelegate {
public:
    virtual ~PLQQuestionStepCustomViewDelegate() = default;
    virtual void customQuestionStepViewDidChangeAnswer(PLQQuestionStepCustomView& view, const fnd::Id& answer) = 0;
};

// The base of the answer views of a question page; a host's own view reports its answers to the delegate.
class PLQQuestionStepCustomView : public fnd::Subclass<PLQQuestionStepCustomView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQQuestionStepCustomView>& builder) {
        builder.name("PLQQuestionStepCustomView");
    }
    static std::shared_ptr<PLQQuestionStepCustomView> create() { return std::make_shared<PLQQuestionStepCustomView>(); }
    using Subclass::Subclass;

    std::shared_ptr<PLQQuestionStepCustomViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQQuestionStepCustomViewDelegate>& delegate) { delegate_ = delegate; }
    const fnd::Id& answer() const { return answer_; }
    virtual void setAnswer(const fnd::Id& answer) { answer_ = answer ? answer->copy() : nullptr; }

private:
    std::weak_ptr<PLQQuestionStepCustomViewDelegate> delegate_;
    fnd::Id answer_;
};

// Holds the one answer cell of a question page inside the page's side margins, optionally as a card with a header,
// and turns a tap anywhere on it into focus for the cell's input. The cell reports to the screen itself.
class PLQQuestionStepCellHolderView : public fnd::Subclass<PLQQuestionStepCellHolderView, PLQQuestionStepCustomView> {
public:
    static void describe(fnd::ClassBuilder<PLQQuestionStepCellHolderView>& builder) {
        builder.name("PLQQuestionStepCellHolderView");
    }
    static std::shared_ptr<PLQQuestionStepCellHolderView> create();
    using Subclass::Subclass;

    const std::shared_ptr<PLQSurveyAnswerCell>& cell() const { return cell_; }
    void setCell(const std::shared_ptr<PLQSurveyAnswerCell>& cell);
    void useCardViewWithTitle(std::optional<std::string> title, std::optional<std::string> detailText,
                              std::shared_ptr<PLQLearnMoreView> learnMoreView, std::optional<std::string> progressText,
                              std::optional<std::string> tagText, bool hasMultipleChoiceFormItem);

    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    const std::shared_ptr<PLQSurveyCardHeaderView>& cardHeaderView() const { return cardHeaderView_; }
    // Present only in card style: the rim, with the card's face as its first sublayer.
    const std::shared_ptr<ui::ShapeLayer>& contentMaskLayer() const { return contentMaskLayer_; }
    bool isCardView() const { return cardView_; }

    void tapAction();
    void setBounds(const ui::Rect& bounds) override;
    void setFrame(const ui::Rect& frame) override;
    void layoutSubviews() override;
    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;
    std::optional<std::vector<fnd::Id>> accessibilityElements() const override;

protected:
    // Layout places views without their frame setters; the margins follow every new size all the same.
    void boundsDidChange(const ui::Rect& oldBounds) override;

private:
    void init_PLQQuestionStepCellHolderView();
    void setupContainerView();
    void setupConstraints();
    void setUpCellConstraints();
    void showCardFaceThroughCell();
    void setMaskLayers();
    void setUpCardHeader(std::optional<std::string> detailText, std::shared_ptr<PLQLearnMoreView> learnMoreView,
                         std::optional<std::string> progressText, std::optional<std::string> tagText,
                         bool hasMultipleChoiceFormItem);
    void updateLayoutMargins();

    std::shared_ptr<PLQSurveyAnswerCell> cell_;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<PLQSurveyCardHeaderView> cardHeaderView_;
    bool cardView_ = false;
    std::optional<std::string> title_;
    std::vector<ui::LayoutConstraintPtr> containerConstraints_;
    std::vector<ui::LayoutConstraintPtr> cellConstraints_;
    std::shared_ptr<ui::ShapeLayer> contentMaskLayer_;
};

} // namespace pollaris
