#pragma once

#include "Pollaris/Common/Model/PLQChoiceAnswerFormatHelper.h"
#include "Pollaris/Common/Model/PLQChoiceAnswerFormats.h"
#include "Pollaris/Common/Model/PLQTextChoice.h"
#include "Pollaris/Common/Views/PLQChoiceViewCell.h"
#include "foundation/Object.h"
#include "ui/IndexPath.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pollaris {

class PLQTextChoiceCellGroupDelegate {
public:
    virtual ~PLQTextChoiceCellGroupDelegate() = default;
    // A tap or the end of an other-choice edit changed the answer; the row's table index path.
    virtual void answerChangedForIndexPath(const ui::IndexPath& indexPath) = 0;
    // An other-choice row showed or hid its text view.
    virtual void tableViewCellHeightUpdated() = 0;
};

// The rows of one text-choice answer shown in a table, from `beginningIndexPath` on: makes each row once, applies
// the selection rules to taps (single, multiple and exclusive choices, free-text "other" choices) and turns the
// selected rows into the answer and back. Typed texts are kept in the format's own other-choice objects.
class PLQTextChoiceCellGroup {
public:
    // Keeps the format itself, so that what is typed stays with the step.
    PLQTextChoiceCellGroup(std::shared_ptr<PLQTextChoiceAnswerFormat> answerFormat, fnd::Id answer,
                           ui::IndexPath beginningIndexPath, bool immediateNavigation);

    const fnd::Id& answer() const { return answer_; }
    // The value of the selected row (a yes/no question's Boolean number), or the null answer value when none is.
    fnd::Id answerForBoolean() const;
    // Marks the rows; tells nobody.
    void setAnswer(fnd::Id answer);
    std::shared_ptr<PLQTextChoiceCellGroupDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQTextChoiceCellGroupDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<PLQTextChoiceAnswerFormat>& answerFormat() const { return answerFormat_; }
    // Keeps a copy.
    void setAnswerFormat(const std::shared_ptr<PLQTextChoiceAnswerFormat>& answerFormat);

    std::size_t size() const { return helper_->choiceCount(); }
    bool containsIndexPath(const ui::IndexPath& indexPath) const;
    // None outside the group.
    std::shared_ptr<PLQChoiceViewCell> cellAtIndexPath(const ui::IndexPath& indexPath,
                                                       const std::string& reuseIdentifier = {});
    // Made on first use; later calls ignore the identifier.
    std::shared_ptr<PLQChoiceViewCell> cellAtIndex(std::size_t index, const std::string& reuseIdentifier = {});

    void didSelectCellAtIndexPath(const ui::IndexPath& indexPath);
    // The end of an other-choice edit, and every change of its text: a text selects the row (with the selection
    // rules of a tap) and becomes its answer; an empty text deselects a row whose text is required.
    void textViewDidResignResponderForCellAtIndexPath(const ui::IndexPath& indexPath);
    void textViewDidChangeForCellAtIndexPath(const ui::IndexPath& indexPath);
    void updateTextViewForChoiceOtherCell(PLQChoiceOtherViewCell& cell, PLQTextChoiceOther& choice);

    // The selected rows' choice indexes, in increasing order.
    std::vector<std::size_t> selectedIndexes() const;
    void setSelectedIndexes(const std::vector<std::size_t>& indexes);
    // An answer that cannot be mapped selects nothing.
    void safelySetSelectedIndexesForAnswer(const fnd::Id& answer);

private:
    std::size_t choiceIndex(const ui::IndexPath& indexPath) const;
    void answerFromSelection(const ui::IndexPath& indexPath);
    // Selects the row and deselects the rows that single choice or exclusivity rule out.
    void selectCell(std::size_t index, PLQChoiceViewCell& cell, const PLQTextChoice& choice, bool highlight);
    void takeTextOfCellAtIndexPath(const ui::IndexPath& indexPath);

    std::shared_ptr<PLQTextChoiceAnswerFormat> answerFormat_;
    std::shared_ptr<PLQChoiceAnswerFormatHelper> helper_;
    fnd::Id answer_;
    std::weak_ptr<PLQTextChoiceCellGroupDelegate> delegate_;
    bool singleChoice_ = true;
    bool immediateNavigation_ = false;
    ui::IndexPath beginningIndexPath_;
    std::map<std::size_t, std::shared_ptr<PLQChoiceViewCell>> cells_;
};

} // namespace pollaris
