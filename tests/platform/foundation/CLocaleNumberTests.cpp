/*
 * Checks that readCLocaleDouble accepts a text only when the whole of it is one number, and that
 * the process locale has no say in this. The first test runs a table of texts. The second builds a
 * German locale in a temporary directory, switches the process to it and puts the old numeric
 * locale back at the end.
 */
#include "foundation/CLocaleNumber.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using fnd::readCLocaleDouble;

TEST(CLocaleNumber, WholeTextMustBeOneLiteralWithoutLeadingBlank) {
    // The last text holds a zero byte, so it needs an explicit length of 3; its literal is split
    // because \05 would be read as one octal escape.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"2", 2.0},
        {"2.5", 2.5},
        {"-1", -1.0},
        {"1e1", 10.0},
        {"+.5", 0.5},
        {"0x10", 16.0},
        {"inf", INFINITY},
        {"-Infinity", -INFINITY},
        {" 2", std::nullopt},
        {"\t2", std::nullopt},
        {"\n2", std::nullopt},
        {"2 ", std::nullopt},
        {"2px", std::nullopt},
        {"2,5", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {std::string("1\0"
                     "5",
                     3),
         std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(readCLocaleDouble(text), expected) << '"' << text << '"';
    }
    // NaN compares unequal even to itself, so it cannot be a row of the table above.
    const auto notANumber = readCLocaleDouble("nan");
    ASSERT_TRUE(notANumber);
    EXPECT_TRUE(std::isnan(*notANumber));
}

namespace {

// Compiles the German locale into `directory` with the C library's own tool; false when that cannot be done here.
bool compileGermanLocale(const std::filesystem::path& directory) {
    const std::string output = (directory / "de_DE.UTF-8").string();
    const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", output.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "localedef", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The spawn result is tested first: with pid still 0, waitpid would wait for some other child
    // in the process group.
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(CLocaleNumber, ProcessLocaleWithADecimalCommaDoesNotChangeTheReading) {
    testsupport::TempDirectory directory;
    if (!compileGermanLocale(directory.path())) {
        GTEST_SKIP() << "localedef cannot build de_DE here";
    }
    // Copied into a string because a later setlocale call may overwrite the returned buffer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The C library consults LOCPATH when it loads a locale, so this must come before setlocale.
    setenv("LOCPATH", directory.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5) << "the process now reads a decimal comma";

    EXPECT_EQ(readCLocaleDouble("1.5"), 1.5);
    EXPECT_EQ(readCLocaleDouble("1,5"), std::nullopt);

    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
}
