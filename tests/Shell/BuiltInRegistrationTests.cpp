#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// A host that skips the registration gets one error from the load, naming the call it skipped, rather than a
// built-in type refused as unknown or an exception on another thread later.
TEST(BuiltInRegistration, ALoadWithoutItIsOneErrorNamingTheCall) {
    std::string command = std::string("'") + BRIVANT_UNREGISTERED_HOST_CHILD + "' '" +
                          testsupport::sourcePath("examples/app/app.json").string() + "' 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), int(buffer.size()), child)) {
        output += buffer.data();
    }
    int status = ::pclose(child);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output, "The built-in step types, screens and bridges are not registered: call "
                      "AppConfigurationDependencies::registerBuiltIns() once at start-up, before the first app "
                      "definition loads.\n");
}

} // namespace
