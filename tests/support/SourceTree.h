#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

namespace detail {

// The checkout that configured the build this program lies in: the first folder above the executable that holds a
// CMakeCache.txt names it. Empty when there is none (a program copied out of its build).
inline std::filesystem::path configuredCheckout() {
    static const std::filesystem::path checkout = [] {
        constexpr std::string_view key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        std::error_code error;
        auto directory = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        for (; !error && !directory.empty(); directory = directory.parent_path()) {
            std::ifstream cache(directory / "CMakeCache.txt");
            for (std::string line; cache && std::getline(cache, line);) {
                if (line.starts_with(key)) {
                    return std::filesystem::path(line.substr(key.size()));
                }
            }
            if (directory == directory.root_path()) {
                break;
            }
        }
        return std::filesystem::path();
    }();
    return checkout;
}

} // namespace detail

// A path inside the checkout, whatever the working directory (the path itself may not exist yet: a first reference
// image is recorded into it). The checkout beside the framework bundle the tests are given comes first, when it holds
// the tests; then the one that configured this build. __FILE__ is the last resort: ccache makes it relative to the
// compiler's working directory.
inline std::filesystem::path sourcePath(const std::filesystem::path& relative) {
    if (const char* resources = std::getenv("BRIVANT_RESOURCES")) {
        auto checkout = std::filesystem::path(resources).parent_path();
        if (std::filesystem::exists(checkout / "tests" / "support")) {
            return checkout / relative;
        }
    }
    if (auto checkout = detail::configuredCheckout(); !checkout.empty()) {
        return checkout / relative;
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / relative;
}

} // namespace testsupport
