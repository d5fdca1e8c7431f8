/*
 * Exercises whole-file copying between two file managers, the naming of ephemeral URLs, the choice
 * of the stream provider and the storing of temporary images. Tests on the copy fixture write a
 * source file, call copy() and compare the bytes and names then found in a temporary directory. To
 * force faults they pass a StreamingManager as the destination, whose callback decides which
 * output stream the copy gets. That stream is either a StingyStream around a real file or a device
 * that refuses data.
 */
#include "Network/BVFileStreamManager.h"
#include "Network/StreamProvider.h"
#include "Session/TemporaryImage.h"
#include "foundation/UUID.h"

#include "support/TempDirectory.h"
#include "support/TemporaryContainer.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {
namespace fs = std::filesystem;
using brivant::BVFileStreamManager;
using fnd::FileManager;
using fnd::URL;

// The fixed seed gives the same bytes for a given size on each run, so a failing comparison can be
// repeated. The cast keeps the low 8 bits of each generated number.
fnd::Data randomBytes(std::size_t size) {
    std::mt19937 generator(7);
    fnd::Data data(size);
    for (auto& byte : data) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return data;
}

void writeFile(const fs::path& path, const fnd::Data& data) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the bytes can be read back once the helper returns. Opening in this mode also
    // empties a file that already exists.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// An output stream over a real file that takes few bytes per write and may fail once a limit is passed.
class StingyStream final : public fnd::OutputStream {
public:
    // A single write passes on at most perWrite bytes. Passing SIZE_MAX as failAfter switches the
    // failure off in practice.
    StingyStream(std::shared_ptr<fnd::OutputStream> inner, std::size_t perWrite, std::size_t failAfter)
        : inner_(std::move(inner)), perWrite_(perWrite), failAfter_(failAfter) {}
    void open() override {
        inner_->open();
        // Callers ask this wrapper for its status, so the outcome of opening the real stream is
        // copied over; otherwise a failed open would stay hidden inside inner_.
        setStatus(inner_->streamStatus());
    }
    void close() override {
        inner_->close();
        // Counted so that a test can tell a stream closed once from one left open or closed twice.
        ++closes;
    }
    long write(const std::uint8_t* buffer, std::size_t length) override {
        // The limit is compared with the bytes already taken, so the write that crosses it still
        // succeeds. With 4096 per write and a limit of 9000, full writes begin at 0, 4096 and
        // 8192, and the fourth, at 12288, fails.
        if (written_ >= failAfter_) {
            fail(fnd::FileError::fromErrno(ENOSPC, "stingy", true));
            return -1;
        }
        long count = inner_->write(buffer, std::min(length, perWrite_));
        // A negative count from a failed write is raised to 0 first, as converting it to size_t
        // would give a huge total.
        written_ += static_cast<std::size_t>(std::max(count, 0L));
        return count;
    }
    bool hasSpaceAvailable() const override { return inner_->hasSpaceAvailable(); }
    int closes = 0;

private:
    std::shared_ptr<fnd::OutputStream> inner_;
    std::size_t perWrite_;
    std::size_t failAfter_;
    std::size_t written_ = 0;
};

// A file manager that supplies its own output streams.
class StreamingManager final : public FileManager, public brivant::StreamProvider {
public:
    using MakeOutput = std::function<std::shared_ptr<fnd::OutputStream>(const fs::path&, bool)>;
    StreamingManager(fs::path root, MakeOutput makeOutput)
        : FileManager(std::move(root)), make_(std::move(makeOutput)) {}
    // Reading uses a plain file stream, so a fault seen in these tests comes from the output side
    // alone.
    std::shared_ptr<fnd::InputStream> inputStreamForFileAtPath(const fs::path& path) override {
        return fnd::InputStream::withFileAtPath(path);
    }
    std::shared_ptr<fnd::OutputStream> outputStreamForFileAtPath(const fs::path& path, bool append) override {
        return make_(path, append);
    }

private:
    MakeOutput make_;
};

class FileStreamCopy : public ::testing::Test {
protected:
    // Must stay the first member: the ones below are initialised from its path in order of
    // declaration.
    testsupport::TempDirectory directory;
    std::shared_ptr<FileManager> files = FileManager::create(directory.path());
    fs::path source = directory.path() / "source.bin";
    fs::path target = directory.path() / "target.bin";

    // The names in the directory, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory.path())) {
            names.push_back(entry.path().filename().string());
        }
        // The order of a directory iteration is unspecified, so sorting is what makes a comparison
        // with a fixed list valid.
        std::ranges::sort(names);
        return names;
    }

    // Without an argument the same manager serves both sides. The paths are read at the time of
    // the call, so a test may reassign target beforehand.
    std::expected<void, fnd::Error> copy(std::shared_ptr<FileManager> destination = nullptr) {
        return BVFileStreamManager::create(files, destination ? destination : files)
            ->copyFileFromURL(URL::fileURLWithPath(source.string()), URL::fileURLWithPath(target.string()));
    }
};

TEST_F(FileStreamCopy, CopiesTenMegabytesWhole) {
    // The extra 17 bytes make the size odd, so the data does not divide evenly into buffers of a
    // power-of-two size and a partial last chunk is covered.
    const fnd::Data data = randomBytes(10 * 1024 * 1024 + 17);
    writeFile(source, data);
    ASSERT_TRUE(copy());
    EXPECT_EQ(files->contents(target), data);
}

TEST_F(FileStreamCopy, ReplacesALongerDestinationAndCopiesEmptySources) {
    // The old text has 34 bytes and the new one 5, so writing in place without shortening the file
    // would leave 29 old bytes at the end.
    writeFile(target, fnd::dataFromString("an old and much longer destination"));
    writeFile(source, fnd::dataFromString("short"));
    ASSERT_TRUE(copy());
    EXPECT_EQ(files->contents(target), fnd::dataFromString("short"));

    writeFile(source, {});
    ASSERT_TRUE(copy());
    EXPECT_EQ(files->contents(target), fnd::Data{});
    // Removing the target shows that an empty source still creates a file, even though there is no
    // byte to write.
    fs::remove(target);
    ASSERT_TRUE(copy());
    EXPECT_EQ(files->contents(target), fnd::Data{}) << "created empty";
}

TEST_F(FileStreamCopy, MissingSourceIsAnErrorAndTouchesNothing) {
    auto missing = copy();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), fnd::FileError::readNoSuchFile);
    EXPECT_FALSE(fs::exists(target));

    // The second round has a target to lose: a copy that emptied it before finding the source
    // missing would fail here.
    writeFile(target, fnd::dataFromString("kept"));
    EXPECT_FALSE(copy());
    EXPECT_EQ(files->contents(target), fnd::dataFromString("kept"));
}

TEST_F(FileStreamCopy, DestinationThatIsNoWritableFileFails) {
    writeFile(source, fnd::dataFromString("data"));
    // The parent directory does not exist, and the copy has to fail without creating it.
    target = directory.path() / "absent" / "target.bin";
    auto copied = copy();
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().domain(), fnd::FileError::domain);
    EXPECT_FALSE(fs::exists(target.parent_path()));

    target = directory.path() / "folder";
    fs::create_directory(target);
    writeFile(target / "inside", fnd::dataFromString("kept"));
    EXPECT_FALSE(copy());
    EXPECT_EQ(files->contents(target / "inside"), fnd::dataFromString("kept")) << "a directory is never removed";
}

TEST_F(FileStreamCopy, ShortWritesAreCompleted) {
    const fnd::Data data = randomBytes(50'000);
    writeFile(source, data);
    // 50,000 bytes at no more than 1000 per write need at least 50 writes. A copy that ignored the
    // returned count would drop the rest of each buffer.
    auto stingy = std::make_shared<StreamingManager>(directory.path(), [](const fs::path& path, bool append) {
        return std::make_shared<StingyStream>(fnd::OutputStream::toFileAtPath(path, append), 1000, SIZE_MAX);
    });
    ASSERT_TRUE(copy(stingy));
    EXPECT_EQ(files->contents(target), data);
}

TEST_F(FileStreamCopy, FailedWriteIsReportedAndTheOldDestinationKept) {
    writeFile(source, randomBytes(20'000));
    writeFile(target, fnd::dataFromString("old content"));
    // Filled in by the callback through its reference capture, so the wrapper can still be
    // examined after the copy has ended.
    std::shared_ptr<StingyStream> stream;
    auto failing = std::make_shared<StreamingManager>(directory.path(), [&](const fs::path& path, bool append) {
        stream = std::make_shared<StingyStream>(fnd::OutputStream::toFileAtPath(path, append), 4096, 9000);
        return stream;
    });
    auto copied = copy(failing);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().code(), fnd::FileError::writeOutOfSpace);
    EXPECT_EQ(files->contents(target), fnd::dataFromString("old content"));
    EXPECT_EQ(stream->closes, 1);
    // Listing the whole directory finds a leftover under any name, which looking at the target
    // alone would not.
    EXPECT_EQ(entries(), (std::vector<std::string>{"source.bin", "target.bin"})) << "no partial copy is left";
}

TEST_F(FileStreamCopy, CopyOntoItselfIsRefusedAndKeepsTheFile) {
    writeFile(source, fnd::dataFromString("precious"));
    // The link has another path but leads to the same file, so comparing path strings would not be
    // enough to notice the self-copy.
    fs::create_symlink(source, directory.path() / "alias.bin");
    for (const fs::path& same : {source, directory.path() / "alias.bin"}) {
        target = same;
        auto copied = copy();
        ASSERT_FALSE(copied) << same;
        EXPECT_EQ(copied.error().domain(), fnd::FileError::domain);
        EXPECT_EQ(files->contents(source), fnd::dataFromString("precious"));
    }
}

TEST_F(FileStreamCopy, FullDeviceFailsTheCopy) {
    writeFile(source, fnd::dataFromString("data"));
    // On Linux /dev/full can be opened, but writes to it fail with ENOSPC, so the error arises in
    // a real stream and not in a wrapper. The callback ignores the path it is given.
    auto full = std::make_shared<StreamingManager>(
        directory.path(), [](const fs::path&, bool) { return fnd::OutputStream::toFileAtPath("/dev/full", false); });
    auto copied = copy(full);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().code(), fnd::FileError::writeOutOfSpace);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(entries(), std::vector<std::string>{"source.bin"}) << "the file made for the copy is gone";
}

TEST(EphemeralURLs, OnlyTheFileNameChangesAndTheOriginalComesBack) {
    // The directory bears the same name as the file, so a replacement of the first match in the
    // path would alter the wrong part.
    auto final = URL::fileURLWithPath("/data/video.mp4/video.mp4");
    auto ephemeral = BVFileStreamManager::createEphemeralURLForFileURL(final);
    ASSERT_TRUE(ephemeral);
    EXPECT_EQ(ephemeral->path(), "/data/video.mp4/.ephemeral_video.mp4");
    EXPECT_EQ(BVFileStreamManager::extractOriginalFileURLFromEphemeralURL(ephemeral), final);
    // The marker is taken out wherever it occurs in the name, not just at the front:
    // ".ephemeral_a.ephemeral_b" becomes "ab".
    EXPECT_EQ(
        BVFileStreamManager::extractOriginalFileURLFromEphemeralURL(URL::fileURLWithPath("/d/.ephemeral_a.ephemeral_b"))
            ->path(),
        "/d/ab");
    EXPECT_FALSE(BVFileStreamManager::createEphemeralURLForFileURL(std::nullopt));
    EXPECT_FALSE(BVFileStreamManager::extractOriginalFileURLFromEphemeralURL(std::nullopt));
}

TEST(StreamProviderSetting, TakesTheSharedManagerOfItsFirstRead) {
    testsupport::TemporaryContainer container;
    auto own = [&] {
        return std::make_shared<StreamingManager>(container.root(), [](const fs::path& path, bool append) {
            return fnd::OutputStream::toFileAtPath(path, append);
        });
    };
    auto first = own();
    // Clears a provider chosen earlier in the process, so that the next read has to take it from
    // the shared manager.
    brivant::setStreamProvider(nullptr);
    FileManager::setShared(first);
    EXPECT_EQ(brivant::streamProvider().get(), static_cast<brivant::StreamProvider*>(first.get()));
    // This manager could supply streams as well, so getting the first one back shows that the
    // choice was kept.
    FileManager::setShared(own());
    EXPECT_EQ(brivant::streamProvider().get(), static_cast<brivant::StreamProvider*>(first.get()))
        << "a later shared manager does not change it";
    brivant::setStreamProvider(nullptr);
}

TEST(TemporaryImage, EachCallWritesANewProtectedJpeg) {
    testsupport::TempDirectory directory;
    auto files = FileManager::create(directory.path());
    // One red and one blue pixel, both opaque: 2 pixels of 4 bytes make the row length of 8 passed
    // below.
    const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
    auto image = ui::Image::create(*ui::Bitmap::fromRGBA(2, 1, rgba, 8));
    auto first = brivant::storeTemporaryImage(*files, *image);
    auto second = brivant::storeTemporaryImage(*files, *image);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    for (const auto& url : {*first, *second}) {
        fs::path path = url.path();
        EXPECT_EQ(path.parent_path(), files->temporaryDirectory());
        EXPECT_EQ(path.extension(), ".jpg");
        EXPECT_TRUE(fnd::UUID::fromString(path.stem().string())) << path;
        // The comparison is exact, so a permission for group or others fails it just as a missing
        // owner permission does.
        EXPECT_EQ((fs::status(path).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(ui::Image::fromFile(path)) << "a decodable image";
    }
}

TEST(TemporaryImage, FailedWriteGivesNothing) {
    testsupport::TempDirectory directory;
    // A regular file stands where the root directory should be. Creating anything beneath it fails
    // even for a privileged user, which withdrawn permissions would not ensure.
    writeFile(directory.path() / "container", fnd::dataFromString("a file, so no directory fits under it"));
    auto files = FileManager::create(directory.path() / "container");
    const std::uint8_t rgba[] = {1, 2, 3, 255};
    EXPECT_FALSE(brivant::storeTemporaryImage(*files, *ui::Image::create(*ui::Bitmap::fromRGBA(1, 1, rgba, 4))));
}

} // namespace
