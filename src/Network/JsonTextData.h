#pragma once

#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <type_traits>

namespace brivant {

// A JSON object archived as the data of its compact JSON text (Base64 text in a JSON archive). Decoding parses
// any JSON value but keeps only an object: another value gives an empty object; data that is not JSON fails.
struct JsonTextData {
    fnd::Json value = fnd::Json::object();
};

void encode(fnd::Encoder& encoder, const JsonTextData& data);
JsonTextData decode(fnd::Decoder& decoder, std::type_identity<JsonTextData>);

} // namespace brivant
