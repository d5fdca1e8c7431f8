#pragma once

// What the app and its PDF worker say to each other over their socket: a message is its kind (a request, or a
// reply's status), the length of its payload, then the payload; a render request carries the shared memory it
// draws into as the message's file descriptor. Both ends are built from this header, so nothing here is versioned.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pdf::worker {

// `open` carries the password and the file. An opened document's answer: its page count, whether it is encrypted,
// whether it allows changes, then each page's media, crop, bleed, trim and art boxes (x, y, width, height) and its
// rotation.
// `makeWorker` goes to a worker started as a template only: it carries the new worker's end of its socket and the
// size of the drawing buffer the new worker readies (a u32), and is answered with the new worker's process id.
enum class Request : std::uint32_t { open = 1, render = 2, text = 3, find = 4, makeWorker = 5, ready = 6 };
enum class Status : std::uint32_t { ok = 0, needsPassword = 1, refused = 2, failed = 3 };

// The most a reply may carry: a reply that says more came from a worker gone wrong.
inline constexpr std::uint64_t maxPayload = std::uint64_t(256) << 20;

class Writer {
public:
    Writer& u32(std::uint32_t value) { return raw(&value, sizeof value); }
    Writer& i32(std::int32_t value) { return raw(&value, sizeof value); }
    Writer& f64(double value) { return raw(&value, sizeof value); }
    Writer& bytes(std::string_view value) {
        u32(std::uint32_t(value.size()));
        out_.append(value);
        return *this;
    }
    std::string take() { return std::move(out_); }

private:
    Writer& raw(const void* value, std::size_t size) {
        out_.append(static_cast<const char*>(value), size);
        return *this;
    }
    std::string out_;
};

// Reads what a Writer wrote; past the end, every read gives zero and `ok()` turns false.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    std::uint32_t u32() { return raw<std::uint32_t>(); }
    std::int32_t i32() { return raw<std::int32_t>(); }
    double f64() { return raw<double>(); }
    std::string_view bytes() {
        auto size = u32();
        if (size > in_.size()) {
            ok_ = false;
            return {};
        }
        auto out = in_.substr(0, size);
        in_.remove_prefix(size);
        return out;
    }
    bool ok() const { return ok_; }

private:
    template <typename T> T raw() {
        T value{};
        if (in_.size() < sizeof value) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, in_.data(), sizeof value);
        in_.remove_prefix(sizeof value);
        return value;
    }
    std::string_view in_;
    bool ok_ = true;
};

struct Message {
    std::uint32_t kind = 0;
    std::string payload;
    // The descriptor that came with it, owned by the receiver; -1 when none did.
    int descriptor = -1;
};

// Sends the whole message, with `descriptor` when it is not -1; false when the other end has gone.
bool send(int socket, std::uint32_t kind, std::string_view payload, int descriptor = -1);
// The next message; none when the other end has gone, sent something malformed, or (with a deadline) not before it.
std::optional<Message> receive(int socket,
                               std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

} // namespace pdf::worker
