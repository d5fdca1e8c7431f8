#pragma once

#include "Session/SelectionResult.h"
#include "Steps/List/ListStepItem.h"

namespace brivant {

// The row picked on a list screen, kept under the step identifier: {S.selected.text} and the like read it, and its
// navigation key is the row's text.
class ListStepResult final : public SelectionResult<ListStepItem> {
public:
    using SelectionResult::SelectionResult;

    static ListStepResult decode(fnd::KeyedDecodingContainer& container) { return ListStepResult(container); }
};

} // namespace brivant
