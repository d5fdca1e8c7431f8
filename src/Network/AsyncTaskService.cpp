/*
 * Hands a result over through a queue, in a mutable closure so that the result can be moved into
 * the completion.
 */
#include "Network/AsyncTaskService.h"

namespace brivant {

void AsyncTaskService::notify(AnyTaskResult result, const dispatch::Queue& queue, AnyTaskCompletion completion) {
    queue.async(
        [result = std::move(result), completion = std::move(completion)]() mutable { completion(std::move(result)); });
}

} // namespace brivant
