#pragma once

#include "Network/AsyncTask.h"
#include "Network/URLAsyncTaskConvertible.h"
#include "Steps/List/ListStepItem.h"
#include "foundation/URL.h"

#include <vector>

namespace brivant {

// One load of a network list: a GET of the URL, authorised by the credential when there is one, answered by a JSON
// array of list items.
class NetworkListItemTask final : public URLGetTask<std::vector<ListStepItem>> {
public:
    using URLGetTask::URLGetTask;
};

} // namespace brivant
