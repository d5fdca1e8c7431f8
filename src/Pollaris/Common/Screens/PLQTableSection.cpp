/*
 * Turns form items into the rows of one section of a form table. An item whose implied format
 * offers text choices becomes one row per choice, plus a choice group that starts at the first of
 * those rows; any other item, a null one included, becomes a single row. Label widths are measured
 * on demand, and a row without text counts as 0.
 */
#include "Pollaris/Common/Screens/PLQTableSection.h"

#include "Pollaris/Common/Views/PLQLabelFamily.h"
#include "ui/TextMeasurement.h"

#include <algorithm>

namespace pollaris {

namespace {

std::shared_ptr<PLQAnswerFormat> tableCellItemFormat(const std::shared_ptr<PLQFormItem>& formItem) {
    auto implied = formItem ? formItem->impliedAnswerFormat() : nullptr;
    return implied ? std::static_pointer_cast<PLQAnswerFormat>(implied->copy()) : nullptr;
}

} // namespace

// formItem_ is declared before answerFormat_, so it already holds the item when the helper reads
// it; the parameter has been moved from by then.
PLQTableCellItem::PLQTableCellItem(std::shared_ptr<PLQFormItem> formItem)
    : formItem_(std::move(formItem)), answerFormat_(tableCellItemFormat(formItem_)) {}

PLQTableCellItem::PLQTableCellItem(std::shared_ptr<PLQFormItem> formItem, std::size_t choiceIndex)
    : PLQTableCellItem(std::move(formItem)) {
    // An index past the last choice, or a format of another kind, leaves choice_ null.
    if (auto format = textChoiceAnswerFormat(); format && choiceIndex < format->textChoices().size()) {
        choice_ = std::static_pointer_cast<PLQTextChoice>(format->textChoices()[choiceIndex]->copy());
    }
}

std::shared_ptr<PLQTextChoiceAnswerFormat> PLQTableCellItem::textChoiceAnswerFormat() const {
    return std::dynamic_pointer_cast<PLQTextChoiceAnswerFormat>(answerFormat_);
}

double PLQTableCellItem::labelWidth() const {
    static const auto label = PLQCaption1Label::create();
    auto text = formItem_ ? formItem_->text() : std::nullopt;
    if (!text) {
        return 0;
    }
    return ui::measureText(*text, label->font(), 0, 1).size.width;
}

double PLQTableSection::maxLabelWidth() const {
    double widest = 0;
    for (const auto& item : items_) {
        widest = std::max(widest, item->labelWidth());
    }
    return widest;
}

void PLQTableSection::addFormItem(const std::shared_ptr<PLQFormItem>& formItem) {
    auto implied = formItem ? formItem->impliedAnswerFormat() : nullptr;
    auto choices = std::dynamic_pointer_cast<const PLQTextChoiceAnswerFormat>(implied);
    if (!choices) {
        items_.push_back(std::make_shared<PLQTableCellItem>(formItem));
        return;
    }
    hasChoiceRows_ = true;
    // Made before the rows are pushed, while items_.size() is still the row of the first choice:
    // with index_ 2 and one row present, three choices take rows 1 to 3 of section 2.
    textChoiceCellGroup_ =
        std::make_shared<PLQTextChoiceCellGroup>(std::const_pointer_cast<PLQTextChoiceAnswerFormat>(choices), nullptr,
                                                 ui::IndexPath::forRow(long(items_.size()), long(index_)), false);
    for (std::size_t i = 0; i < choices->textChoices().size(); ++i) {
        items_.push_back(std::make_shared<PLQTableCellItem>(formItem, i));
    }
}

} // namespace pollaris
