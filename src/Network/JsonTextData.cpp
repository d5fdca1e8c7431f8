/*
 * Archives a JSON object as data inside the surrounding archive and reads it back, reporting
 * failures through the coder rather than the return value.
 */
#include "Network/JsonTextData.h"

namespace brivant {

void encode(fnd::Encoder& encoder, const JsonTextData& data) {
    auto text = fnd::jsonWriteData(data.value);
    if (!text) {
        encoder.invalidValue("JSON object", text.error().localizedDescription());
        return;
    }
    encoder.encode(*text);
}

JsonTextData decode(fnd::Decoder& decoder, std::type_identity<JsonTextData>) {
    auto data = decoder.decode<fnd::Data>();
    // The decoder already holds the error, so parsing is skipped; the empty object returned is
    // only a placeholder.
    if (decoder.failed()) {
        return {};
    }
    auto json = fnd::jsonRead(data);
    if (!json) {
        decoder.fail(fnd::DecodingError::dataCorrupted(decoder.codingPath(), "The given data was not valid JSON.",
                                                       json.error()));
        return {};
    }
    if (!json->is_object()) {
        return {};
    }
    return {std::move(*json)};
}

} // namespace brivant
