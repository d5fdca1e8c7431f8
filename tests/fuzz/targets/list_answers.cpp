#include "FuzzTarget.h"
#include "Steps/List/ListStepItem.h"
#include "Steps/NetworkList/BVSearchSuggestionsViewController.h"
#include "foundation/Coding.h"

#include <vector>

// A network list's rows and its search suggestions, as the server answers them.
BRIVANT_FUZZ_TARGET(list_answers) {
    const fnd::Data body(data, data + size);
    (void)fnd::JSONDecoder().decode<std::vector<brivant::ListStepItem>>(body);
    (void)fnd::JSONDecoder().decode<std::vector<brivant::BVSearchSuggestionsViewController::Suggestion>>(body);
    return 0;
}
