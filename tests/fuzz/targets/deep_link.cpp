#include "Configuration/WorkflowInfo.h"
#include "FuzzTarget.h"
#include "foundation/URL.h"

// An opened link, read in both the current and the legacy form.
BRIVANT_FUZZ_TARGET(deep_link) {
    auto url = fnd::URL::parse(fuzzing::text(data, size));
    if (!url) {
        return 0;
    }
    brivant::URLModalWorkflowInfoConverter current(*url, false);
    brivant::URLModalWorkflowInfoConverter legacy(*url, true);
    return 0;
}
