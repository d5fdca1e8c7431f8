/*
 * Tests file operations against a real directory tree: the layout of an app's container,
 * permissions, whole-file writes, copying, moving and listing. Each fixture test works in a
 * temporary container through the manager it supplies, and failures are checked by error code as
 * well as by what is left on disk. Writes go through a hidden temporary beside the target, so
 * several tests list the directory afterwards to see that none remains. The last test stands
 * apart, because it changes the environment and the main bundle and has to restore both.
 */
#include "foundation/FileManager.h"

#include "foundation/Bundle.h"
#include "support/TempDirectory.h"
#include "support/TemporaryContainer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
namespace fs = std::filesystem;
using fnd::Data;
using fnd::FileManager;
using fnd::FileProtection;

// Keeps just the permission bits and drops the file type. If stat fails, the zeroed structure
// gives 0 and the failure is recorded.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

class FileManagerTest : public ::testing::Test {
protected:
    // The order of these members matters: the manager is taken from the container and the path
    // from the manager, and members are initialised in the order they are declared.
    testsupport::TemporaryContainer container;
    std::shared_ptr<FileManager> files = container.manager();
    fs::path documents = files->documentsDirectory();
};

TEST_F(FileManagerTest, ContainerDirectoriesArePrivateAndUnderTheRoot) {
    const std::pair<fs::path, fs::path> cases[] = {
        {files->documentsDirectory(), "Documents"},
        {files->libraryDirectory(), "Library"},
        {files->cachesDirectory(), fs::path("Library") / "Caches"},
        {files->temporaryDirectory(), "tmp"},
    };
    for (const auto& [directory, relative] : cases) {
        EXPECT_EQ(directory, container.root() / relative);
        bool isDirectory = false;
        // The left operand of && runs first, so isDirectory has been filled in by the time it is
        // read.
        EXPECT_TRUE(files->fileExists(directory, &isDirectory) && isDirectory) << directory;
        EXPECT_EQ(modeOf(directory), 0700u) << directory;
    }
    EXPECT_EQ(files->homeDirectory(), container.root());
}

TEST_F(FileManagerTest, CreateFileReplacesContentsAndSetsProtection) {
    fs::path file = documents / "notes.txt";
    // The first text is longer than the second, so an overwrite in place without truncation would
    // leave its tail behind and show up in the contents.
    ASSERT_TRUE(files->createFile(file, fnd::dataFromString("a much longer first text")));
    EXPECT_EQ(modeOf(file), 0644u);
    ASSERT_TRUE(files->createFile(file, fnd::dataFromString("short"), FileProtection::complete));
    EXPECT_EQ(files->contents(file), fnd::dataFromString("short"));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(files->contentsOfDirectory(documents), std::vector<std::string>{"notes.txt"}) << "no temporary left";

    // An empty file reads as present but empty data, which differs from the failure given for a
    // missing file.
    ASSERT_TRUE(files->createFile(documents / "empty", Data{}));
    EXPECT_EQ(files->contents(documents / "empty"), Data{});
}

TEST_F(FileManagerTest, ProtectedWriteTightensItsContainerDirectoryOnly) {
    fs::path open = documents / "shared";
    ASSERT_TRUE(files->createDirectory(open, false));
    ::chmod(open.c_str(), 0755);
    // The directory was opened to 0755 just before, so finding 0700 afterwards shows that the
    // protected write itself tightened it.
    ASSERT_TRUE(files->createFile(open / "secret", fnd::dataFromString("x"), FileProtection::completeUnlessOpen));
    EXPECT_EQ(modeOf(open / "secret"), 0600u);
    EXPECT_EQ(modeOf(open), 0700u);

    testsupport::TempDirectory outside;
    ::chmod(outside.path().c_str(), 0755);
    ASSERT_TRUE(files->createFile(outside.path() / "secret", fnd::dataFromString("x"), FileProtection::complete));
    EXPECT_EQ(modeOf(outside.path() / "secret"), 0600u);
    EXPECT_EQ(modeOf(outside.path()), 0755u) << "a directory outside the container is not the manager's";
}

TEST_F(FileManagerTest, FailedWriteInTheMiddleLeavesTheOldFileWholeOrNoFileAtAll) {
    fs::path file = documents / "state.json";
    const Data old = fnd::dataFromString("{\"old\":true}");
    ASSERT_TRUE(files->createFile(file, old));

    // A file-size limit makes the kernel refuse the write part-way, as a full disk would.
    for (const fs::path& target : {file, documents / "new.json"}) {
        SCOPED_TRACE(target);
        // The limit holds for the whole process, so the old value is kept to be put back right
        // after the write.
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default this signal ends the process. Once it is ignored, the write call fails with
        // EFBIG instead.
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        // Only the soft limit goes down; with the hard limit unchanged, a process without
        // privileges may raise it again. The data is 1 << 20 = 1048576 bytes, so it crosses 4096
        // whichever way it is split into writes.
        limited.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        auto written = files->createFile(target, Data(1 << 20, 'n'));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // Limit and handler are restored before the first assertion, since a failing ASSERT
        // returns from the test at once.
        std::signal(SIGXFSZ, previousHandler);

        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().domain(), "NSCocoaErrorDomain");
        // The system's code is translated to the out-of-space error, and the original stays
        // available as the underlying error.
        EXPECT_EQ(written.error().code(), fnd::FileError::writeOutOfSpace);
        ASSERT_NE(written.error().underlyingError(), nullptr);
        EXPECT_EQ(written.error().underlyingError()->code(), EFBIG);
        // Holds in both rounds: the old file is intact when it is the target, and when new.json is
        // the target the listing shows that neither it nor a temporary was left.
        EXPECT_EQ(files->contents(file), old);
        EXPECT_EQ(files->contentsOfDirectory(documents), std::vector<std::string>{"state.json"});
    }
}

TEST_F(FileManagerTest, FirstWriteIntoADirectorySweepsStaleTemporariesOfInterruptedWrites) {
    fs::path directory = documents / "queue";
    ASSERT_TRUE(files->createDirectory(directory, false));
    // The unnamed stream is closed at the end of its statement, so its final write cannot touch
    // the modification time that is set next.
    auto makeFile = [&](const std::string& name, std::chrono::minutes age) {
        std::ofstream(directory / name) << "partial";
        fs::last_write_time(directory / name, fs::file_time_type::clock::now() - age);
    };
    using std::chrono::minutes;
    makeFile(".item.json.a1B2c3", minutes(60));   // left by a write that never ended
    makeFile(".state.json.Zz9Yy8", minutes(600)); // of another file in the same directory
    makeFile(".item.json.q7W8e9", minutes(0));    // a write that may still be going on
    makeFile(".notes.abc", minutes(60));          // not named as a temporary
    makeFile(".config.json", minutes(60));
    makeFile("item.json.a1B2c3", minutes(60));

    ASSERT_TRUE(files->createFile(directory / "item.json", Data{1}));
    // A file is swept only if it has a leading dot, a six-character last part and sufficient age.
    // The suffixes abc and json have the wrong length, item.json.a1B2c3 lacks the dot, and q7W8e9
    // is too fresh. The ages used show that 0 minutes is kept and 60 is swept, but not where the
    // threshold lies.
    const std::vector<std::string> kept{".config.json", ".item.json.q7W8e9", ".notes.abc", "item.json",
                                        "item.json.a1B2c3"};
    EXPECT_EQ(files->contentsOfDirectory(directory).value(), kept);

    // Only the first write into the directory sweeps it.
    makeFile(".item.json.r4T5y6", minutes(60));
    ASSERT_TRUE(files->createFile(directory / "item.json", Data{2}));
    EXPECT_TRUE(fs::exists(directory / ".item.json.r4T5y6"));
}

TEST_F(FileManagerTest, WritingIntoAMissingDirectoryFailsWithNoSuchFile) {
    auto written = files->createFile(documents / "missing" / "file", Data{1});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code(), fnd::FileError::noSuchFile);
    // The error names the requested file, not the temporary that the write would have gone
    // through.
    EXPECT_EQ(written.error().userInfo().at("NSFilePath"), (documents / "missing" / "file").string());
    EXPECT_FALSE(files->contents(documents / "missing" / "file"));
    EXPECT_FALSE(files->contents(documents)) << "a directory has no contents";
    // Opening a pipe for reading normally blocks until a writer appears, so a manager that did so
    // would hang here.
    ASSERT_EQ(::mkfifo((documents / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(files->contents(documents / "pipe")) << "nor has a pipe, which is not waited on either";
}

TEST_F(FileManagerTest, FileExistsTellsFilesFromDirectories) {
    ASSERT_TRUE(files->createFile(documents / "file", Data{1}));
    const std::tuple<fs::path, bool, bool> cases[] = {
        {documents / "file", true, false},
        {documents, true, true},
        {documents / "nothing", false, false},
    };
    for (const auto& [path, exists, directory] : cases) {
        // Starts as the opposite of the expected answer, so the check passes only if the call sets
        // the flag, even for a path that does not exist.
        bool isDirectory = !directory;
        EXPECT_EQ(files->fileExists(path, &isDirectory), exists) << path;
        EXPECT_EQ(isDirectory, directory) << path;
    }
}

TEST_F(FileManagerTest, CreateDirectoryWithAndWithoutIntermediates) {
    fs::path deep = documents / "a" / "b" / "c";
    auto flat = files->createDirectory(deep, false);
    ASSERT_FALSE(flat);
    EXPECT_EQ(flat.error().code(), fnd::FileError::noSuchFile);

    ASSERT_TRUE(files->createDirectory(deep, true, FileProtection::complete));
    // The topmost directory created on the way is as private as the requested one.
    EXPECT_EQ(modeOf(documents / "a"), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);
    EXPECT_TRUE(files->createDirectory(deep, true)) << "an existing directory is fine with intermediates";

    // The same existing directory is an error without intermediates, so this flag also decides
    // whether creation may be repeated.
    auto again = files->createDirectory(deep, false);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code(), fnd::FileError::writeFileExists);

    ASSERT_TRUE(files->createFile(documents / "plain", Data{1}));
    EXPECT_FALSE(files->createDirectory(documents / "plain", true)) << "a file stands in the way";
}

TEST_F(FileManagerTest, CopyMoveAndRemove) {
    fs::path tree = documents / "tree";
    ASSERT_TRUE(files->createDirectory(tree / "inner", true));
    ASSERT_TRUE(files->createFile(tree / "inner" / "leaf", fnd::dataFromString("leaf")));

    // Copying takes the whole tree, and the source has to survive it; the move below takes the
    // tree to another directory and leaves nothing behind.
    ASSERT_TRUE(files->copyItem(tree, documents / "copy"));
    EXPECT_EQ(files->contents(documents / "copy" / "inner" / "leaf"), fnd::dataFromString("leaf"));
    EXPECT_TRUE(files->fileExists(tree / "inner" / "leaf"));

    ASSERT_TRUE(files->moveItem(documents / "copy", files->cachesDirectory() / "moved"));
    EXPECT_FALSE(files->fileExists(documents / "copy"));
    EXPECT_EQ(files->contents(files->cachesDirectory() / "moved" / "inner" / "leaf"), fnd::dataFromString("leaf"));

    ASSERT_TRUE(files->removeItem(tree));
    EXPECT_FALSE(files->fileExists(tree));
    auto missing = files->removeItem(tree);
    ASSERT_FALSE(missing);
    // Removal reports a missing item as noSuchFile, while copy and move report a missing source as
    // readNoSuchFile.
    EXPECT_EQ(missing.error().code(), fnd::FileError::noSuchFile);
}

TEST_F(FileManagerTest, CopyAndMoveRefuseAnExistingDestinationOrAMissingSource) {
    ASSERT_TRUE(files->createFile(documents / "from", fnd::dataFromString("new")));
    ASSERT_TRUE(files->createFile(documents / "to", fnd::dataFromString("old")));
    // Both operations keep the same contract. The refused copy changes nothing, so the move in the
    // second round starts from the same two files.
    for (bool move : {false, true}) {
        auto result = move ? files->moveItem(documents / "from", documents / "to")
                           : files->copyItem(documents / "from", documents / "to");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code(), fnd::FileError::writeFileExists);
        EXPECT_EQ(files->contents(documents / "to"), fnd::dataFromString("old"));
        EXPECT_TRUE(files->fileExists(documents / "from"));

        auto absent = move ? files->moveItem(documents / "none", documents / "x")
                           : files->copyItem(documents / "none", documents / "x");
        ASSERT_FALSE(absent);
        EXPECT_EQ(absent.error().code(), fnd::FileError::readNoSuchFile);
    }
}

TEST_F(FileManagerTest, ReplaceItemRenamesOverTheOriginalOrFailsLeavingItWhole) {
    ASSERT_TRUE(files->createFile(documents / "clip", fnd::dataFromString("old")));
    ASSERT_TRUE(files->createFile(documents / ".clip.new", fnd::dataFromString("new")));
    ASSERT_TRUE(files->replaceItem(documents / "clip", documents / ".clip.new"));
    EXPECT_EQ(files->contents(documents / "clip"), fnd::dataFromString("new"));
    EXPECT_FALSE(files->fileExists(documents / ".clip.new"));

    // The rename has used up the replacement, so the same call now fails for want of a source and
    // must not touch the original.
    auto missing = files->replaceItem(documents / "clip", documents / ".clip.new");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), fnd::FileError::readNoSuchFile);
    EXPECT_EQ(files->contents(documents / "clip"), fnd::dataFromString("new"));

    ASSERT_TRUE(files->createFile(documents / "fresh.new", fnd::dataFromString("first")));
    ASSERT_TRUE(files->replaceItem(documents / "fresh", documents / "fresh.new")) << "no original is needed";
    EXPECT_EQ(files->contents(documents / "fresh"), fnd::dataFromString("first"));
}

TEST_F(FileManagerTest, ContentsOfDirectoryIsSortedAndFailsOnAFile) {
    // Created out of order to show the sorting. Hidden names are listed too, and the dot comes
    // before the letters in byte order.
    for (const char* name : {"b", "a", ".hidden", "c"}) {
        ASSERT_TRUE(files->createFile(documents / name, Data{}));
    }
    EXPECT_EQ(files->contentsOfDirectory(documents), (std::vector<std::string>{".hidden", "a", "b", "c"}));
    auto listed = files->contentsOfDirectory(documents / "a");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().domain(), "NSCocoaErrorDomain");
}

TEST_F(FileManagerTest, SharedManagerIsSettableAndFallsBackToTheDefault) {
    EXPECT_EQ(FileManager::shared(), FileManager::defaultManager());
    auto other = FileManager::create(container.root() / "other");
    FileManager::setShared(other);
    EXPECT_EQ(FileManager::shared(), other);
    // A null manager clears the override, and shared() then follows the default again.
    FileManager::setShared(nullptr);
    EXPECT_EQ(FileManager::shared(), FileManager::defaultManager());

    // Changing the root replaces the default manager with another object. Holding the old one
    // keeps it alive, so the new one cannot happen to get its address.
    auto before = FileManager::defaultManager();
    FileManager::setContainerRoot(container.root() / "moved");
    EXPECT_NE(FileManager::defaultManager(), before);
    EXPECT_EQ(FileManager::defaultManager()->homeDirectory(), container.root() / "moved");
    EXPECT_EQ(FileManager::containerRoot(), container.root() / "moved");
}

// Without a root of its own, an app's container is named by its bundle's identifier, so that apps do not share one.
TEST(StandardContainer, IsNamedByTheMainBundlesIdentifier) {
    testsupport::TempDirectory data;
    const char* previousData = std::getenv("XDG_DATA_HOME");
    // setenv may invalidate the pointer from getenv, so the text is copied first. Afterwards the
    // pointer only tells whether the variable was set at all.
    const std::string keptData = previousData ? previousData : "";
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    auto previousMain = fnd::Bundle::main();
    // An identifier counts only if it is a single plain directory name; otherwise the shared
    // parent is used. Joining paths would let ../elsewhere climb out, and an absolute /etc would
    // replace the whole path.
    const std::pair<const char*, fs::path> cases[] = {
        {R"({"CFBundleIdentifier": "com.example.host"})", data.path() / "brivant" / "com.example.host"},
        {"{}", data.path() / "brivant"},
        {R"({"CFBundleIdentifier": ""})", data.path() / "brivant"},
        {R"({"CFBundleIdentifier": ".."})", data.path() / "brivant"},
        {R"({"CFBundleIdentifier": "../elsewhere"})", data.path() / "brivant"},
        {R"({"CFBundleIdentifier": "/etc"})", data.path() / "brivant"},
    };
    for (const auto& [info, expected] : cases) {
        testsupport::TempDirectory bundle;
        // The unnamed stream closes here, so the file is complete before the bundle is created
        // from its directory.
        std::ofstream(bundle.path() / "Info.json") << info;
        fnd::Bundle::setMain(fnd::Bundle::create(bundle.path()));
        // EXPECT rather than ASSERT lets the loop run on, so a mismatch cannot skip the restoring
        // steps below.
        EXPECT_EQ(FileManager::standardContainerRoot(), expected) << info;
    }
    fnd::Bundle::setMain(previousMain);
    // An unset variable is removed again and not set to an empty text, because the two are
    // different states.
    if (previousData) {
        ::setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

} // namespace
