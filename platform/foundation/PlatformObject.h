#pragma once

#include "foundation/Json.h"
#include "foundation/Object.h"

namespace fnd {

// A JSON value as the platform JSON reader gives it: numbers (truth values as Boolean numbers, integers that fit 64
// bits as integers, other numbers as floating), strings, arrays, dictionaries and the shared null.
Id platformObject(const Json& json);

} // namespace fnd
