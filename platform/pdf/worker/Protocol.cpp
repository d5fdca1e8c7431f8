/*
 * Moves one message at a time over a stream socket: a 16-byte header, then the payload, with any
 * descriptor attached to the first bytes. send() offers everything in one call and leaves what the
 * socket did not take to sendAll(). receive() reads the header through receiveAll(), checks the
 * length, then reads the payload the same way under the same deadline. Nothing here locks, so
 * messages stay whole only with one sender and one reader at a time on each end.
 */
#include "pdf/worker/Protocol.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pdf::worker {

namespace {

// Sent as raw memory: 4 + 4 + 8 bytes, so `length` sits at offset 8 without padding. `reserved`
// goes out as zero and is not looked at on arrival.
struct Header {
    std::uint32_t kind;
    std::uint32_t reserved;
    std::uint64_t length;
};

bool sendAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a closed end would raise SIGPIPE instead of returning
        // an error.
        auto sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool waitReadable(int socket, std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!deadline) {
        return true;
    }
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{socket, POLLIN, 0};
        // The cast above rounds down, so one millisecond is added to avoid waking early: 2.7 ms
        // left counts as 2 and polls for 3. The cap keeps the value within an int; with 90 s left,
        // it polls for up to 60 s and loops for the rest.
        auto ready = ::poll(&entry, 1, int(std::min<long long>(left.count() + 1, 60'000)));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// Reads exactly `size` bytes; the first read may bring a descriptor along.
bool receiveAll(int socket, char* data, std::size_t size, std::optional<std::chrono::steady_clock::time_point> deadline,
                int* descriptor) {
    while (size > 0) {
        if (!waitReadable(socket, deadline)) {
            return false;
        }
        iovec vector{data, size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr header{};
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        if (descriptor != nullptr) {
            header.msg_control = control;
            header.msg_controllen = sizeof control;
        }
        auto got = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the other end closed; even midway through a message that is a failure.
        if (got <= 0) {
            return false;
        }
        if (descriptor != nullptr) {
            for (auto* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                    int fd = -1;
                    std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
                    // If several arrive, the last is kept and the earlier one closed, so none
                    // leaks.
                    if (*descriptor >= 0) {
                        ::close(*descriptor);
                    }
                    *descriptor = fd;
                }
            }
            // Cleared only after a read that brought bytes, so an interrupted call still looks for
            // the descriptor.
            descriptor = nullptr;
        }
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

} // namespace

// The header and the payload go in one call where the socket takes them: the reader wakes once for the message, not
// once for each part (and a wake-up can wait a millisecond for a core).
bool send(int socket, std::uint32_t kind, std::string_view payload, int descriptor) {
    Header header{kind, 0, payload.size()};
    iovec vector[2] = {{&header, sizeof header}, {const_cast<char*>(payload.data()), payload.size()}};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = vector;
    message.msg_iovlen = payload.empty() ? 1 : 2;
    if (descriptor >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        auto* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &descriptor, sizeof descriptor);
    }
    ssize_t sent;
    // A retry happens only when nothing was sent, so the descriptor cannot go twice.
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        return false;
    }
    auto done = std::size_t(sent);
    if (done < sizeof header && !sendAll(socket, reinterpret_cast<const char*>(&header) + done, sizeof header - done)) {
        return false;
    }
    // With 50 bytes sent, 34 were payload; with 10, the header's last 6 have just gone and the
    // payload starts at 0.
    auto inPayload = done > sizeof header ? done - sizeof header : 0;
    return sendAll(socket, payload.data() + inPayload, payload.size() - inPayload);
}

std::optional<Message> receive(int socket, std::optional<std::chrono::steady_clock::time_point> deadline) {
    Header header{};
    Message message;
    // The length is checked before it sizes the payload. A descriptor may have arrived even when
    // this fails, hence the close.
    if (!receiveAll(socket, reinterpret_cast<char*>(&header), sizeof header, deadline, &message.descriptor) ||
        header.length > maxPayload) {
        if (message.descriptor >= 0) {
            ::close(message.descriptor);
        }
        return std::nullopt;
    }
    message.kind = header.kind;
    message.payload.resize(std::size_t(header.length));
    if (!receiveAll(socket, message.payload.data(), message.payload.size(), deadline, nullptr)) {
        if (message.descriptor >= 0) {
            ::close(message.descriptor);
        }
        return std::nullopt;
    }
    return message;
}

} // namespace pdf::worker
