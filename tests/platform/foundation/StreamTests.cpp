#include "foundation/Stream.h"

#include "foundation/FileManager.h"
#include "support/TempDirectory.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using fnd::StreamStatus;

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileStreams, InputReadsInChunksUntilTheEnd) {
    testsupport::TempDirectory directory;
    writeText(directory.path() / "in", "abcdefg");
    auto input = fnd::InputStream::withFileAtPath(directory.path() / "in");
    EXPECT_FALSE(input->hasBytesAvailable()) << "not open yet";
    input->open();
    std::string read;
    std::uint8_t buffer[3];
    while (input->hasBytesAvailable()) {
        long count = input->read(buffer, sizeof buffer);
        ASSERT_GE(count, 0);
        read.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
    }
    EXPECT_EQ(read, "abcdefg");
    EXPECT_EQ(input->streamStatus(), StreamStatus::atEnd);
    EXPECT_EQ(input->read(buffer, sizeof buffer), 0);
    input->close();
    EXPECT_EQ(input->streamStatus(), StreamStatus::closed);
}

TEST(FileStreams, MissingFileOrDirectoryIsAnErrorOnOpen) {
    testsupport::TempDirectory directory;
    auto input = fnd::InputStream::withFileAtPath(directory.path() / "missing");
    input->open();
    EXPECT_EQ(input->streamStatus(), StreamStatus::error);
    ASSERT_TRUE(input->streamError());
    EXPECT_EQ(input->streamError()->code(), fnd::FileError::readNoSuchFile);
    std::uint8_t byte;
    EXPECT_EQ(input->read(&byte, 1), -1);

    auto output = fnd::OutputStream::toFileAtPath(directory.path() / "no" / "file", false);
    output->open();
    EXPECT_EQ(output->streamStatus(), StreamStatus::error);
    EXPECT_EQ(output->write(&byte, 1), -1);
    EXPECT_FALSE(output->hasSpaceAvailable());
}

TEST(FileStreams, OutputReplacesOrAppends) {
    testsupport::TempDirectory directory;
    fs::path file = directory.path() / "out";
    writeText(file, "old and long");
    const std::string text = "new";
    for (bool append : {false, true}) {
        auto output = fnd::OutputStream::toFileAtPath(file, append);
        output->open();
        ASSERT_TRUE(output->hasSpaceAvailable());
        EXPECT_EQ(output->write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 3);
        output->close();
    }
    EXPECT_EQ(readText(file), "newnew");
}

TEST(FileStreams, WriteErrorIsReported) {
    auto output = fnd::OutputStream::toFileAtPath("/dev/full", false);
    output->open();
    ASSERT_EQ(output->streamStatus(), StreamStatus::open);
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(output->write(bytes, sizeof bytes), -1);
    EXPECT_EQ(output->streamStatus(), StreamStatus::error);
    ASSERT_TRUE(output->streamError());
    EXPECT_EQ(output->streamError()->code(), fnd::FileError::writeOutOfSpace);
}

} // namespace
