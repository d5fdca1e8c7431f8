#include "FuzzTarget.h"
#include "Network/NetworkStepResponse.h"

// The server's answer to a results upload.
BRIVANT_FUZZ_TARGET(network_step_response) {
    (void)brivant::NetworkStepResponse::fromData(fnd::Data(data, data + size));
    return 0;
}
