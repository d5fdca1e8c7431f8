/*
 * Tests the keychain contract on two stores, one in memory and one in files. The parameterised
 * fixture runs the common rules on both: which status each call answers and what identifies an
 * item. The remaining tests concern the file store alone: persistence, sharing between objects on
 * one path, file modes, interrupted writes, reads during updates and damaged files. They look at
 * the directory itself as well as at the returned statuses.
 */
#include "security/FileKeychain.h"
#include "security/InMemoryKeychain.h"

#include "support/TempDirectory.h"
#include "support/TemporaryContainer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

using sec::KeychainItemID;
namespace Status = sec::KeychainStatus;

namespace {
const KeychainItemID token = KeychainItemID::genericPassword("sessionToken");
const fnd::Data first = fnd::dataFromString(R"({"type":"sessionToken","value":"one"})");
const fnd::Data second = fnd::dataFromString(R"({"type":"sessionToken","value":"two"})");

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Keeps the permission bits and drops the file type that st_mode also carries, so the result
    // compares directly with 0700 or 0600.
    return info.st_mode & 0777;
}

// The order of a directory listing is unspecified, so callers rely on the number of names, or on
// the single name when there is one item.
std::vector<std::string> namesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}
} // namespace

// The same rules for every store.
class AnyKeychain : public ::testing::TestWithParam<std::string> {
protected:
    std::shared_ptr<sec::Keychain> makeKeychain() {
        if (GetParam() == "file") {
            // The store gets a subdirectory that does not exist yet, so creating it is part of
            // what the tests cover.
            return std::make_shared<sec::FileKeychain>(directory.path() / "Keychain");
        }
        return std::make_shared<sec::InMemoryKeychain>();
    }
    // Belongs to the fixture, which is built anew for each test: no items carry over, and the
    // directory stays until the test body has finished.
    testsupport::TempDirectory directory;
};

TEST_P(AnyKeychain, AddCopyUpdateAndRemoveAnswerThePlatformsStatuses) {
    auto keychain = makeKeychain();
    EXPECT_EQ(keychain->copy(token).error(), Status::itemNotFound);
    EXPECT_EQ(keychain->update(token, first), Status::itemNotFound);
    EXPECT_EQ(keychain->remove(token), Status::itemNotFound);

    EXPECT_EQ(keychain->add(token, first), Status::success);
    EXPECT_EQ(keychain->copy(token).value(), first);
    // Adding over an item fails and keeps the old value; only an update replaces it.
    EXPECT_EQ(keychain->add(token, second), Status::duplicateItem);
    EXPECT_EQ(keychain->copy(token).value(), first);
    EXPECT_EQ(keychain->update(token, second), Status::success);
    EXPECT_EQ(keychain->copy(token).value(), second);

    EXPECT_EQ(keychain->remove(token), Status::success);
    EXPECT_EQ(keychain->copy(token).error(), Status::itemNotFound);
    // An empty value is still an item. Copy must answer it as success with no bytes, not as
    // itemNotFound.
    EXPECT_EQ(keychain->add(token, fnd::Data{}), Status::success);
    EXPECT_EQ(keychain->copy(token).value(), fnd::Data{});
}

TEST_P(AnyKeychain, ClassServiceAndAccountTogetherNameOneItem) {
    auto keychain = makeKeychain();
    using namespace std::string_literals;
    // The two ids with an embedded NUL would both read label, NUL, alice if service and account
    // were simply joined, so a store has to keep the fields apart. The s suffix matters: a plain C
    // string would stop at the NUL.
    const std::vector<KeychainItemID> ids{KeychainItemID::genericPassword("label"),
                                          KeychainItemID::genericPassword("label", "alice"),
                                          KeychainItemID::genericPassword("label", "bob"),
                                          KeychainItemID::genericPassword("label\0"s, "alice"),
                                          KeychainItemID::genericPassword("label", "\0alice"s),
                                          KeychainItemID::key("label")};
    // All items are added before any is read. Two ids that collided would show up either as a
    // duplicate here or as the wrong index in the second loop.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(keychain->add(ids[i], fnd::Data{static_cast<std::uint8_t>(i)}), Status::success) << i;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(keychain->copy(ids[i]).value(), fnd::Data{static_cast<std::uint8_t>(i)}) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, AnyKeychain, ::testing::Values("memory", "file"));

TEST(FileKeychain, ItemsSurviveANewStoreAndAreSharedBetweenStores) {
    testsupport::TempDirectory directory;
    auto path = directory.path() / "Keychain";
    {
        // The writer is gone before the readers are made, so what they find has to come from the
        // files.
        sec::FileKeychain writer(path);
        ASSERT_EQ(writer.add(token, first), Status::success);
    }
    sec::FileKeychain reader(path);
    sec::FileKeychain other(path);
    EXPECT_EQ(reader.copy(token).value(), first);
    EXPECT_EQ(other.add(token, second), Status::duplicateItem);
    EXPECT_EQ(other.update(token, second), Status::success);
    // The reader has already copied the first value. Seeing the second one means that it does not
    // answer from a stale copy of its own.
    EXPECT_EQ(reader.copy(token).value(), second);
    EXPECT_EQ(other.remove(token), Status::success);
    EXPECT_EQ(reader.copy(token).error(), Status::itemNotFound);
}

TEST(FileKeychain, DefaultStoreLivesInTheContainerLibraryWithPrivateModes) {
    // Must exist before shared() is used, because the default store is placed under the current
    // container's root.
    testsupport::TemporaryContainer container;
    auto keychain = sec::Keychain::shared();
    ASSERT_EQ(keychain->add(token, first), Status::success);
    auto directory = container.root() / "Library" / "Keychain";
    auto names = namesIn(directory);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(modeOf(directory), 0700);
    EXPECT_EQ(modeOf(directory / names[0]), 0600);
    // Another object over the same container sees it.
    EXPECT_EQ(sec::Keychain::shared()->copy(token).value(), first);

    auto memory = std::make_shared<sec::InMemoryKeychain>();
    sec::Keychain::setShared(memory);
    EXPECT_EQ(sec::Keychain::shared(), memory);
    // Null switches back to the default file store. Its item was untouched while the memory store
    // stood in, so the copy finds it again.
    sec::Keychain::setShared(nullptr);
    EXPECT_EQ(sec::Keychain::shared()->copy(token).value(), first);
}

TEST(FileKeychain, AnAddCutOffMidWriteLeavesNoItemAndNoPartialFile) {
    testsupport::TempDirectory directory;
    sec::FileKeychain keychain(directory.path() / "Keychain");
    // Creates the directory and one intact item, so a leftover partial file would raise the count
    // above 1.
    ASSERT_EQ(keychain.add(KeychainItemID::genericPassword("other"), first), Status::success);

    // The file system refuses to grow any file past 4 KiB, as a full disk would, while a 64 KiB item is written.
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that the keychain can report.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Lowers the soft limit alone. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit and the signal handler apply to the whole process, so both are restored right
    // after this call and before any check can fail.
    sec::OSStatus status = keychain.add(token, fnd::Data(64 * 1024, 0x5a));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(status, Status::io);
    EXPECT_EQ(keychain.copy(token).error(), Status::itemNotFound);
    EXPECT_EQ(namesIn(directory.path() / "Keychain").size(), 1u) << "only the earlier item";
    EXPECT_EQ(keychain.add(token, second), Status::success);
    EXPECT_EQ(keychain.copy(token).value(), second);
}

TEST(FileKeychain, UpdateSwapsTheValueWholeWhileOthersRead) {
    testsupport::TempDirectory directory;
    auto path = directory.path() / "Keychain";
    // Each value repeats a single letter, so any mixture of old and new bytes equals neither a nor
    // b.
    const fnd::Data a(64 * 1024, 'a');
    const fnd::Data b(64 * 1024, 'b');
    sec::FileKeychain writer(path);
    ASSERT_EQ(writer.add(token, a), Status::success);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        sec::FileKeychain keychain(path);
        while (!done) {
            auto value = keychain.copy(token);
            // A failed copy counts as torn too: an update must not leave a moment in which the
            // item is missing.
            if (!value || (*value != a && *value != b)) {
                ++torn;
            }
            ++reads;
        }
    });
    for (int i = 0; i < 30; ++i) {
        // Begins with b because a is already stored, so each round changes the value. The last
        // round, i = 29, is odd and leaves a, which the final check expects.
        ASSERT_EQ(writer.update(token, i % 2 == 0 ? b : a), Status::success);
    }
    // The updates may finish before the reader thread gets going. Waiting for ten reads keeps the
    // test from passing without having looked.
    while (reads < 10) {
        std::this_thread::yield();
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(writer.copy(token).value(), a);
}

TEST(FileKeychain, AnItemFileThatDoesNotDecodeAnswersDecodeError) {
    testsupport::TempDirectory directory;
    auto path = directory.path() / "Keychain";
    sec::FileKeychain keychain(path);
    ASSERT_EQ(keychain.add(token, first), Status::success);
    auto file = path / namesIn(path).at(0);
    // Three kinds of damage: text that is not JSON, a well-formed record that names another
    // service than the one asked for, and a matching record whose data cannot be decoded.
    for (std::string damaged : {"not json", R"({"class":"genp","service":"other","account":"","data":""})",
                                R"({"class":"genp","service":"sessionToken","account":"","data":"%%%"})"}) {
        // The temporary stream is closed at the end of this statement, so the damaged text is in
        // the file before copy reads it.
        std::ofstream(file, std::ios::trunc) << damaged;
        EXPECT_EQ(keychain.copy(token).error(), Status::decode) << damaged;
    }
}
