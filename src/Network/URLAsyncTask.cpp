/*
 * Adds the bearer field; without a credential, the caller's headers, "Authorization" included,
 * come back unchanged.
 */
#include "Network/URLAsyncTask.h"

namespace brivant {

TaskHeaders addingBearerCredential(TaskHeaders headers, const std::optional<Credential>& credential) {
    if (credential) {
        headers.insert_or_assign("Authorization", "Bearer " + credential->value);
    }
    return headers;
}

} // namespace brivant
