/*
 * Builds the media classes' errors, with the shared domain filled in.
 */
#include "media/CaptureTypes.h"

namespace media {

fnd::Error AVError::make(long code, std::string description) {
    return fnd::Error::described(domain, code, std::move(description));
}

} // namespace media
