/*
 * Checks an HTTP answer's status and JSON shape, each function returning what it accepts or a
 * platform error.
 */
#include "Network/ResponseHelpers.h"

namespace brivant {

std::expected<fnd::Data, fnd::Error> validateHTTPStatus(fnd::Data data, const net::HTTPURLResponse& response) {
    int status = response.statusCode();
    // The body is lost on a refusal: 204 passes its bytes on, 304 leaves only a URL error with
    // code 304.
    if (status < 200 || status > 299) {
        return std::unexpected(fnd::URLError::make(status));
    }
    return data;
}

std::expected<fnd::Json, fnd::Error> parseJSONObject(const fnd::Data& data) {
    auto json = fnd::jsonRead(data);
    if (!json) {
        return json;
    }
    // A bare 42 that reads as JSON stops here.
    if (!json->is_object() && !json->is_array()) {
        return std::unexpected(fnd::CocoaError::make(
            fnd::CocoaError::propertyListReadCorrupt,
            "JSON text did not start with array or object and option to allow fragments not set."));
    }
    return json;
}

std::expected<fnd::Json, fnd::Error> castToDictionary(const fnd::Json& value) {
    if (!value.is_object()) {
        return std::unexpected(fnd::URLError::make(fnd::URLError::badServerResponse));
    }
    return value;
}

} // namespace brivant
