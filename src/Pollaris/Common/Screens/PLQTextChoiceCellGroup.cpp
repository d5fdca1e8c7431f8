/*
 * Keeps the rows of one text-choice question: it builds a cell per choice on demand and translates
 * between the answer and the selected cells. The selection lives in the cells themselves, so they
 * are kept by choice index, and a choice can only count as selected once its cell is built. An
 * answer set from outside goes through the helper to indexes and cells without telling the
 * delegate of a change. A tap or typed text goes the other way, from the cells through
 * answerFromSelection to answer_ and the delegate.
 */
#include "Pollaris/Common/Screens/PLQTextChoiceCellGroup.h"

#include "foundation/DiagnosticsLog.h"
#include "foundation/Exception.h"

#include <algorithm>

namespace pollaris {

PLQTextChoiceCellGroup::PLQTextChoiceCellGroup(std::shared_ptr<PLQTextChoiceAnswerFormat> answerFormat, fnd::Id answer,
                                               ui::IndexPath beginningIndexPath, bool immediateNavigation)
    : beginningIndexPath_(beginningIndexPath) {
    // The helper is made before the format is moved away. setAnswer comes last because it may
    // already build cells, which need the helper and immediateNavigation_.
    helper_ = PLQChoiceAnswerFormatHelper::create(*answerFormat);
    answerFormat_ = std::move(answerFormat);
    singleChoice_ = answerFormat_->style() == PLQChoiceAnswerStyle::SingleChoice;
    immediateNavigation_ = immediateNavigation;
    setAnswer(std::move(answer));
}

void PLQTextChoiceCellGroup::setAnswerFormat(const std::shared_ptr<PLQTextChoiceAnswerFormat>& answerFormat) {
    answerFormat_ = answerFormat ? std::static_pointer_cast<PLQTextChoiceAnswerFormat>(answerFormat->copy()) : nullptr;
}

fnd::Id PLQTextChoiceCellGroup::answerForBoolean() const {
    auto selected = selectedIndexes();
    auto choice = selected.empty() ? nullptr : helper_->textChoiceAtIndex(selected.front());
    // No selection, an index without a choice and a choice without a value all give the null
    // answer.
    return choice && choice->value() ? choice->value() : PLQNullAnswerValue();
}

void PLQTextChoiceCellGroup::setAnswer(fnd::Id answer) {
    // Stored first, because a cell built during the selection below applies answer_ again.
    answer_ = std::move(answer);
    safelySetSelectedIndexesForAnswer(answer_);
}

bool PLQTextChoiceCellGroup::containsIndexPath(const ui::IndexPath& indexPath) const {
    // With a beginning row of 1 and a size of 3, rows 1 to 3 of the section belong to the group
    // and row 4 does not.
    return indexPath.section == beginningIndexPath_.section && indexPath.row >= beginningIndexPath_.row &&
           indexPath.row < beginningIndexPath_.row + static_cast<long>(size());
}

std::size_t PLQTextChoiceCellGroup::choiceIndex(const ui::IndexPath& indexPath) const {
    // Valid only for a path that containsIndexPath accepts: with a beginning row of 1, row 3 gives
    // 2, but row 0 would give -1 and wrap to a huge index.
    return static_cast<std::size_t>(indexPath.row - beginningIndexPath_.row);
}

std::shared_ptr<PLQChoiceViewCell> PLQTextChoiceCellGroup::cellAtIndexPath(const ui::IndexPath& indexPath,
                                                                           const std::string& reuseIdentifier) {
    if (!containsIndexPath(indexPath)) {
        return nullptr;
    }
    return cellAtIndex(choiceIndex(indexPath), reuseIdentifier);
}

std::shared_ptr<PLQChoiceViewCell> PLQTextChoiceCellGroup::cellAtIndex(std::size_t index,
                                                                       const std::string& reuseIdentifier) {
    // A cell already built is returned whatever identifier is asked for; the identifier counts
    // only on the call that builds it.
    if (auto found = cells_.find(index); found != cells_.end()) {
        return found->second;
    }
    auto choice = helper_->textChoiceAtIndex(index);
    if (!choice) {
        return nullptr;
    }
    std::shared_ptr<PLQChoiceViewCell> cell;
    if (auto other = std::dynamic_pointer_cast<PLQTextChoiceOther>(choice)) {
        auto otherCell = PLQChoiceOtherViewCell::create(reuseIdentifier);
        otherCell->textView()->setPlaceholder(other->textViewPlaceholderText());
        otherCell->textView()->setText(other->textViewText.value_or(""));
        if (other->textViewStartsHidden()) {
            otherCell->hideTextView(true);
        }
        cell = otherCell;
    } else {
        cell = PLQChoiceViewCell::create(reuseIdentifier);
    }
    cell->setImmediateNavigation(immediateNavigation_);
    cell->setPrimaryText(choice->text());
    cell->setDetailText(choice->detailText());
    if (choice->primaryTextAttributedString()) {
        cell->setPrimaryAttributedText(choice->primaryTextAttributedString());
    }
    if (choice->detailTextAttributedString()) {
        cell->setDetailAttributedText(choice->detailTextAttributedString());
    }
    // The cell must be stored before the answer is applied: setSelectedIndexes calls cellAtIndex
    // for a selected choice, and without this entry it would build the same cell again without
    // end.
    cells_[index] = cell;
    safelySetSelectedIndexesForAnswer(answer_);
    return cell;
}

void PLQTextChoiceCellGroup::safelySetSelectedIndexesForAnswer(const fnd::Id& answer) {
    std::vector<std::size_t> indexes;
    try {
        // When the helper raises, indexes stays empty, so an answer it cannot read clears the
        // selection.
        indexes = helper_->selectedIndexesForAnswer(answer);
    } catch (const fnd::Exception& exception) {
        fnd::DiagnosticsLog::error("Error getting selected indexes: {}", exception.reason());
    }
    setSelectedIndexes(indexes);
}

void PLQTextChoiceCellGroup::setSelectedIndexes(const std::vector<std::size_t>& indexes) {
    for (std::size_t index = 0; index < size(); ++index) {
        if (std::ranges::find(indexes, index) != indexes.end()) {
            // Only a selected choice has its cell built here. An unselected one without a cell
            // needs nothing, since selectedIndexes looks at built cells alone.
            if (auto cell = cellAtIndex(index)) {
                cell->setCellSelected(true, false);
            }
        } else if (auto found = cells_.find(index); found != cells_.end()) {
            found->second->setCellSelected(false, false);
        }
    }
}

std::vector<std::size_t> PLQTextChoiceCellGroup::selectedIndexes() const {
    std::vector<std::size_t> indexes;
    for (const auto& [index, cell] : cells_) {
        if (cell->cellSelected()) {
            indexes.push_back(index);
        }
    }
    return indexes;
}

void PLQTextChoiceCellGroup::answerFromSelection(const ui::IndexPath& indexPath) {
    // Updated before the delegate is called, so that an answer read during the callback is the new
    // one.
    answer_ = helper_->answerForSelectedIndexes(selectedIndexes());
    if (auto delegate = this->delegate()) {
        delegate->answerChangedForIndexPath(indexPath);
    }
}

void PLQTextChoiceCellGroup::selectCell(std::size_t index, PLQChoiceViewCell& cell, const PLQTextChoice& choice,
                                        bool highlight) {
    cell.setCellSelected(true, highlight);
    for (const auto& [otherIndex, otherRow] : cells_) {
        if (otherIndex == index) {
            continue;
        }
        auto otherChoice = helper_->textChoiceAtIndex(otherIndex);
        // In a multiple-choice group with A, B and an exclusive C, selecting A and then B keeps
        // both, selecting C clears both, and selecting A after that clears C. A single-choice
        // group clears every other built cell.
        if (singleChoice_ || choice.exclusive() ||
            (otherRow->cellSelected() && otherChoice && otherChoice->exclusive())) {
            otherRow->setCellSelected(false, false);
        }
    }
}

void PLQTextChoiceCellGroup::didSelectCellAtIndexPath(const ui::IndexPath& indexPath) {
    if (!containsIndexPath(indexPath)) {
        return;
    }
    const auto index = choiceIndex(indexPath);
    auto cell = cellAtIndex(index);
    auto choice = helper_->textChoiceAtIndex(index);
    if (!cell || !choice) {
        return;
    }
    auto other = std::dynamic_pointer_cast<PLQTextChoiceOther>(choice);
    auto otherCell = std::dynamic_pointer_cast<PLQChoiceOtherViewCell>(cell);
    if (other && otherCell) {
        updateTextViewForChoiceOtherCell(*otherCell, *other);
        // A choice that requires text is not selected by a tap while its text is empty: the tap
        // may only show or hide the text view, and the answer stays as it was. The row is selected
        // later, when text arrives in takeTextOfCellAtIndexPath.
        if (!other->textViewInputOptional() && other->textViewText.value_or("").empty()) {
            return;
        }
    }
    if (singleChoice_) {
        // A tap on the row already selected leaves it selected and reports the answer again.
        selectCell(index, *cell, *choice, true);
    } else {
        if (cell->cellSelected()) {
            cell->setCellSelected(false, true);
        } else {
            selectCell(index, *cell, *choice, true);
        }
    }
    answerFromSelection(indexPath);
}

void PLQTextChoiceCellGroup::updateTextViewForChoiceOtherCell(PLQChoiceOtherViewCell& cell,
                                                              PLQTextChoiceOther& choice) {
    // The text view is flipped only for a choice that starts with it hidden, and only while it is
    // empty, so a tap does not hide typed text.
    if (!choice.textViewStartsHidden() || !cell.textView()->text().empty()) {
        return;
    }
    cell.hideTextView(!cell.textViewHidden());
    if (auto delegate = this->delegate()) {
        delegate->tableViewCellHeightUpdated();
    }
}

void PLQTextChoiceCellGroup::textViewDidResignResponderForCellAtIndexPath(const ui::IndexPath& indexPath) {
    takeTextOfCellAtIndexPath(indexPath);
}

void PLQTextChoiceCellGroup::textViewDidChangeForCellAtIndexPath(const ui::IndexPath& indexPath) {
    takeTextOfCellAtIndexPath(indexPath);
}

void PLQTextChoiceCellGroup::takeTextOfCellAtIndexPath(const ui::IndexPath& indexPath) {
    if (!containsIndexPath(indexPath)) {
        return;
    }
    const auto index = choiceIndex(indexPath);
    auto cell = std::dynamic_pointer_cast<PLQChoiceOtherViewCell>(cellAtIndex(index));
    auto choice = std::dynamic_pointer_cast<PLQTextChoiceOther>(helper_->textChoiceAtIndex(index));
    if (!cell || !choice) {
        return;
    }
    const std::string& text = cell->textView()->text();
    if (!text.empty()) {
        choice->textViewText = text;
        // Text selects its row and never deselects it: a row already selected only takes the new text.
        if (!cell->cellSelected()) {
            selectCell(index, *cell, *choice, false);
        }
        answerFromSelection(indexPath);
        return;
    }
    choice->textViewText.reset();
    // Once its text is gone, a choice that requires text loses its selection; one with optional
    // text stays as it was. The answer is reported in both cases.
    if (!choice->textViewInputOptional()) {
        cell->setCellSelected(false, false);
    }
    answerFromSelection(indexPath);
}

} // namespace pollaris
