#pragma once

#include "Pollaris/Common/Views/PLQCardLayers.h"
#include "Pollaris/Common/Views/PLQLearnMoreView.h"
#include "Pollaris/Common/Views/PLQTagLabel.h"
#include "ui/Label.h"
#include "ui/Layer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// The top of a question card: progress, tag, title, detail text, learn-more control and the select-all hint, on a
// background rounded at the top with a separator under the text. Built once, at creation.
class PLQSurveyCardHeaderView : public fnd::Subclass<PLQSurveyCardHeaderView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQSurveyCardHeaderView>& builder) {
        builder.name("PLQSurveyCardHeaderView");
    }
    static std::shared_ptr<PLQSurveyCardHeaderView> initWithTitle(std::optional<std::string> title);
    static std::shared_ptr<PLQSurveyCardHeaderView>
    initWithTitle(std::optional<std::string> title, std::optional<std::string> detailText,
                  std::shared_ptr<PLQLearnMoreView> learnMoreView, std::optional<std::string> progressText,
                  std::optional<std::string> tagText, bool showBorder = false, bool hasMultipleChoiceItem = false);
    using Subclass::Subclass;

    static ui::Font titleLabelFont();
    static ui::Font detailTextLabelFont();
    static ui::Font progressLabelFont();
    static ui::Font selectAllThatApplyFont();

    // A disclosure control sits at the right of the texts; a text link goes under them.
    bool useLearnMoreLeftAlignmentLayout() const;

    const std::shared_ptr<ui::View>& headlineView() const { return headlineView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<ui::Label>& progressLabel() const { return progressLabel_; }
    const std::shared_ptr<ui::Label>& selectAllThatApplyLabel() const { return selectAllLabel_; }
    const std::shared_ptr<PLQTagLabel>& tagLabel() const { return tagLabel_; }
    const std::shared_ptr<PLQLearnMoreView>& learnMoreView() const { return learnMoreView_; }
    const std::shared_ptr<ui::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }

    void layoutSubviews() override;

private:
    void setupHeaderView();
    void setupConstraints();
    void setupLearnMoreViewConstraints();

    std::optional<std::string> title_, detailText_, progressText_, tagText_;
    bool showBorder_ = false;
    bool hasMultipleChoiceItem_ = false;
    std::shared_ptr<ui::View> headlineView_;
    std::shared_ptr<ui::Label> titleLabel_, detailTextLabel_, progressLabel_, selectAllLabel_;
    std::shared_ptr<PLQTagLabel> tagLabel_;
    std::shared_ptr<PLQLearnMoreView> learnMoreView_;
    std::shared_ptr<ui::ShapeLayer> backgroundLayer_;
    std::vector<ui::LayoutConstraintPtr> learnMoreConstraints_;
};

} // namespace pollaris
