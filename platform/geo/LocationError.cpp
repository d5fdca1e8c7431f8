/*
 * Builds errors in the location domain; the code is not checked.
 */
#include "geo/LocationError.h"

namespace geo::LocationError {

fnd::Error make(long code) {
    return fnd::Error(std::string(domain), code);
}

} // namespace geo::LocationError
