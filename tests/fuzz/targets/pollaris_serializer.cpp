#include "FuzzTarget.h"
#include "Pollaris/Common/Model/PLQESerializer.h"

// A step definition as a server or an app definition hands it over: decoded, and what decodes written back.
BRIVANT_FUZZ_TARGET(pollaris_serializer) {
    auto object = pollaris::PLQESerializer::objectFromJSONData(fnd::Data(data, data + size));
    if (object && *object) {
        (void)pollaris::PLQESerializer::JSONDataForObject(*object);
    }
    return 0;
}
