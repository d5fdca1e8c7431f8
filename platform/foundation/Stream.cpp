/*
 * Reads and writes files through POSIX descriptors behind the InputStream and OutputStream
 * interfaces. A stream starts without a descriptor; open() gets one and moves the status from
 * notOpen to open, and bytes are read or written in that status alone. A failed system call is
 * recorded as the stream's error, and close() leaves that status in place so the cause can still
 * be read.
 */
#include "foundation/Stream.h"

#include "foundation/FileManager.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fnd {
namespace {

// The call's result, the call repeated while a signal interrupts it.
template <class Call> auto uninterrupted(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    // errno is still as the last call left it, so the caller can turn it into an error right after
    // a negative result.
    return result;
}

// What both file streams share: the descriptor, opened by open() with the stream's flags and closed by close() or
// on destruction.
template <class Base> class FileStream : public Base {
public:
    ~FileStream() override { closeDescriptor(); }

    void open() override {
        // A stream that was closed or has failed is no longer notOpen, so opening it again does
        // nothing.
        if (this->streamStatus() != StreamStatus::notOpen) {
            return;
        }
        // The mode counts only when flags_ hold O_CREAT; O_CLOEXEC keeps the descriptor from
        // passing to a program started with exec.
        fd_ = uninterrupted([&] { return ::open(path_.c_str(), flags_ | O_CLOEXEC, 0600); });
        if (fd_ < 0) {
            failWithErrno(errno);
            return;
        }
        this->setStatus(StreamStatus::open);
    }

    void close() override {
        closeDescriptor();
        if (this->streamStatus() != StreamStatus::error) {
            this->setStatus(StreamStatus::closed);
        }
    }

protected:
    FileStream(std::filesystem::path path, int flags, bool writing)
        : path_(std::move(path)), flags_(flags), writing_(writing) {}

    int descriptor() const { return fd_; }
    void failWithErrno(int errorNumber) { this->fail(FileError::fromErrno(errorNumber, path_, writing_)); }

private:
    void closeDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
            // Without the reset, the destructor would close the number again after close(), when
            // it may already belong to another file.
            fd_ = -1;
        }
    }

    std::filesystem::path path_;
    int flags_;
    bool writing_;
    int fd_ = -1;
};

class FileInputStream final : public FileStream<InputStream> {
public:
    explicit FileInputStream(std::filesystem::path path) : FileStream(std::move(path), O_RDONLY, false) {}

    long read(std::uint8_t* buffer, std::size_t maxLength) override {
        if (streamStatus() == StreamStatus::atEnd) {
            return 0;
        }
        if (streamStatus() != StreamStatus::open) {
            return -1;
        }
        ssize_t count = uninterrupted([&] { return ::read(descriptor(), buffer, maxLength); });
        if (count < 0) {
            failWithErrno(errno);
            return -1;
        }
        // A count of 0 means the end only if bytes were asked for; a read of length 0 leaves the
        // stream open.
        if (count == 0 && maxLength > 0) {
            setStatus(StreamStatus::atEnd);
        }
        return static_cast<long>(count);
    }

    // Stays true until a read returns 0, so it is true for an empty file right after open().
    bool hasBytesAvailable() const override { return streamStatus() == StreamStatus::open; }
};

class FileOutputStream final : public FileStream<OutputStream> {
public:
    // O_TRUNC drops the old content at open(), not on construction; O_APPEND puts each write at
    // the file's current end.
    FileOutputStream(std::filesystem::path path, bool append)
        : FileStream(std::move(path), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), true) {}

    long write(const std::uint8_t* buffer, std::size_t length) override {
        if (streamStatus() != StreamStatus::open) {
            return -1;
        }
        ssize_t count = uninterrupted([&] { return ::write(descriptor(), buffer, length); });
        if (count < 0) {
            failWithErrno(errno);
            return -1;
        }
        return static_cast<long>(count);
    }

    bool hasSpaceAvailable() const override { return streamStatus() == StreamStatus::open; }
};

} // namespace

std::shared_ptr<InputStream> InputStream::withFileAtPath(const std::filesystem::path& path) {
    return std::make_shared<FileInputStream>(path);
}

std::shared_ptr<OutputStream> OutputStream::toFileAtPath(const std::filesystem::path& path, bool append) {
    return std::make_shared<FileOutputStream>(path, append);
}

} // namespace fnd
