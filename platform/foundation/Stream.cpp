#include "foundation/Stream.h"

#include "foundation/FileManager.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fnd {
namespace {

// The descriptor both file streams share: opened by open(), closed by close() or on destruction.
class FileDescriptor {
public:
    ~FileDescriptor() { close(); }
    bool open(const std::filesystem::path& path, int flags) {
        do {
            fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
        } while (fd_ < 0 && errno == EINTR);
        return fd_ >= 0;
    }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

class FileInputStream final : public InputStream {
public:
    explicit FileInputStream(std::filesystem::path path) : path_(std::move(path)) {}

    void open() override {
        if (streamStatus() != StreamStatus::notOpen) {
            return;
        }
        if (!fd_.open(path_, O_RDONLY)) {
            fail(FileError::fromErrno(errno, path_, false));
            return;
        }
        setStatus(StreamStatus::open);
    }

    void close() override {
        fd_.close();
        if (streamStatus() != StreamStatus::error) {
            setStatus(StreamStatus::closed);
        }
    }

    long read(std::uint8_t* buffer, std::size_t maxLength) override {
        if (streamStatus() == StreamStatus::atEnd) {
            return 0;
        }
        if (streamStatus() != StreamStatus::open) {
            return -1;
        }
        ssize_t count;
        do {
            count = ::read(fd_.get(), buffer, maxLength);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            fail(FileError::fromErrno(errno, path_, false));
            return -1;
        }
        if (count == 0 && maxLength > 0) {
            setStatus(StreamStatus::atEnd);
        }
        return static_cast<long>(count);
    }

    bool hasBytesAvailable() const override { return streamStatus() == StreamStatus::open; }

private:
    std::filesystem::path path_;
    FileDescriptor fd_;
};

class FileOutputStream final : public OutputStream {
public:
    FileOutputStream(std::filesystem::path path, bool append) : path_(std::move(path)), append_(append) {}

    void open() override {
        if (streamStatus() != StreamStatus::notOpen) {
            return;
        }
        if (!fd_.open(path_, O_WRONLY | O_CREAT | (append_ ? O_APPEND : O_TRUNC))) {
            fail(FileError::fromErrno(errno, path_, true));
            return;
        }
        setStatus(StreamStatus::open);
    }

    void close() override {
        fd_.close();
        if (streamStatus() != StreamStatus::error) {
            setStatus(StreamStatus::closed);
        }
    }

    long write(const std::uint8_t* buffer, std::size_t length) override {
        if (streamStatus() != StreamStatus::open) {
            return -1;
        }
        ssize_t count;
        do {
            count = ::write(fd_.get(), buffer, length);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            fail(FileError::fromErrno(errno, path_, true));
            return -1;
        }
        return static_cast<long>(count);
    }

    bool hasSpaceAvailable() const override { return streamStatus() == StreamStatus::open; }

private:
    std::filesystem::path path_;
    bool append_;
    FileDescriptor fd_;
};

} // namespace

std::shared_ptr<InputStream> InputStream::withFileAtPath(const std::filesystem::path& path) {
    return std::make_shared<FileInputStream>(path);
}

std::shared_ptr<OutputStream> OutputStream::toFileAtPath(const std::filesystem::path& path, bool append) {
    return std::make_shared<FileOutputStream>(path, append);
}

} // namespace fnd
