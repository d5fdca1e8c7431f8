#include "FuzzTarget.h"
#include "Network/ResponseError.h"
#include "Network/ResponseHelpers.h"

// A refused request's body: the first byte picks the 4xx status, the rest is the body.
BRIVANT_FUZZ_TARGET(response_error) {
    if (size == 0) {
        return 0;
    }
    long status = 400 + data[0] % 100;
    fnd::Data body(data + 1, data + size);
    if (auto error = brivant::ResponseErrorType::of<brivant::SimpleResponseError>().build(status, body)) {
        (void)brivant::extractCode(*error);
        (void)error->localizedDescription();
    }
    if (auto json = brivant::parseJSONObject(body)) {
        (void)brivant::castToDictionary(*json);
    }
    return 0;
}
