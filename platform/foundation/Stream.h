#pragma once

#include "foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace fnd {

enum class StreamStatus { notOpen, open, atEnd, closed, error };

// A byte stream that is opened, used and closed once. Streams here are synchronous: reading and writing block
// the calling thread, so no run loop is needed to drive them.
class Stream {
public:
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual void open() = 0;
    virtual void close() = 0;

    StreamStatus streamStatus() const { return status_; }
    // Why the stream is in the error status.
    const std::optional<Error>& streamError() const { return error_; }

protected:
    Stream() = default;
    void setStatus(StreamStatus status) { status_ = status; }
    void fail(Error error) {
        error_ = std::move(error);
        status_ = StreamStatus::error;
    }

private:
    StreamStatus status_ = StreamStatus::notOpen;
    std::optional<Error> error_;
};

class InputStream : public Stream {
public:
    // A stream over the file's bytes; a file that cannot be opened puts the stream in the error status on open().
    static std::shared_ptr<InputStream> withFileAtPath(const std::filesystem::path& path);

    // Reads up to maxLength bytes: the count read, 0 at the end of the data, -1 on an error (see streamError()).
    virtual long read(std::uint8_t* buffer, std::size_t maxLength) = 0;
    // True while the stream is open and the end has not been reached.
    virtual bool hasBytesAvailable() const = 0;
};

class OutputStream : public Stream {
public:
    // A stream into the file, created (mode 0600) when missing; append false replaces the existing content.
    static std::shared_ptr<OutputStream> toFileAtPath(const std::filesystem::path& path, bool append);

    // Writes up to length bytes: the count written (possibly fewer), or -1 on an error (see streamError()).
    virtual long write(const std::uint8_t* buffer, std::size_t length) = 0;
    virtual bool hasSpaceAvailable() const = 0;
};

} // namespace fnd
