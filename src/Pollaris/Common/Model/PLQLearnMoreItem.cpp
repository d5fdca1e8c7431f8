/*
 * Builds a learn-more item from a text and an instruction step, registers both as properties, and
 * gives each copy a step of its own.
 */
#include "Pollaris/Common/Model/PLQLearnMoreItem.h"

#include "Pollaris/Common/Model/PLQInstructionStep.h"

namespace pollaris {

void PLQLearnMoreItem::describe(fnd::ClassBuilder<PLQLearnMoreItem>& c) {
    c.name("PLQLearnMoreItem")
        .property("text", &PLQLearnMoreItem::text)
        .property("learnMoreInstructionStep", &PLQLearnMoreItem::learnMoreInstructionStep);
}

std::shared_ptr<PLQLearnMoreItem>
PLQLearnMoreItem::learnMoreItemWithText(std::optional<std::string> text,
                                        std::shared_ptr<PLQLearnMoreInstructionStep> learnMoreInstructionStep) {
    auto item = std::make_shared<PLQLearnMoreItem>();
    item->text = std::move(text);
    item->learnMoreInstructionStep = std::move(learnMoreInstructionStep);
    return item;
}

fnd::Id PLQLearnMoreItem::copy() const {
    auto item = std::static_pointer_cast<PLQLearnMoreItem>(Subclass::copy());
    // Whatever step the base copy put in the new item gives way to that step's own copy. A null
    // step stays null, as copy() cannot be called through it.
    if (item->learnMoreInstructionStep) {
        item->learnMoreInstructionStep =
            std::static_pointer_cast<PLQLearnMoreInstructionStep>(item->learnMoreInstructionStep->copy());
    }
    return item;
}

} // namespace pollaris
