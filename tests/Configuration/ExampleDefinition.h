#pragma once

#include "foundation/Json.h"
#include "support/SourceTree.h"

#include <fstream>
#include <sstream>

namespace brivant::testing {

// The example host app's definition, as shipped.
inline fnd::Json exampleDefinition() {
    std::ifstream file(testsupport::sourcePath("examples/app/app.json"));
    std::stringstream text;
    text << file.rdbuf();
    return fnd::Json::parse(text.str());
}

} // namespace brivant::testing
