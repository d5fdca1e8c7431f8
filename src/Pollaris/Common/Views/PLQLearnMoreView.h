#pragma once

#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQLearnMoreInstructionStep;
class PLQLearnMoreItem;

// The learn-more control's button: a wrapping text link or the detail-disclosure button.
class PLQLearnMoreButton : public fnd::Subclass<PLQLearnMoreButton, ui::Button> {
public:
    static void describe(fnd::ClassBuilder<PLQLearnMoreButton>& builder) { builder.name("PLQLearnMoreButton"); }

    // A link titled with the text in the button's own tint colour.
    static std::shared_ptr<PLQLearnMoreButton> learnMoreCustomButtonWithText(const std::optional<std::string>& text);
    static std::shared_ptr<PLQLearnMoreButton> learnMoreDetailDisclosureButton();
    // Only the two factories above make one: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQLearnMoreButton> buttonWithType(ui::ButtonType type);

    using Subclass::Subclass;

    // A link's title wraps within the width it is given: measured at its laid-out width once it has one.
    ui::Size intrinsicContentSize() const override;
    std::optional<ui::Size> intrinsicContentSizeAtWidth(double width) const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

protected:
    void boundsDidChange(const ui::Rect& oldBounds) override;

private:
    bool isLink() const;
    bool textLink_ = false;
};

class PLQLearnMoreViewDelegate {
public:
    virtual ~PLQLearnMoreViewDelegate() = default;
    virtual void learnMoreButtonPressedWithStep(const std::shared_ptr<PLQLearnMoreInstructionStep>& step) = 0;
};

// A learn-more button in a view of its own size, which hands its step to the delegate when pressed.
class PLQLearnMoreView : public fnd::Subclass<PLQLearnMoreView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQLearnMoreView>& builder) { builder.name("PLQLearnMoreView"); }

    // A text link when the item has a text, else the disclosure button.
    static std::shared_ptr<PLQLearnMoreView> learnMoreViewWithItem(const std::shared_ptr<PLQLearnMoreItem>& item);
    static std::shared_ptr<PLQLearnMoreView>
    learnMoreCustomButtonViewWithText(const std::optional<std::string>& text,
                                      std::shared_ptr<PLQLearnMoreInstructionStep> learnMoreInstructionStep);
    static std::shared_ptr<PLQLearnMoreView> learnMoreDetailDisclosureButtonViewWithLearnMoreInstructionStep(
        std::shared_ptr<PLQLearnMoreInstructionStep> learnMoreInstructionStep);
    // A view for the step without a button yet.
    static std::shared_ptr<PLQLearnMoreView>
    initWithLearnMoreStep(std::shared_ptr<PLQLearnMoreInstructionStep> learnMoreInstructionStep);
    // A view needs its step: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQLearnMoreView> create();

    using Subclass::Subclass;

    const std::shared_ptr<PLQLearnMoreButton>& learnMoreButton() const { return learnMoreButton_; }
    // Installs the button once; later calls change nothing.
    void setLearnMoreButton(const std::shared_ptr<PLQLearnMoreButton>& button);
    const std::shared_ptr<PLQLearnMoreInstructionStep>& learnMoreInstructionStep() const { return step_; }
    void setLearnMoreInstructionStep(std::shared_ptr<PLQLearnMoreInstructionStep> step) { step_ = std::move(step); }
    std::shared_ptr<PLQLearnMoreViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQLearnMoreViewDelegate>& delegate) { delegate_ = delegate; }

    void setLearnMoreButtonFont(const ui::Font& font);
    // Left aligns the button's content to its left edge; other alignments go to the title label.
    void setLearnMoreButtonTextAlignment(ui::TextAlignment alignment);
    bool isTextLink() const;
    void presentLearnMoreViewController();

private:
    std::shared_ptr<PLQLearnMoreButton> learnMoreButton_;
    std::shared_ptr<PLQLearnMoreInstructionStep> step_;
    std::weak_ptr<PLQLearnMoreViewDelegate> delegate_;
};

} // namespace pollaris
