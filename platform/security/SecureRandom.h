#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"

#include <cstddef>
#include <expected>

namespace sec {

// Bytes from the system's cryptographically secure generator.
std::expected<fnd::Data, fnd::Error> randomBytes(std::size_t count);

} // namespace sec
