/*
 * Converts small recorded clips to MPEG-4 on disk and checks both the result and what is left in
 * the folders. Each conversion goes through a new converter, whose options let a test replace the
 * file manager, shorten the wait or reach into the export session before it starts. Clips lie
 * either in a plain folder or in a vault that only its own file manager can read, which shows how
 * the converter works through a temporary plain copy. The last test goes through a session, where
 * the order and declared type of the files decide what is converted.
 */
#include "Steps/Shared/BVVideoConverter.h"

#include "Configuration/Localizations.h"
#include "Session/FileResult.h"
#include "Session/Session.h"
#include "Steps/Shared/VideoFixtures.h"
#include "media/AssetExportSession.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <set>

namespace {

namespace fs = std::filesystem;
using brivant::BinaryConversionError;
using brivant::BVVideoConverter;

// Refuses to remove files of one name, as a directory the user may not write would.
class StubbornFileManager final : public fnd::FileManager {
public:
    StubbornFileManager(Path root, std::string keeps) : FileManager(std::move(root)), keeps_(std::move(keeps)) {}
    std::expected<void, fnd::Error> removeItem(const Path& path) override {
        // Compares the last path component only, so the file is kept in whichever folder it lies;
        // other paths are removed as usual.
        if (path.filename() == keeps_) {
            return std::unexpected(fnd::FileError::fromErrno(EACCES, path, true));
        }
        return FileManager::removeItem(path);
    }

private:
    std::string keeps_;
};

class VideoConversion : public ::testing::Test {
protected:
    // Declared first because the paths and file managers below are built from it, and destroyed
    // last for the same reason.
    testsupport::TempDirectory directory;
    fs::path videos = directory.path() / "videos";
    fs::path clip = videos / "clip.mov";
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path());
    std::shared_ptr<stepstest::VaultFileManager> vault =
        std::make_shared<stepstest::VaultFileManager>(directory.path(), directory.path() / "vault");

    // The vault tests write nothing here themselves, yet namesIn needs the folder:
    // directory_iterator throws on a missing one.
    void SetUp() override { fs::create_directories(videos); }

    std::set<std::string> namesIn(const fs::path& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    std::expected<void, BinaryConversionError> convert(BVVideoConverter::Options options,
                                                       const std::shared_ptr<fnd::FileManager>& manager) {
        // The error comes back as a value, so the callers test the result and then read error().
        return BVVideoConverter(std::move(options)).convert(fnd::URL::fileURLWithPath(clip.string()), manager);
    }
};

TEST_F(VideoConversion, ARecordedClipBecomesMpeg4InPlaceWithNothingLeftBeside) {
    stepstest::writeRecordedClip(clip);
    ASSERT_FALSE(stepstest::isMpeg4(files->contents(clip)));
    ASSERT_TRUE(convert({}, files));
    EXPECT_TRUE(stepstest::isMpeg4(files->contents(clip)));
    auto facts = mediatest::probeMovieFile(clip);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->videoFrames, 10);
    EXPECT_EQ(facts->videoWidth, 64);
    // The file keeps its .mov name although its content is now MPEG-4, so references to the clip
    // stay valid.
    EXPECT_EQ(namesIn(videos), std::set<std::string>{"clip.mov"});
}

TEST_F(VideoConversion, AFileOnlyTheSessionsManagerSeesIsExportedFromAPlainCopyThatIsGoneAfterwards) {
    // Stored at the vault's place for this path; the path itself names no file on the plain disk,
    // as the next line makes sure.
    stepstest::writeRecordedClip(vault->stored(clip));
    ASSERT_FALSE(fs::exists(clip));
    std::optional<fnd::URL> exported;
    BVVideoConverter::Options options;
    // Notes which file the export reads. The hook runs during convert, so capturing the local by
    // reference is fine.
    options.willExport = [&](media::AssetExportSession& session) { exported = session.asset()->url(); };
    ASSERT_TRUE(convert(options, vault));
    ASSERT_TRUE(exported);
    // The plain copy lies beside the clip, under the clip's name with a prefix.
    EXPECT_EQ(exported->path(), (videos / ".ephemeral_clip.mov").string());
    EXPECT_TRUE(stepstest::isMpeg4(vault->contents(clip)));
    EXPECT_TRUE(namesIn(videos).empty()) << "neither the copy nor the export stays";
    EXPECT_EQ(namesIn(directory.path() / "vault"), std::set<std::string>{"clip.mov"});
}

TEST_F(VideoConversion, AStaleConversionIsReplacedButOneThatCannotBeRemovedStopsTheConversion) {
    stepstest::writeRecordedClip(clip);
    const auto recorded = files->contents(clip);
    // The name the converter gives its own output, so this file is in the way of the next run.
    ASSERT_TRUE(files->createFile(videos / "converted.mp4", fnd::dataFromString("an earlier run")));

    BVVideoConverter::Options stubborn;
    // Only the converter's default manager refuses. The one passed to convert could remove the
    // file, so the refusal shows that the old output is cleared through the default one.
    stubborn.defaultFileManager = std::make_shared<StubbornFileManager>(directory.path(), "converted.mp4");
    auto refused = convert(stubborn, files);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), BinaryConversionError::unableToRemovePreviousConversion);
    // The old output is dealt with before the clip is touched, so a refusal costs the user
    // nothing.
    EXPECT_EQ(files->contents(clip), recorded);

    ASSERT_TRUE(convert({}, files));
    EXPECT_TRUE(stepstest::isMpeg4(files->contents(clip)));
    EXPECT_EQ(namesIn(videos), std::set<std::string>{"clip.mov"});
}

TEST_F(VideoConversion, AFileThatIsNoVideoIsIncompatibleAndUntouched) {
    ASSERT_TRUE(files->createFile(clip, fnd::dataFromString("no movie at all")));
    auto result = convert({}, files);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), BinaryConversionError::incompatibleConversion);
    EXPECT_EQ(files->contents(clip), fnd::dataFromString("no movie at all"));
    EXPECT_EQ(namesIn(videos), std::set<std::string>{"clip.mov"});

    // Calls the inner step directly, which reports a general error; binaryConversionError turns it
    // back into the enumerated case.
    auto error =
        BVVideoConverter().convertVideoToMP4({fnd::URL::fileURLWithPath(clip.string()), "video/mp4", "mp4"}, *files);
    ASSERT_FALSE(error);
    EXPECT_EQ(brivant::binaryConversionError(error.error()), BinaryConversionError::incompatibleConversion);
    EXPECT_EQ(error.error().localizedDescription(), brivant::localizations::binaryConversion::generalError());
}

// However the export ends short of completing, the conversion fails and leaves the user's file as it was, with
// no copy of it or partial export anywhere beside it.
TEST_F(VideoConversion, AnExportThatFailsIsCancelledOrOutlastsTheWaitFailsAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(media::AssetExportSession&)> willExport;
        dispatch::Seconds waitLimit;
    };
    // The first case asks for a QuickTime output type to make the export fail, the second cancels
    // it before it runs, and the third has no hook and a wait of zero seconds, so the time is up
    // at once.
    const std::vector<Case> cases = {
        {"failure", [](media::AssetExportSession& s) { s.setOutputFileType("com.apple.quicktime-movie"); },
         std::chrono::seconds(60)},
        {"cancel", [](media::AssetExportSession& s) { s.cancelExport(); }, std::chrono::seconds(60)},
        {"timeout", nullptr, dispatch::Seconds(0)},
    };
    stepstest::writeRecordedClip(vault->stored(clip));
    const auto recorded = vault->contents(clip);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<media::AssetExportSession> started;
        BVVideoConverter::Options options;
        options.waitLimit = c.waitLimit;
        options.willExport = [&](media::AssetExportSession& session) {
            // Keeps the session alive after convert returns, so its status can still be read
            // below.
            started = session.shared_from_this();
            if (c.willExport) {
                c.willExport(session);
            }
        };
        auto result = convert(options, vault);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), BinaryConversionError::conversionFailed);
        EXPECT_EQ(vault->contents(clip), recorded);
        // The clip itself is in the vault, so the plain folder must be empty: a leftover copy or
        // partial export would show here.
        EXPECT_TRUE(namesIn(videos).empty());
        // Guards against a conversion that ended before the hook was called and so left no session
        // to ask.
        if (started) {
            EXPECT_NE(started->status(), media::AssetExportSessionStatus::exporting) << "nothing runs on afterwards";
        }
    }
}

// Through the session, as the upload and e-mail screens ask for it: videos one after another in the session's
// order, other files never.
TEST_F(VideoConversion, TheSessionStopsAtTheFirstFailingVideoAndNeverTouchesOtherFiles) {
    auto session = std::make_shared<brivant::Session>(brivant::Session::ProviderTable{}, files,
                                                      brivant::ValueFormatter(), brivant::URLFormatter(), std::nullopt,
                                                      std::nullopt, std::make_shared<BVVideoConverter>());
    auto add = [&](const std::string& key, const std::string& name, const std::string& type) {
        session->appendProvider(
            brivant::FileResult::create(key, fnd::URL::fileURLWithPath((videos / name).string()), type));
    };
    auto run = [&] {
        std::promise<std::optional<fnd::Error>> done;
        session->checkAndConvertBinaries([&](std::optional<fnd::Error> error) { done.set_value(std::move(error)); });
        // Blocks this thread until the completion has run, so the promise captured by reference
        // outlives its use. The completion cannot depend on this thread's main loop, which does
        // not turn meanwhile.
        return done.get_future().get();
    };
    EXPECT_EQ(run(), std::nullopt) << "nothing to convert";

    // Declared as a video but unreadable, and added first, so the walk meets it before the good
    // clip.
    ASSERT_TRUE(files->createFile(videos / "a.mov", fnd::dataFromString("broken recording")));
    stepstest::writeRecordedClip(videos / "b.mov");
    stepstest::writeRecordedClip(videos / "c.mkv");
    add("a", "a.mov", "video/mp4");
    add("b", "b.mov", "video/mp4");
    // A real movie with an image type: the declared type decides, not the content or the file
    // name.
    add("c", "c.mkv", "image/jpeg");
    const auto second = files->contents(videos / "b.mov");
    const auto other = files->contents(videos / "c.mkv");

    auto first = run();
    ASSERT_TRUE(first);
    EXPECT_EQ(brivant::binaryConversionError(*first), BinaryConversionError::incompatibleConversion);
    EXPECT_EQ(files->contents(videos / "b.mov"), second) << "the walk stopped at the first video";

    // With the broken file out of the session the walk reaches b.mov, which is converted, while
    // c.mkv is passed over again.
    session->removeIdentifier("a");
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_TRUE(stepstest::isMpeg4(files->contents(videos / "b.mov")));
    EXPECT_EQ(files->contents(videos / "c.mkv"), other);
}

} // namespace
