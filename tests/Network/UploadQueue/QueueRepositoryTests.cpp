/*
 * Checks how queued uploads are stored on disk, read back and removed, using real files in a
 * temporary container. The fixture builds a session whose snapshot lists attached files and
 * enqueues tasks with it; the tests then follow the returned item path through loading and
 * removal. Removal takes the session that loading gave back, so an item is loaded before it is
 * removed. Some tests also change the directory behind the repository's back, or open a second
 * repository on it, to tell what is remembered from what is read from disk.
 */
#include "Network/UploadQueue/QueueRepository.h"

#include "Network/MultipleFileUploadTask.h"
#include "Network/ResultsUploadTask.h"
#include "Session/SessionFakes.h"
#include "foundation/UUID.h"
#include "support/LogCapture.h"
#include "support/TempDirectory.h"
#include "support/TemporaryContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

using brivant::QueueRepository;
using brivant::ResultsUploadTask;
namespace fs = std::filesystem;

namespace {

// A type name other than MultipleFileUploadTask falls through to the results decoder, so a test
// that stores a third kind of task needs a branch of its own here.
QueueRepository::TaskMapper mapper() {
    return [](const std::string& type) {
        return type == "MultipleFileUploadTask" ? brivant::queueableTaskDecoder<brivant::MultipleFileUploadTask>()
                                                : brivant::queueableTaskDecoder<ResultsUploadTask>();
    };
}

class QueueRepositoryTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order and build on each other: the container supplies
    // the file manager, which the repository and the queue path both use. The container must stay
    // first.
    testsupport::TemporaryContainer container;
    std::shared_ptr<fnd::FileManager> files = container.manager();
    QueueRepository repository{files};
    // Spelled out rather than asked of the repository, so the tests also pin where the directory
    // lies.
    fs::path queue = files->documentsDirectory() / ".queue";

    // A session whose snapshot lists the given files, each made on disk.
    std::shared_ptr<brivant::Session> sessionWith(const std::vector<std::string>& names) {
        auto session = testsupport::makeSession(files, testsupport::server("https://api.example.com/"));
        // Gives `{form.id}` a value to resolve, so that `upload/{form.id}` becomes `upload/7`.
        session->appendSessionValues({{"form", fnd::Any::Map{{"id", "7"}}}});
        std::vector<brivant::FileInformation> attached;
        for (const auto& name : names) {
            attached.push_back(testsupport::fileAt(files->documentsDirectory() / name, "image/jpeg", name, name));
        }
        session->appendProvider(std::make_shared<testsupport::FilesResult>("photo", attached), "photo");
        return session;
    }

    // The answer has two layers: the outer one tells success from failure, the inner one is empty
    // when the task cannot be stored. Either miss is recorded as a test failure and yields an
    // empty path, so nothing absent is dereferenced.
    fs::path enqueue(const brivant::AsyncTask& task, const brivant::Session& session) {
        auto stored = repository.enqueueTask(task, session);
        EXPECT_TRUE(stored && *stored);
        return stored && *stored ? **stored : fs::path();
    }

    // The token is a text that is easy to search for, so a test can show that it does not reach
    // the item file.
    static ResultsUploadTask results() {
        return ResultsUploadTask("upload/{form.id}", {"form"},
                                 brivant::Credential(brivant::CredentialType::token, "secret-token", fnd::Date()),
                                 true);
    }
};

TEST_F(QueueRepositoryTest, EachTaskBecomesItsOwnPrivateItemFileThatReadsBackWithoutTheCredential) {
    auto session = sessionWith({"a.jpg"});
    fs::path first = enqueue(results(), *session);
    // Enqueuing an equal task with the same session again must give a second item; duplicates are
    // not merged.
    fs::path second = enqueue(results(), *session);
    EXPECT_NE(first, second);
    EXPECT_EQ(repository.queueItems(), (std::vector{first, second}));
    for (const auto& item : {first, second}) {
        EXPECT_EQ(item.parent_path(), queue);
        EXPECT_EQ(item.extension(), ".backup");
        EXPECT_TRUE(fnd::UUID::fromString(item.stem().string()));
        struct stat info {};
        ASSERT_EQ(::stat(item.c_str(), &info), 0);
        // The mask drops the file type bits of st_mode and leaves the permissions: only the owner
        // may read and write the item.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    struct stat info {};
    ASSERT_EQ(::stat(queue.c_str(), &info), 0);
    // A directory also needs the execute bit, or its owner could not open the items inside.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto text = fnd::stringFromData(*files->contents(first));
    auto json = fnd::Json::parse(text);
    EXPECT_EQ(json["name"], first.stem().string());
    EXPECT_EQ(json["taskType"], "ResultsUploadTask");
    EXPECT_TRUE(json["session"].is_string() && json["task"].is_string());
    EXPECT_EQ(text.find("secret-token"), std::string::npos);

    auto loaded = repository.loadQueueItem(first, mapper());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().localizedDescription();
    auto task = std::dynamic_pointer_cast<const ResultsUploadTask>(loaded->task);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->input(), "upload/{form.id}");
    EXPECT_EQ(task->requestPropertyIdentifiers(), std::vector<std::string>{"form"});
    EXPECT_TRUE(task->queueNetworkUploads());
    // The text search above sees only the raw file; this checks the decoded task as well.
    EXPECT_FALSE(task->credential());
    EXPECT_EQ(loaded->session.fetchFiles().size(), 1u);
    // Resolving needs both the server's base URL and the form value, so this shows that the stored
    // session keeps the two.
    EXPECT_EQ(loaded->session.resolveURL("upload/{form.id}")->absoluteString(), "https://api.example.com/upload/7");
}

TEST_F(QueueRepositoryTest, ATaskThatCannotBeStoredIsLeftWithoutAnError) {
    auto session = sessionWith({});
    brivant::URLAsyncTask<fnd::Data> plain =
        *brivant::buildResultsUploadTask("upload", {}, *session, "application/json", std::nullopt, false, *files);
    auto stored = repository.enqueueTask(plain, *session);
    // Success with an empty inner value means the task was not queued. A caller that checks only
    // the outer layer would take it for stored.
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(*stored);
    EXPECT_TRUE(repository.queueItems().empty());
}

TEST_F(QueueRepositoryTest, OnlyExactBackupFilesAreListedAndAPlainFileMakesWayForTheDirectory) {
    // The file sits at the very path of the queue directory, so the reload has to clear it away
    // before it can create the directory.
    std::ofstream(files->documentsDirectory() / ".queue") << "in the way";
    ASSERT_TRUE(repository.reloadQueueItems());
    EXPECT_TRUE(fs::is_directory(queue));
    // Two of the six names qualify. The match is case-sensitive, which drops B.BACKUP, and looks
    // at the end of the name, which drops .E.backup.x1Y2z3. Each file holds a bare `{}`, which is
    // no complete item, so listing does not vet the contents.
    for (const char* name : {"A.backup", "B.BACKUP", "C.bak", "D", ".E.backup.x1Y2z3", "F.backup"}) {
        std::ofstream(queue / name) << "{}";
    }
    ASSERT_TRUE(repository.reloadQueueItems());
    // Comparing vectors also fixes the order, A before F, whatever order the directory yields its
    // entries in.
    EXPECT_EQ(repository.queueItems(), (std::vector{queue / "A.backup", queue / "F.backup"}));
    fs::remove(queue / "A.backup");
    ASSERT_TRUE(repository.reloadQueueItems());
    EXPECT_EQ(repository.queueItems(), (std::vector{queue / "F.backup"}));
}

TEST_F(QueueRepositoryTest, UnreadableItemsFailToLoadAndStayWhereTheyAre) {
    // An ofstream does not create missing folders, so the directory must exist before the corrupt
    // items are written.
    ASSERT_TRUE(repository.queueDirectory());
    auto missing = repository.loadQueueItem(queue / "gone.backup", mapper());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), QueueRepository::toError(QueueRepository::Exceptions::unableToFetchStorage));
    EXPECT_EQ(missing.error().localizedDescription(), "Unable to access files on device storage");

    // The first text is no JSON and the second lacks the session field. The third has all four
    // fields, so it is turned down for what they hold.
    const std::vector<std::string> corrupt{
        "not json",
        R"({"name": "x", "taskType": "ResultsUploadTask", "task": "e30="})",
        R"({"name": "x", "session": "e30=", "taskType": "ResultsUploadTask", "task": "e30="})",
    };
    for (const auto& text : corrupt) {
        std::ofstream(queue / "bad.backup") << text;
        EXPECT_FALSE(repository.loadQueueItem(queue / "bad.backup", mapper())) << text;
        // Loading only reports the failure; the item file stays for the caller to deal with.
        EXPECT_TRUE(fs::exists(queue / "bad.backup"));
    }
}

TEST_F(QueueRepositoryTest, RemovingDeletesTheFilesNoOtherItemStillNeeds) {
    auto shared = sessionWith({"a.jpg", "b.jpg"});
    fs::path first = enqueue(results(), *shared);
    fs::path second = enqueue(brivant::MultipleFileUploadTask({{"photo.a.jpg", "files/a", "PUT"}}, true), *shared);
    auto own = sessionWith({"c.jpg"});
    fs::path third = enqueue(results(), *own);
    // Deleted ahead of its item, to set up the missing file case further down.
    fs::remove(files->documentsDirectory() / "c.jpg");

    auto loaded = repository.loadQueueItem(first, mapper());
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(repository.removeQueueItem(first, loaded->session));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(files->documentsDirectory() / "a.jpg")) << "the second item still lists it";
    // The second item's task names only photo.a.jpg, but its session snapshot lists b.jpg too, and
    // that is enough to keep the file.
    EXPECT_TRUE(fs::exists(files->documentsDirectory() / "b.jpg"));
    EXPECT_EQ(repository.queueItems(), (std::vector{second, third}));

    // A fresh repository knows nothing yet and reads the other items to find out.
    QueueRepository later(files);
    auto ownLoaded = later.loadQueueItem(third, mapper());
    ASSERT_TRUE(ownLoaded);
    ASSERT_TRUE(later.removeQueueItem(third, ownLoaded->session)) << "a missing attached file is no failure";
    auto secondLoaded = later.loadQueueItem(second, mapper());
    ASSERT_TRUE(secondLoaded);
    // By now no other item lists a.jpg or b.jpg, so this removal takes both files with it.
    ASSERT_TRUE(later.removeQueueItem(second, secondLoaded->session));
    EXPECT_FALSE(fs::exists(files->documentsDirectory() / "a.jpg"));
    EXPECT_FALSE(fs::exists(files->documentsDirectory() / "b.jpg"));

    // An item already gone is only forgotten; its files are not touched.
    auto again = sessionWith({"d.jpg"});
    fs::path fourth = enqueue(results(), *again);
    // The load has to come before the item file is deleted, because removal needs the session read
    // from it.
    auto fourthLoaded = repository.loadQueueItem(fourth, mapper());
    fs::remove(fourth);
    ASSERT_TRUE(repository.removeQueueItem(fourth, fourthLoaded->session));
    EXPECT_TRUE(fs::exists(files->documentsDirectory() / "d.jpg"));
    // Only the fourth item is counted, because `later` removed other items without this repository
    // taking part.
    EXPECT_EQ(std::count(repository.queueItems().begin(), repository.queueItems().end(), fourth), 0);
}

TEST_F(QueueRepositoryTest, RemovingDeletesOnlyRegularFilesOfTheAppsOwnFolders) {
    testsupport::TempDirectory outside;
    fs::path documents = files->documentsDirectory();
    fs::create_directories(documents / "album");
    std::ofstream(documents / "album" / "inside.jpg") << "kept";
    std::ofstream(outside.path() / "target.txt") << "kept";
    fs::create_symlink(outside.path() / "target.txt", documents / "link.jpg");
    // Builds a path that begins with the documents folder but leads out of it, with one `..` for
    // each folder: /a/b/Documents becomes /a/b/Documents/../../.., which is the root. An empty
    // part, left by a trailing slash, adds no step.
    fs::path climb = documents;
    for (const auto& part : documents.relative_path()) {
        climb /= part.empty() ? "" : "..";
    }
    // The last argument of `fileAt` tells the fate expected of each file. The final three entries
    // point at things that already exist or lie elsewhere: a folder, a symlink, and the climbing
    // path, whose target is made relative because appending an absolute path would replace the
    // climb.
    std::vector<brivant::FileInformation> attached{
        testsupport::fileAt(documents / "own.jpg", "image/jpeg", "own", "gone"),
        testsupport::fileAt(files->cachesDirectory() / "cached.jpg", "image/jpeg", "cached", "gone"),
        testsupport::fileAt(files->temporaryDirectory() / "temporary.jpg", "image/jpeg", "temporary", "gone"),
        testsupport::fileAt(outside.path() / "elsewhere.txt", "text/plain", "elsewhere", "kept"),
        testsupport::fileAt(files->libraryDirectory() / "settings.txt", "text/plain", "settings", "kept"),
        {fnd::URL::fileURLWithPath((documents / "album").string()), "image/jpeg", "album"},
        {fnd::URL::fileURLWithPath((documents / "link.jpg").string()), "image/jpeg", "link"},
        {fnd::URL::fileURLWithPath((climb / fs::relative(outside.path() / "target.txt", "/")).string()), "text/plain",
         "climb"},
    };
    auto session = testsupport::makeSession(files, testsupport::server("https://api.example.com/"));
    session->appendProvider(std::make_shared<testsupport::FilesResult>("photo", attached), "photo");
    fs::path item = enqueue(results(), *session);
    auto loaded = repository.loadQueueItem(item, mapper());
    ASSERT_TRUE(loaded);

    // Capturing starts after the item is stored and loaded, so the count below covers the removal
    // alone.
    testsupport::LogCapture log;
    ASSERT_TRUE(repository.removeQueueItem(item, loaded->session));
    for (const fs::path& gone : {documents / "own.jpg", files->cachesDirectory() / "cached.jpg",
                                 files->temporaryDirectory() / "temporary.jpg"}) {
        EXPECT_FALSE(fs::exists(gone)) << gone;
    }
    // target.txt is attached twice, through the link and through the climbing path, so its
    // survival covers both routes. inside.jpg shows that a listed folder is not emptied.
    for (const fs::path& kept : {outside.path() / "elsewhere.txt", outside.path() / "target.txt",
                                 files->libraryDirectory() / "settings.txt", documents / "album" / "inside.jpg"}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    // `exists` would follow the link to its target; this checks that the link itself is still
    // there.
    EXPECT_TRUE(fs::is_symlink(documents / "link.jpg"));
    auto lines = log.lines();
    // One line for each refused entry: elsewhere, settings, album, link and climb.
    EXPECT_EQ(std::ranges::count_if(lines, [](const auto& line) { return line.message.starts_with("Not deleting"); }),
              5);
}

} // namespace
