/*
 * Replays the stored corpus through the registered fuzz targets as ordinary tests. Registration
 * objects fill one shared list during static initialization, and the parameterized suite then runs
 * each target over the files in the folder of its name. A second test walks the folders the other
 * way, to find any without a target.
 */
#include "FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzzing {

namespace {

// A function-local static, so the list exists before the first Registration in another translation
// unit appends to it, whatever the initialization order.
std::vector<Target>& registry() {
    static std::vector<Target> all;
    return all;
}

std::vector<std::filesystem::path> corpusFiles(const std::string& name) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(BRIVANT_FUZZ_CORPUS) / name)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting keeps the replay order stable.
    std::ranges::sort(files);
    return files;
}

class CorpusReplay : public ::testing::TestWithParam<Target> {};

} // namespace

void PrintTo(const Target& target, std::ostream* out) {
    *out << target.name;
}

const std::vector<Target>& targets() {
    return registry();
}

Registration::Registration(std::string_view name, Entry entry) {
    registry().push_back({std::string(name), entry});
}

// A crash, a sanitizer report or a hang fails the test; the return value carries nothing.
TEST_P(CorpusReplay, EveryCorpusFileEndsInAValueOrAnError) {
    auto files = corpusFiles(GetParam().name);
    // Without this, an empty folder would pass having run nothing.
    ASSERT_FALSE(files.empty()) << "no seed corpus for " << GetParam().name;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        GetParam().entry(bytes.data(), bytes.size());
    }
}

// GoogleTest evaluates the generator when it is initialized in main, after static registrations
// have run.
INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(targets()),
                         [](const ::testing::TestParamInfo<Target>& info) { return info.param.name; });

TEST(CorpusReplay, EveryCorpusFolderHasATarget) {
    for (const auto& entry : std::filesystem::directory_iterator(BRIVANT_FUZZ_CORPUS)) {
        EXPECT_TRUE(std::ranges::any_of(targets(), [&](const Target& t) { return t.name == entry.path().filename(); }))
            << entry.path();
    }
}

} // namespace fuzzing
