#pragma once

#include "Network/AsyncTaskService.h"
#include "Network/ResponseError.h"

#include <vector>

namespace brivant {

// A task service that talks to servers. An adopter names its kind with a static `typeName`, the identifier under
// which an app definition's service configuration asks for it.
class NetworkService : public AsyncTaskService {};

// A service that turns 4xx bodies into errors through an ordered list of response error types.
class CustomisableErrorTypes {
public:
    virtual ~CustomisableErrorTypes() = default;

    // Appended in order at the end; nothing is de-duplicated.
    virtual void addResponseErrorsTypes(const std::vector<ResponseErrorType>& types) = 0;
    virtual std::vector<ResponseErrorType> responseErrorsTypes() const = 0;
};

} // namespace brivant
