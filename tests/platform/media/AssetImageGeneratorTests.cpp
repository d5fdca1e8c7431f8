/*
 * Checks how assets load and how the image generator picks a frame for a time, on small clips
 * written into a temporary directory. An asset is made from a file or server URL and then handed
 * to a generator, whose copyImageAtTime gives either an image with its actual time or an error.
 * Clip frames are coloured by their index, so a pixel read back tells which frame was decoded. The
 * cases run from loading off the main thread, through unreadable files and a copy fetched from a
 * loopback server, to the rotation stored with a track.
 */
#include "MovieFixtures.h"

#include "dispatch/MainLoop.h"
#include "foundation/FileManager.h"
#include "media/AssetImageGenerator.h"
#include "support/LoopbackServer.h"
#include "support/TempDirectory.h"

#include <atomic>
#include <fstream>
#include <sstream>

using namespace media;

namespace {

// Declared first in each test that uses it, so it is destroyed last, after the assets and
// generators that work on files in its directory.
struct GeneratorFixture {
    testsupport::TempDirectory directory;

    std::shared_ptr<Asset> clip(const std::string& name, const mediatest::ClipOptions& options = {}) {
        return mediatest::matroskaAsset(directory.path() / name, options);
    }
};

} // namespace

TEST(Asset, LoadsTracksAndDurationOffTheMainThread) {
    GeneratorFixture f;
    mediatest::ClipOptions options;
    options.withSound = true;
    auto asset = f.clip("clip.mkv", options);
    EXPECT_FALSE(asset->isLoaded());
    // The flags start at the values that would fail the test: onMain must be overwritten with
    // false, so a handler that did not run cannot pass. They are atomic because the handler may
    // write them from another thread.
    std::atomic<bool> loaded{false}, onMain{true};
    asset->loadValuesAsynchronously([&] {
        // Written before `loaded`, so once the wait below sees loaded as true, onMain already
        // holds its final value.
        onMain = dispatch::isMainThread();
        loaded = true;
    });
    ASSERT_TRUE(dispatch::runMainUntil([&] { return loaded.load(); }, dispatch::Seconds(20)));
    EXPECT_FALSE(onMain);
    EXPECT_TRUE(asset->isLoaded());
    EXPECT_TRUE(asset->isReadable());
    EXPECT_TRUE(asset->isPlayable());
    EXPECT_NEAR(asset->duration().seconds(), 1.0, 1e-3);
    // Matroska counts in milliseconds.
    EXPECT_EQ(asset->duration().timescale, 1000);
    auto video = asset->tracksWithMediaType(MediaType::video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].naturalSize, (VideoDimensions{64, 48}));
    EXPECT_NEAR(video[0].nominalFrameRate, 30, 1e-6);
    EXPECT_EQ(asset->tracksWithMediaType(MediaType::audio).size(), 1u);
    EXPECT_EQ(asset->tracks().size(), 2u);
}

TEST(AssetImageGenerator, FrameAtTimeMatchesRecordedFrame) {
    GeneratorFixture f;
    // One generator serves the whole table, so each case starts from where the one before left the
    // reader. Going from 0.6 s to 0.1 s forces a step back, and going from zero to 1.0 s a long
    // way forward.
    auto generator = media::AssetImageGenerator::create(f.clip("clip.mkv"));
    // At 30 frames a second frame n starts at n/30 s. A request for 0.52 s falls between frame 15
    // (0.5 s) and frame 16 (0.533 s) and gets the earlier one, with 0.5 s as its actual time.
    // Requests at or past the end, 1.0 s and 60 s, get the last frame, 29, which starts at 29/30 =
    // 0.967 s.
    struct Case {
        Time time;
        int frame;
        double actualSeconds;
    };
    // Key frames every 10 frames: 0.5 s is decoded from frame 10; later and earlier times read on or seek back.
    const Case cases[] = {
        {Time::makeWithSeconds(0.5, 600), 15, 0.5},
        {Time::makeWithSeconds(0.52, 600), 15, 0.5},
        {Time::makeWithSeconds(0.6, 600), 18, 0.6},
        {Time::makeWithSeconds(0.1, 600), 3, 0.1},
        {Time::zero(), 0, 0},
        {Time::make(1000, 1000), 29, 0.967},
        {Time::makeWithSeconds(60, 1), 29, 0.967},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.seconds());
        auto generated = generator->copyImageAtTime(c.time);
        ASSERT_TRUE(generated) << generated.error().localizedDescription();
        ASSERT_TRUE(generated->image);
        EXPECT_EQ(generated->image->size(), (ui::Size{64, 48}));
        const auto pixel = generated->image->bitmap().pixel(32, 24);
        // The index must match exactly, while the colour channels below may each be off by 4.
        EXPECT_EQ(mediatest::frameIndexOf(pixel, 30), c.frame);
        const auto expected = mediatest::frameColour(c.frame);
        EXPECT_NEAR(pixel.red, expected[0], 4);
        EXPECT_NEAR(pixel.green, expected[1], 4);
        EXPECT_NEAR(pixel.blue, expected[2], 4);
        EXPECT_NEAR(generated->actualTime.seconds(), c.actualSeconds, 1e-3);
    }
}

TEST(AssetImageGenerator, FilesWithoutVideoAreErrors) {
    GeneratorFixture f;
    auto text = f.directory.path() / "notes.txt";
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // text is on disk before the asset opens it.
    std::ofstream(text) << "Not a movie, only a few words of text.\n";
    auto missing = f.directory.path() / "missing.mkv";
    // A file of the wrong kind and a file that does not exist must end in the same error code.
    for (const auto& path : {text, missing}) {
        SCOPED_TRACE(path.string());
        auto asset = Asset::create(fnd::URL::fileURLWithPath(path.string()));
        EXPECT_FALSE(asset->isReadable());
        EXPECT_FALSE(asset->isPlayable());
        EXPECT_FALSE(asset->duration().isValid());
        // A generator can be made for an unreadable asset; the failure shows up as the error of
        // the copy call.
        auto generated = media::AssetImageGenerator::create(asset)->copyImageAtTime(Time::zero());
        ASSERT_FALSE(generated);
        EXPECT_EQ(generated.error().domain(), AVError::domain);
        EXPECT_EQ(generated.error().code(), AVError::fileFormatNotRecognized);
    }
    // An ftp URL still gives an asset object, and asking it whether it is readable answers false.
    auto other = Asset::create(*fnd::URL::parse("ftp://127.0.0.1/clip.mp4"));
    EXPECT_FALSE(other->isReadable());
}

// A movie on a server is fetched whole and read as a local one; a failed fetch is an unreadable asset; the copy goes
// with the asset.
TEST(Asset, ReadsAMovieOnAServerThroughAFetchedCopy) {
    GeneratorFixture f;
    auto local = f.clip("clip.mkv");
    // The server hands out the exact bytes of the local clip, so the remote asset has to give the
    // same duration and the same frame 15 at 0.5 s.
    std::ifstream file(local->url().path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    testsupport::LoopbackServer server;
    server.route("GET", "/clip.mkv",
                 testsupport::LoopbackResponse{200, {{"Content-Type", "video/x-matroska"}}, bytes.str()});
    server.route("GET", "/gone.mkv", testsupport::LoopbackResponse{404, {}, "no such movie"});

    auto remote = Asset::create(*fnd::URL::parse(server.url("/clip.mkv")));
    // Asked straight after creation, with no asynchronous load first, so the answer has to include
    // the outcome of the fetch.
    ASSERT_TRUE(remote->isReadable()) << remote->error()->localizedDescription();
    EXPECT_NEAR(remote->duration().seconds(), 1.0, 1e-3);
    // Held by value, because the path is needed after the asset is gone.
    const auto copy = remote->localPath();
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_NE(copy, std::filesystem::path(local->url().path()));
    // The generator is a temporary and ends with this statement, which leaves `remote` as the
    // test's own reference to the asset. The result in `generated` lives on past the reset below
    // and must not keep the copy on disk.
    auto generated = media::AssetImageGenerator::create(remote)->copyImageAtTime(Time::makeWithSeconds(0.5, 600));
    ASSERT_TRUE(generated) << generated.error().localizedDescription();
    EXPECT_EQ(mediatest::frameIndexOf(generated->image->bitmap().pixel(32, 24), 30), 15);
    remote.reset();
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the fetched copy goes with its asset";

    auto gone = Asset::create(*fnd::URL::parse(server.url("/gone.mkv")));
    EXPECT_FALSE(gone->isReadable());
    EXPECT_EQ(gone->error()->code(), AVError::fileFormatNotRecognized);
    EXPECT_TRUE(gone->localPath().empty());
}

// Quarter turns swap the reported size, so 90 and 270 degrees give 48 by 64 from a 64 by 48 clip,
// while 0 and 180 keep it.
TEST(AssetImageGenerator, TurnsTheImageAsTheTrackSaysOnlyWhenAsked) {
    GeneratorFixture f;
    struct Case {
        int degrees;
        ui::Image::Orientation orientation;
        ui::Size size;
    };
    for (const Case& c :
         {Case{0, ui::Image::Orientation::up, {64, 48}}, Case{90, ui::Image::Orientation::right, {48, 64}},
          Case{180, ui::Image::Orientation::down, {64, 48}}, Case{270, ui::Image::Orientation::left, {48, 64}}}) {
        SCOPED_TRACE(c.degrees);
        mediatest::ClipOptions options;
        options.rotationDegrees = c.degrees;
        const auto path = f.directory.path() / ("turned-" + std::to_string(c.degrees) + ".mp4");
        mediatest::writeMp4Clip(path, options);
        auto generator = AssetImageGenerator::create(Asset::create(fnd::URL::fileURLWithPath(path.string())));
        auto plain = generator->copyImageAtTime(Time::zero());
        ASSERT_TRUE(plain.has_value());
        EXPECT_EQ(plain->image->orientation(), ui::Image::Orientation::up) << "off by default";
        // Set on a generator that has already delivered an image: the setting has to take effect
        // on the next copy.
        generator->setAppliesPreferredTrackTransform(true);
        auto turned = generator->copyImageAtTime(Time::zero());
        ASSERT_TRUE(turned.has_value());
        EXPECT_EQ(turned->image->orientation(), c.orientation);
        EXPECT_EQ(turned->image->size(), c.size);
    }
}
