/*
 * Tests a key-value store that keeps its values in a JSON file and writes a changed value during
 * set. Each test works in its own temporary container, stores values through one instance and
 * usually reads them back through another. Because createAtPath returns the living instance for a
 * file, a test that wants to see what reached the disk either lets the first instance go out of
 * scope or constructs a second one directly. Values that could not be written stay in memory, and
 * synchronize tries the write again.
 */
#include "foundation/UserDefaults.h"

#include "foundation/FileManager.h"
#include "support/TemporaryContainer.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {
namespace fs = std::filesystem;
using fnd::Data;
using fnd::Json;
using fnd::UserDefaults;

class UserDefaultsTest : public ::testing::Test {
protected:
    // Must be declared before file, whose initializer asks it for the root.
    testsupport::TemporaryContainer container;
    fs::path file = container.root() / "defaults.json";
};

TEST_F(UserDefaultsTest, EveryKindOfValueSurvivesANewInstance) {
    const Data bytes{0x00, 0xff, 0x10, '$'};
    // These keys look like the markers an encoder might use for bytes. The dictionary must come
    // back as it was, with "lookalike" still a dictionary holding a string, while the real bytes
    // added below come back as bytes.
    Json nested = Json::parse(
        R"({"$data": "not bytes", "$$x": 1, "lookalike": {"$data": "00ff"}, "list": [true, "true", 1, 1.5], "inner": {}})");
    nested["inner"]["blob"] = Json::binary(Json::binary_t(bytes));
    {
        auto defaults = UserDefaults::createAtPath(file);
        defaults->set("flag", true);
        defaults->set("text", "true");
        // This is -(2^53 + 1), which a double cannot hold; a detour through floating point would
        // return a neighbouring value.
        defaults->set("count", std::int64_t{-9007199254740993});
        defaults->set("whole", 3.0);
        defaults->set("ratio", 2.5);
        // JSON has no notation for infinity, so this value checks that the store encodes it in
        // some other way and restores it.
        defaults->set("infinite", -HUGE_VAL);
        defaults->set("token", "4F6C1A8E-7B2D-4C3E-9A1F-0E2D3C4B5A69");
        defaults->set("blob", bytes);
        defaults->set("nested", nested);
        defaults->set("$dollar", "kept");
    }
    auto reread = UserDefaults::createAtPath(file);
    EXPECT_EQ(reread->boolForKey("flag"), true);
    EXPECT_EQ(reread->stringForKey("text"), "true");
    EXPECT_EQ(reread->integerForKey("count"), -9007199254740993);
    // A whole-valued double must not come back as the integer 3.
    EXPECT_TRUE(reread->objectForKey("whole")->is_number_float());
    EXPECT_EQ(reread->doubleForKey("ratio"), 2.5);
    EXPECT_EQ(reread->doubleForKey("infinite"), -HUGE_VAL);
    EXPECT_EQ(reread->dataForKey("blob"), bytes);
    EXPECT_EQ(reread->dictionaryForKey("nested"), nested);
    EXPECT_EQ(reread->stringForKey("$dollar"), "kept");
    EXPECT_EQ(reread->dictionaryRepresentation().size(), 10u);
}

TEST_F(UserDefaultsTest, TypedReadersAnswerOnlyForTheirKind) {
    auto defaults = UserDefaults::createAtPath(file);
    defaults->set("bool", true);
    defaults->set("text", "true");
    // The one value with two readers: an integer can also be read as a double. The reverse does
    // not hold for 0.5, and a flag is not a number, nor is 1 a flag.
    defaults->set("int", 1);
    defaults->set("double", 0.5);
    defaults->set("data", Data{1});
    defaults->set("array", Json::array({1}));
    defaults->set("dictionary", Json::object({{"a", 1}}));

    // Columns: bool, integer, double, string, data, array, dictionary.
    const std::pair<std::string, std::array<bool, 7>> cases[] = {
        {"bool", {true, false, false, false, false, false, false}},
        {"text", {false, false, false, true, false, false, false}},
        {"int", {false, true, true, false, false, false, false}},
        {"double", {false, false, true, false, false, false, false}},
        {"data", {false, false, false, false, true, false, false}},
        {"array", {false, false, false, false, false, true, false}},
        {"dictionary", {false, false, false, false, false, false, true}},
        {"missing", {false, false, false, false, false, false, false}},
    };
    for (const auto& [key, kinds] : cases) {
        const std::array<bool, 7> found{
            defaults->boolForKey(key).has_value(),       defaults->integerForKey(key).has_value(),
            defaults->doubleForKey(key).has_value(),     defaults->stringForKey(key).has_value(),
            defaults->dataForKey(key).has_value(),       defaults->arrayForKey(key).has_value(),
            defaults->dictionaryForKey(key).has_value(),
        };
        EXPECT_EQ(found, kinds) << key;
        EXPECT_EQ(defaults->objectForKey(key).has_value(), key != "missing") << key;
    }
}

TEST_F(UserDefaultsTest, RemovalIsPersistedAndTheFileIsPrivateJson) {
    {
        auto defaults = UserDefaults::createAtPath(file);
        defaults->set("keep", "yes");
        defaults->set("drop", 1);
        defaults->set("nulled", 2);
        defaults->removeObjectForKey("drop");
        // Setting null acts as a removal: the key is gone from the file and is not stored as a
        // JSON null.
        defaults->set("nulled", Json());
        EXPECT_FALSE(defaults->objectForKey("drop"));
    }
    auto reread = UserDefaults::createAtPath(file);
    EXPECT_EQ(reread->dictionaryRepresentation(), Json::parse(R"({"keep": "yes"})"));

    std::ifstream in(file);
    EXPECT_EQ(Json::parse(in), Json::parse(R"({"keep": "yes"})"));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask keeps the permission bits alone; 0600 lets only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UserDefaultsTest, InstancesOfOneFileAreSharedWhileAlive) {
    auto first = UserDefaults::createAtPath(file);
    // Another spelling of the same path, so instances must be matched by the file meant and not by
    // the raw text. Two separate instances would each overwrite the other's changes.
    auto second = UserDefaults::createAtPath(container.root() / "." / "defaults.json");
    EXPECT_EQ(first, second);
    second->set("seen", true);
    EXPECT_EQ(first->boolForKey("seen"), true);
}

TEST_F(UserDefaultsTest, StandardAndSuitesLiveInTheContainerPreferences) {
    auto standard = UserDefaults::standard();
    EXPECT_EQ(standard->filePath(), container.root() / "Library" / "Preferences" / "standard.json");
    EXPECT_EQ(UserDefaults::standard(), standard);
    standard->set("ahoy.currentVisitorToken", "T");
    EXPECT_TRUE(fs::exists(standard->filePath()));

    auto suite = UserDefaults::create("com.example.tests");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->filePath(), container.root() / "Library" / "Preferences" / "com.example.tests.json");
    EXPECT_FALSE(suite->objectForKey("ahoy.currentVisitorToken"));
    // The suite name becomes a file name, so a name that is empty, consists of dots or contains a
    // slash yields no instance; otherwise the path could leave the preferences directory.
    for (const char* unsafe : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_EQ(UserDefaults::create(unsafe), nullptr) << unsafe;
    }

    // A newer container moves the home directory while the first still exists. standard() must
    // look up its path afresh and not return the instance it gave out before, whose token would
    // then show up here.
    testsupport::TemporaryContainer other;
    auto moved = UserDefaults::standard();
    EXPECT_EQ(moved->filePath(), other.root() / "Library" / "Preferences" / "standard.json");
    EXPECT_FALSE(moved->objectForKey("ahoy.currentVisitorToken"));
}

TEST_F(UserDefaultsTest, UnreadableFileStartsEmpty) {
    // Nested far too deeply to decode on the stack, and a valid file followed by a NUL and more.
    std::string deep = "{\"a\":" + std::string(20'000, '[') + std::string(20'000, ']') + "}";
    // The explicit length is needed because a plain C string would stop at the NUL: 7 characters,
    // the NUL and 7 more make 15.
    std::string afterNul = std::string("{\"a\":1}\0{\"b\":2}", 15);
    for (std::string_view stored : {std::string_view("not json"), std::string_view("[1, 2]"),
                                    std::string_view("{\"a\": "), std::string_view(deep), std::string_view(afterNul)}) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the store below reads it.
        std::ofstream(file, std::ios::trunc | std::ios::binary) << stored;
        // Built directly, since createAtPath could return a living instance that never read this
        // text.
        auto defaults = std::make_shared<UserDefaults>(file, fnd::FileManager::defaultManager());
        EXPECT_TRUE(defaults->dictionaryRepresentation().empty()) << stored.substr(0, 20);
        defaults->set("fresh", 1);
        ASSERT_TRUE(defaults->synchronize());
        EXPECT_EQ(std::make_shared<UserDefaults>(file, fnd::FileManager::defaultManager())->integerForKey("fresh"), 1);
    }
}

TEST_F(UserDefaultsTest, AFailedWriteIsKeptUntilSynchronizeSucceeds) {
    // A regular file where the parent directory belongs makes each write fail, whatever the
    // permissions of the user running the test.
    fs::path blocker = container.root() / "blocker";
    std::ofstream(blocker) << "a file where a directory should be";
    auto defaults = UserDefaults::createAtPath(blocker / "defaults.json");
    defaults->set("pending", 7);
    EXPECT_EQ(defaults->integerForKey("pending"), 7);
    EXPECT_FALSE(defaults->synchronize());

    // With the blocker gone no directory exists either, so synchronize has to create it before
    // writing the pending value.
    fs::remove(blocker);
    ASSERT_TRUE(defaults->synchronize());
    // defaults is still alive here, so only a directly built instance proves that the value
    // reached the disk.
    auto reread = std::make_shared<UserDefaults>(blocker / "defaults.json", fnd::FileManager::defaultManager());
    EXPECT_EQ(reread->integerForKey("pending"), 7);
}

// Counts the writes of the file.
class CountingWrites final : public fnd::FileManager {
public:
    using FileManager::FileManager;
    int writes = 0;
    std::expected<void, fnd::Error> createFile(const Path& path, const Data& contents,
                                               fnd::FileProtection protection) override {
        // Counts the attempt before forwarding it, so a write that fails is counted as well.
        ++writes;
        return FileManager::createFile(path, contents, protection);
    }
};

TEST_F(UserDefaultsTest, OnlyAChangeIsWritten) {
    struct Case {
        const char* name;
        Json first;
        Json second;
        int writes;
    };
    // Number kinds matter: Json treats 1 and 1.0 as equal, yet the change must be written or the
    // stored kind would be stale. Structures are written again even when equal, hence 2 for the
    // same array set twice. Removing a missing key writes nothing.
    const Case cases[] = {
        {"the same flag", true, true, 1},
        {"the same text", "a", "a", 1},
        {"another value", 1, 2, 2},
        {"an equal number of another kind", 1, 1.0, 2},
        {"a flag for a number", 1, true, 2},
        {"an equal structure", Json::parse(R"({"a": [1]})"), Json::parse(R"({"a": [1]})"), 2},
        {"a removal", 1, Json(), 2},
        {"the removal of nothing", Json(), Json(), 0},
    };
    for (const auto& c : cases) {
        // Each case starts without a file; a value left by the previous case could equal the first
        // one set and hide a write.
        fs::remove(file);
        auto files = std::make_shared<CountingWrites>(container.root());
        auto defaults = std::make_shared<UserDefaults>(file, files);
        defaults->set("key", c.first);
        defaults->set("key", c.second);
        EXPECT_EQ(files->writes, c.writes) << c.name;
        auto reread = std::make_shared<UserDefaults>(file, fnd::FileManager::defaultManager());
        if (c.second.is_null()) {
            EXPECT_FALSE(reread->objectForKey("key")) << c.name;
        } else {
            // As written: 1.0 stays a floating number, true a flag.
            EXPECT_EQ(reread->dictionaryRepresentation()["key"].dump(), c.second.dump()) << c.name;
        }
    }
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
    auto defaults = UserDefaults::createAtPath(file);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while earlier threads run; defaults
        // can be a reference because the threads are joined before it goes away.
        writers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                defaults->set("k" + std::to_string(t) + "-" + std::to_string(i), i);
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    // Four threads with ten distinct keys each give 40 entries. Reading from disk also shows that
    // the last write held the changes of the other threads.
    auto reread = std::make_shared<UserDefaults>(file, fnd::FileManager::defaultManager());
    EXPECT_EQ(reread->dictionaryRepresentation().size(), 40u);
}

} // namespace
