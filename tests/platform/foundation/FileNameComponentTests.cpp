/*
 * Checks that any given name is turned into one plain file name that cannot leave its directory.
 */
#include "foundation/FileNameComponent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(SafeFileNameComponent, SeparatorsNulAndLeadingDotsBecomeUnderscores) {
    // Replacement goes character by character, so ../x gives three underscores before the x. Dots
    // after the start stay.
    const std::pair<std::string, std::string> cases[] = {
        {"terms", "terms"},     {"a/b", "a_b"},       {"../x", "___x"},
        {"..", "__"},           {".", "_"},           {"", "_"},
        {".hidden", "_hidden"}, {"a\\b", "a_b"},      {std::string("a\0b", 3), "a_b"},
        {"v1.2..3", "v1.2..3"}, {"résumé", "résumé"},
    };
    const std::filesystem::path directory = "/tmp/brivant-files";
    for (const auto& [name, expected] : cases) {
        auto safe = fnd::safeFileNameComponent(name);
        EXPECT_EQ(safe, expected) << name;
        // Always exactly one entry of its directory.
        auto path = (directory / safe).lexically_normal();
        // Normalising would resolve a remaining .. or split at a slash, and the parent would then
        // differ.
        EXPECT_EQ(path.parent_path(), directory) << name;
        EXPECT_EQ(path.filename().string(), safe) << name;
    }
}
