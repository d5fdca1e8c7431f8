#pragma once

#include <cstdlib>
#include <filesystem>

namespace testsupport {

// A path inside the checkout. __FILE__ can be relative to the compiler's working directory (ccache rewrites it),
// so the checkout is found beside the framework bundle the tests are given, when it holds the tests (the path
// itself may not exist yet: a first reference image is recorded into it).
inline std::filesystem::path sourcePath(const std::filesystem::path& relative) {
    if (const char* resources = std::getenv("BRIVANT_RESOURCES")) {
        auto checkout = std::filesystem::path(resources).parent_path();
        if (std::filesystem::exists(checkout / "tests" / "support")) {
            return checkout / relative;
        }
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / relative;
}

} // namespace testsupport
