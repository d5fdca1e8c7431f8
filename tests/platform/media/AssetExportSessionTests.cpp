/*
 * Tests exporting movies to MP4 with real files: clips are generated as Matroska in a temporary
 * directory, exported, and the result is probed or looked for on disk. Export and compatibility
 * check both answer through a callback, so the helpers run the main loop until it has come or a
 * time limit passes. The cases cover success, unusable input, cancelling and an output path
 * already in use.
 */
#include "MovieFixtures.h"

#include "dispatch/MainLoop.h"
#include "media/AssetExportSession.h"
#include "support/TempDirectory.h"

#include <atomic>
#include <fstream>

using namespace media;

namespace {

struct ExportFixture {
    testsupport::TempDirectory directory;

    std::shared_ptr<Asset> clip(const std::string& name, const mediatest::ClipOptions& options = {}) {
        return mediatest::matroskaAsset(directory.path() / name, options);
    }

    bool isCompatible(const std::shared_ptr<Asset>& asset, std::string_view preset = AssetExportPresetHighestQuality) {
        // Holds -1 until the callback answers, then 0 or 1, so "not yet" differs from "no". It is
        // atomic, so the callback may set it from another thread.
        std::atomic<int> answer{-1};
        media::AssetExportSession::determineCompatibility(preset, asset, FileTypeMPEG4,
                                                          [&](bool compatible) { answer = compatible ? 1 : 0; });
        EXPECT_TRUE(dispatch::runMainUntil([&] { return answer >= 0; }, dispatch::Seconds(20)));
        return answer == 1;
    }

    // Exports to the file and waits for the handler.
    std::shared_ptr<media::AssetExportSession>
    exportTo(const std::shared_ptr<Asset>& asset, const std::filesystem::path& output, bool cancelAtOnce = false) {
        auto session = media::AssetExportSession::create(asset, AssetExportPresetHighestQuality);
        EXPECT_TRUE(session);
        // EXPECT_TRUE only records the failure, and ASSERT_TRUE cannot be used in a function that
        // returns a value, so a null session needs its own way out.
        if (!session) {
            return nullptr;
        }
        session->setOutputFileType(FileTypeMPEG4);
        session->setOutputURL(fnd::URL::fileURLWithPath(output.string()));
        std::atomic<bool> ended{false};
        session->exportAsynchronously([&] { ended = true; });
        if (cancelAtOnce) {
            // Called right after the start, before this thread runs the main loop. The completion
            // handler must still be called after a cancel, or the wait below runs into its limit.
            session->cancelExport();
        }
        EXPECT_TRUE(dispatch::runMainUntil([&] { return ended.load(); }, dispatch::Seconds(60)));
        return session;
    }
};

} // namespace

TEST(AssetExportSession, ConvertsMatroskaToMP4) {
    ExportFixture f;
    for (bool withSound : {false, true}) {
        SCOPED_TRACE(withSound ? "with sound" : "silent");
        mediatest::ClipOptions options;
        options.withSound = withSound;
        auto asset = f.clip(withSound ? "sound.mkv" : "silent.mkv", options);
        EXPECT_TRUE(f.isCompatible(asset));
        auto output = f.directory.path() / (withSound ? "sound.mp4" : "silent.mp4");
        auto session = f.exportTo(asset, output);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->status(), AssetExportSessionStatus::completed);
        // The message after << is evaluated only when the check fails, so the error is
        // dereferenced only if there is one.
        EXPECT_FALSE(session->error()) << session->error()->localizedDescription();

        std::ifstream file(output, std::ios::binary);
        char head[8] = {};
        file.read(head, 8);
        // An MP4 file opens with a box: four bytes of size, then its type, ftyp. The zeroed buffer
        // makes a file that is too short fail the comparison.
        EXPECT_EQ(std::string(head + 4, 4), "ftyp");
        auto facts = mediatest::probeMovieFile(output);
        ASSERT_TRUE(facts);
        EXPECT_NE(facts->container.find("mp4"), std::string::npos);
        EXPECT_EQ(facts->videoCodec, AV_CODEC_ID_H264);
        EXPECT_EQ(facts->videoWidth, 64);
        EXPECT_EQ(facts->videoHeight, 48);
        EXPECT_EQ(facts->videoFrames, options.frames);
        EXPECT_NEAR(facts->videoSeconds, asset->duration().seconds(), 2e-3);
        // A silent source must not gain an audio track.
        EXPECT_EQ(facts->audioCodec, withSound ? AV_CODEC_ID_AAC : AV_CODEC_ID_NONE);
    }
}

TEST(AssetExportSession, OnlyKnownPresetsAndDecodableSourcesAreCompatible) {
    ExportFixture f;
    auto movie = f.clip("clip.mkv");
    auto text = f.directory.path() / "notes.txt";
    std::ofstream(text) << "plain words\n";
    auto textAsset = Asset::create(fnd::URL::fileURLWithPath(text.string()));
    EXPECT_FALSE(f.isCompatible(textAsset));
    EXPECT_FALSE(f.isCompatible(movie, "AVAssetExportPresetNoSuchThing"));
    // An unknown preset gives no session at all, whereas the unreadable source below gets one that
    // fails only when it exports.
    EXPECT_FALSE(media::AssetExportSession::create(movie, "AVAssetExportPresetNoSuchThing"));
    EXPECT_EQ(media::AssetExportSession::allExportPresets(),
              std::vector<std::string>{"AVAssetExportPresetHighestQuality"});

    // A session made anyway fails and leaves nothing behind.
    auto output = f.directory.path() / "notes.mp4";
    auto session = f.exportTo(textAsset, output);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->status(), AssetExportSessionStatus::failed);
    ASSERT_TRUE(session->error());
    EXPECT_EQ(session->error()->code(), AVError::exportFailed);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(AssetExportSession, CancelledExportLeavesNoFile) {
    ExportFixture f;
    mediatest::ClipOptions options;
    // Gives the export much to do, as one that finished before the cancel would end as completed.
    options.frames = 300;
    auto asset = f.clip("long.mkv", options);
    auto output = f.directory.path() / "long.mp4";
    auto session = f.exportTo(asset, output, true);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->status(), AssetExportSessionStatus::cancelled);
    // Cancelling is told by the status alone and is not an error.
    EXPECT_FALSE(session->error());
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(AssetExportSession, ExistingOutputFailsTheExport) {
    ExportFixture f;
    auto asset = f.clip("clip.mkv");
    auto output = f.directory.path() / "taken.mp4";
    std::ofstream(output) << "keep me";
    auto session = f.exportTo(asset, output);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->status(), AssetExportSessionStatus::failed);
    ASSERT_TRUE(session->error());
    EXPECT_EQ(session->error()->code(), AVError::fileAlreadyExists);
    std::ifstream kept(output);
    std::string content;
    std::getline(kept, content);
    // Failed exports leave no file of their own, but that clean-up must not touch a file that was
    // there before.
    EXPECT_EQ(content, "keep me");
}
