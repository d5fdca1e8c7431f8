#pragma once

#include "foundation/Coding.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

namespace brivant::testing {

// What the encoder writes for a value; a failure to encode fails the test.
template <class T> fnd::Json encoded(const T& value) {
    auto json = fnd::JSONEncoder().encodeToJson(value);
    EXPECT_TRUE(json.has_value());
    return json.value_or(fnd::Json());
}

} // namespace brivant::testing
