#pragma once

#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQFormItem.h"
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"
#include "Pollaris/Common/Model/PLQTextChoice.h"
#include "Pollaris/Common/Screens/PLQTextChoiceCellGroup.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// One row of a form table: a form item with a copy of its implied format and, for a choice row, a copy of its
// choice.
class PLQTableCellItem {
public:
    explicit PLQTableCellItem(std::shared_ptr<PLQFormItem> formItem);
    PLQTableCellItem(std::shared_ptr<PLQFormItem> formItem, std::size_t choiceIndex);

    const std::shared_ptr<PLQFormItem>& formItem() const { return formItem_; }
    const std::shared_ptr<PLQAnswerFormat>& answerFormat() const { return answerFormat_; }
    const std::shared_ptr<PLQTextChoice>& choice() const { return choice_; }
    // The format when it is a text-choice format.
    std::shared_ptr<PLQTextChoiceAnswerFormat> textChoiceAnswerFormat() const;
    // The form item's text on one line in the form labels' font.
    double labelWidth() const;

private:
    std::shared_ptr<PLQFormItem> formItem_;
    std::shared_ptr<PLQAnswerFormat> answerFormat_;
    std::shared_ptr<PLQTextChoice> choice_;
};

// One section of a form table: its header texts and its rows; choice items add one row per choice, driven by the
// section's choice group.
class PLQTableSection {
public:
    PLQTableSection(std::size_t index, std::optional<std::string> title) : index_(index), title_(std::move(title)) {}

    std::size_t index() const { return index_; }
    const std::optional<std::string>& title() const { return title_; }
    std::optional<std::string> detailText;
    bool showsProgress = false;
    std::shared_ptr<PLQLearnMoreItem> learnMoreItem;
    std::optional<std::string> tagText;

    const std::vector<std::shared_ptr<PLQTableCellItem>>& items() const { return items_; }
    bool hasChoiceRows() const { return hasChoiceRows_; }
    const std::shared_ptr<PLQTextChoiceCellGroup>& textChoiceCellGroup() const { return textChoiceCellGroup_; }
    // The widest row label (0 without rows).
    double maxLabelWidth() const;

    void addFormItem(const std::shared_ptr<PLQFormItem>& formItem);

private:
    std::size_t index_;
    std::optional<std::string> title_;
    std::vector<std::shared_ptr<PLQTableCellItem>> items_;
    bool hasChoiceRows_ = false;
    std::shared_ptr<PLQTextChoiceCellGroup> textChoiceCellGroup_;
};

} // namespace pollaris
