#pragma once

#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Views/PLQAnswerTextView.h"
#include "Pollaris/Common/Views/PLQFormItemCell.h"
#include "ui/TextView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// The row of a multi-line text answer: a growing text view without a label. The row grows and shrinks with the
// text's lines and keeps the caret in sight. An empty view shows the item's placeholder as its text, in the
// placeholder colour, once editing ended.
class PLQFormItemTextCell : public fnd::Subclass<PLQFormItemTextCell, PLQFormItemCell>, public ui::TextViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQFormItemTextCell>& builder) { builder.name("PLQFormItemTextCell"); }
    using Subclass::Subclass;

    static constexpr double verticalMargin = 10;
    static constexpr double minimumContentHeight = 120;

    const std::shared_ptr<PLQFormTextView>& textView() const { return textView_; }
    double lastSeenLineCount() const { return lastSeenLineCount_; }
    std::int64_t maximumLength() const { return maximumLength_; }
    const std::optional<std::string>& defaultTextAnswer() const { return defaultTextAnswer_; }
    static ui::Color placeholderColor() { return ui::Color::placeholderText(); }

    void setFormItem(const std::shared_ptr<PLQFormItem>& formItem) override;
    void cellInit() override;
    void setUpConstraints();
    void applyAnswerFormat();
    void answerDidChange() override;
    void assignDefaultAnswer();
    void inputValueDidChange() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    bool textViewShouldChangeTextInRange(ui::TextView& view, fnd::Range range, const std::string& replacement) override;
    void textViewDidChange(ui::TextView& view) override;
    void textViewDidBeginEditing(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;

private:
    std::shared_ptr<PLQFormTextView> textView_;
    double lastSeenLineCount_ = 1;
    std::int64_t maximumLength_ = 0;
    std::optional<std::string> defaultTextAnswer_;
    std::vector<ui::LayoutConstraintPtr> textViewConstraints_;
};

} // namespace pollaris
