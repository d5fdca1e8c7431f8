#pragma once

#include <nlohmann/json.hpp>

namespace fnd {

// The JSON value everywhere: key order is part of several stored formats.
using Json = nlohmann::ordered_json;

} // namespace fnd
