#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Model.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQLearnMoreInstructionStep;

// A learn-more link and the page that explains it.
class PLQLearnMoreItem : public fnd::Subclass<PLQLearnMoreItem, fnd::Model> {
public:
    PLQLearnMoreItem() = default;

    static std::shared_ptr<PLQLearnMoreItem>
    learnMoreItemWithText(std::optional<std::string> text,
                          std::shared_ptr<PLQLearnMoreInstructionStep> learnMoreInstructionStep);

    // A copy holds a copy of the step.
    fnd::Id copy() const override;

    std::optional<std::string> text;
    std::shared_ptr<PLQLearnMoreInstructionStep> learnMoreInstructionStep;

    static void describe(fnd::ClassBuilder<PLQLearnMoreItem>& c);
};

} // namespace pollaris
